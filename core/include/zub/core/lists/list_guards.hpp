#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/lists/list_model.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/reactive/result.hpp>

// The rules between a list's edit callbacks and the two ways a row is edited: the native list's
// own gestures, which work on flat positions and are refused silently (−1, false, nothing), and
// automation steps, which work on row indices and get a message back when a check refuses. In a
// list with sections a moved row stays within its own section. A refusal changes nothing.
namespace zub::core {

// Native-side adapters. `layout` is the list's flattened table, or null when the list has none
// (a flat position is then the row index).
int64_t list_move_target(const ListSpec& spec, ListLayout* layout, uint64_t from, uint64_t to);
void list_commit_move(const ListSpec& spec, ListLayout* layout, uint64_t from, uint64_t to);
bool list_can_delete(const ListSpec& spec, ListLayout* layout, uint64_t position);
void list_delete_at(const ListSpec& spec, ListLayout* layout, uint64_t position);
std::vector<SwipeAction> list_swipe_actions(
    const ListSpec& spec, ListLayout* layout, uint64_t position, SwipeEdge edge);
std::vector<MenuItem> list_row_menu(const ListSpec& spec, ListLayout* layout, uint64_t position);
void list_invoke_swipe(
    const ListSpec& spec, ListLayout* layout, uint64_t position, SwipeEdge edge, uint64_t index);

// Automation entry points over a list's spec (null: the node has no list). The caller reloads the
// native list after a successful delete or reorder.
//
// Presses the action at `index` of the row's offer on that edge and answers its id; with an
// expected id, an offer holding another id at that index presses nothing.
Result<std::string, std::string> swipe_list_row(const ListSpec* spec, uint64_t row, SwipeEdge edge,
    uint64_t index, std::optional<std::string_view> expected);
// Deletes the row through its guard; sections do not matter here.
std::optional<std::string_view> delete_list_row(const ListSpec* spec, uint64_t row);
// Moves the row through the move guard and answers where it landed.
Result<uint64_t, std::string_view> reorder_list_row(
    const ListSpec* spec, ListLayout* layout, uint64_t from, uint64_t to);

// Components with their own row model take over automation reorders of their node.
using ReorderHandler = std::function<Result<uint64_t, std::string_view>(uint64_t, uint64_t)>;
// Replaces (and releases) the node's earlier handler.
void register_reorder_handler(NodeId node, ReorderHandler handler);
std::shared_ptr<const ReorderHandler> reorder_handler_for(NodeId node);
void unregister_reorder_handler(NodeId node);

}
