#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <zub/pieces/list.hpp>
#include <zub/pieces/menu_items.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/tree_model.hpp>
#include <zub/pieces/value_source.hpp>

// What an outline tree is told by its builder: everything but its rows, which a build takes once.
// Both presentations (the native outline and the list of visible rows) read the same record.
namespace zub::pieces {

template <class Row, class Id> struct TreeOptions {
    using Model = TreeModel<Row, Id>;
    using RowSignals = typename Model::RowSignals;
    using RowBuilder = std::function<BoxedPiece(RowSignals)>;
    using IdSet = std::unordered_set<Id>;
    // (moved id, new parent id or none for the root level, position among the new siblings).
    using MoveHandler = std::function<void(const Id&, const std::optional<Id>&, std::optional<uint64_t>)>;
    using MoveGuard = std::function<bool(const Id&, const std::optional<Id>&, std::optional<uint64_t>)>;

    std::shared_ptr<RowBuilder> row_builder;
    RowHeight row_height {};
    std::optional<double> indent;
    std::function<void(const Id&, bool)> on_expand;
    std::optional<Binding<IdSet>> expanded;
    std::function<bool(const Id&)> has_children;
    std::function<std::vector<Id>()> selected;
    std::function<void(const std::vector<Id>&)> on_select;
    bool movable { false };
    MoveHandler on_move;
    BoolSource enabled { true };
    MoveGuard move_guard;
    std::function<std::string(const Id&)> row_text;
    std::function<std::string(const Id&)> row_element_id;
    std::function<std::vector<MenuItem>(const Id&)> context_menu;
    std::optional<Binding<std::optional<Id>>> reveal;
    bool sections { false };
    bool multi_select { false };
};

}
