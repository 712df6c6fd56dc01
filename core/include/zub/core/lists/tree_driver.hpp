#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/lists/list_model.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/core/tree/toolkit.hpp>

// The rows of an outline tree ("zub.tree" node) come from a tree source that the tree piece builds
// over the application's keyed tree data; the native tree view only sees row keys.
namespace zub::core {

// Row key, optional new parent key and target position, in the five words the tree piece defines:
// the moved key, then 1 and the parent's key (0 and 0 for the top level), then 1 and the position
// (0 and 0 when the piece chooses it).
using TreeMoveRequest = std::array<uint64_t, 5>;

inline TreeMoveRequest tree_move_request(
    uint64_t moved, std::optional<uint64_t> parent, std::optional<uint64_t> position)
{
    return { moved, parent ? 1u : 0u, parent.value_or(0), position ? 1u : 0u, position.value_or(0) };
}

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
    // The key of the row whose row text is the given text (automation names rows by their text).
    std::function<std::optional<uint64_t>(std::string_view)> find_row {};
    // The key of the row that carries the given element id.
    std::function<std::optional<uint64_t>(std::string_view)> find_key {};
    // A row's context menu, built when it is opened; none for a tree without row menus.
    std::function<std::vector<MenuItem>(uint64_t)> context_menu {};
    // The move pair: both present or both absent.
    std::function<bool(const TreeMoveRequest&)> move_denied {};
    std::function<void(const TreeMoveRequest&)> commit_move {};
};

// What the native outline asks of a mounted tree source, by row key, and the cells it hands over
// (named by their handle, the cell widget's address). Binding waits until a running tree
// operation is over; the cell operations do nothing (a height of 0) while one runs.
struct TreeCallbacks {
    std::function<uint64_t(std::optional<uint64_t>)> child_count;
    std::function<uint64_t(std::optional<uint64_t>, uint64_t)> child_at;
    std::function<bool(uint64_t)> has_children;
    std::function<bool(uint64_t)> is_unselectable;
    std::function<bool(uint64_t)> is_expanded;
    std::function<void(uint64_t, const NativeView&)> bind_cell;
    std::function<void(uint64_t)> unbind_cell;
    std::function<void(uint64_t)> relayout_cell;
    std::function<void(uint64_t, double)> layout_cell;
    std::function<void(uint64_t, double, double)> set_cell_size;
    std::function<double(uint64_t)> cell_height;
    std::function<std::string(uint64_t)> row_text;
    // Present with the source's row menus / move pair.
    std::function<std::vector<MenuItem>(uint64_t)> context_menu;
    std::function<bool(const TreeMoveRequest&)> move_denied;
    std::function<void(const TreeMoveRequest&)> commit_move;
};

TreeCallbacks build_tree_callbacks(NodeId node, std::shared_ptr<const TreeSource> source);

// Moves a row of the tree whose source is `source` (null: the node is no mounted tree) on behalf
// of automation; answers the refusal text, or nothing when the move was committed.
std::optional<std::string_view> tree_move_in(const TreeSource* source, const TreeMoveRequest& request);

// The same for the outline mounted on the node.
std::optional<std::string_view> tree_move(NodeId node, const TreeMoveRequest& request);

}
