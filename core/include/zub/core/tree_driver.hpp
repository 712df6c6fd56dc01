#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/list_model.hpp>
#include <zub/core/node_id.hpp>

// The rows of an outline tree ("zub.tree" node) come from a tree source that the tree piece builds
// over the application's keyed tree data; the native tree view only sees row keys.
namespace zub::core {

// Row key, optional new parent key and target position, in the five words the tree piece defines.
using TreeMoveRequest = std::array<uint64_t, 5>;

struct TreeSource {
    uint64_t row_height_mode { 0 };
    double row_height { 0.0 };
    std::function<uint64_t(std::optional<uint64_t>)> child_count {};
    std::function<uint64_t(std::optional<uint64_t>, uint64_t)> child_at {};
    std::function<bool(uint64_t)> has_children {};
    std::function<bool(uint64_t)> is_unselectable {};
    std::function<bool(uint64_t)> is_expanded {};
    std::function<RowContent(uint64_t, NodeId)> build_row {};
    std::function<std::string(uint64_t)> row_text {};
    std::function<std::optional<uint64_t>(uint64_t, uint64_t)> find_row {};
    std::function<std::vector<std::string>(uint64_t)> row_items {};
    // The move pair: both present or both absent.
    std::function<bool(const TreeMoveRequest&)> move_denied {};
    std::function<void(const TreeMoveRequest&)> commit_move {};
};

// Moves a row of the tree whose source is `source` (null: the node is no mounted tree) on behalf
// of automation; answers the refusal text, or nothing when the move was committed.
std::optional<std::string_view> tree_move_in(const TreeSource* source, const TreeMoveRequest& request);

}
