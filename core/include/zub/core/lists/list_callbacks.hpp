#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <zub/core/lists/list_guards.hpp>
#include <zub/core/lists/list_model.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/core/tree/toolkit.hpp>

// What the native list view asks of a mounted list, on flat positions: how many entries there
// are, their keys and kinds, the edit adapters, and the visible-row and reset reports it posts to
// the list's node. Everything holds shared references to the list description and, when the list has one,
// its flattened table.
namespace zub::core {

// The last visible-row report of one list: flag 2 nothing reported yet (or a reset asked for a
// fresh report), 0 a report without distance, 1 one with a distance.
struct VisibleRowsState {
    uint64_t flag { 2 };
    double distance { 0.0 };
    uint64_t first { 0 };
    uint64_t end { 0 };
    uint64_t count { 0 };
};

struct ListCallbacks {
    std::function<uint64_t()> entry_count;
    std::function<uint64_t(uint64_t)> entry_key;
    // The native list's cells (the handle is the cell widget's address). Binding fills the cell
    // for a position, reusing its content where the kind allows, and lays it out; the hidden
    // form also hides it. Binding and releasing wait until a running tree operation is over; the
    // size queries answer 0 while one runs.
    std::function<void(uint64_t, const NativeView&)> bind_cell;
    std::function<void(uint64_t, const NativeView&)> bind_hidden_cell;
    std::function<void(uint64_t)> unbind_cell;
    std::function<void(uint64_t)> release_cell;
    // Lays the cell out at the width and answers its size.
    std::function<Size(uint64_t, double)> measure_cell;
    std::function<double(uint64_t)> cell_height;
    // Present with the list description's report_visible flag.
    std::function<void(uint64_t)> visible_anchor;
    std::function<void(uint64_t, uint64_t, double)> visible_range;
    // Present with the list description's report_resets flag.
    std::function<void()> content_reset;
    // Present with a layout that has decorations / sections.
    std::function<bool(uint64_t)> is_decoration;
    std::function<bool(uint64_t)> is_section_header;
    // Present with a move guard; with a delete guard and no sections; with swipe actions.
    std::function<int64_t(uint64_t, uint64_t)> move_target;
    std::function<void(uint64_t, uint64_t)> commit_move;
    std::function<bool(uint64_t)> can_delete;
    std::function<void(uint64_t)> delete_at;
    std::function<std::vector<SwipeAction>(uint64_t, SwipeEdge)> swipe_actions;
    std::function<void(uint64_t, SwipeEdge, uint64_t)> invoke_swipe;
    // Present with row menus: the menu of the row at a flat position (nothing for a header or a
    // decoration).
    std::function<std::vector<MenuItem>(uint64_t)> row_menu;
};

ListCallbacks build_list_callbacks(
    NodeId node, std::shared_ptr<const ListSpec> spec, std::shared_ptr<ListLayout> layout);

// The per-thread registry of flattened tables by list node, held weakly: registering prunes the
// tables that are gone and replaces the node's entry.
void register_list_layout(NodeId node, const std::shared_ptr<ListLayout>& layout);
std::shared_ptr<ListLayout> list_layout_for(NodeId node);

// Turns the flat positions of a list's selection events into row indices before they are queued:
// a selection or activation of anything but a row is dropped; a multi-selection keeps its rows.
// Events of other kinds, and of nodes without a table, pass unchanged.
std::optional<NativeEvent> precheck_list_event(NodeId node, NativeEvent event);

}
