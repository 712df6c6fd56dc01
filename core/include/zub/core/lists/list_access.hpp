#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <zub/core/lists/list_model.hpp>
#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/lists/list_ops.hpp>
#include <zub/core/lists/tree_driver.hpp>
#include <zub/core/tree/node_id.hpp>

// The list and outline accessors: each borrows the installed tree for one operation on a "zub.list"
// or "zub.tree" node, releases it and runs the tail. Records handed over (sources, selections,
// changes) are moved in. A node without a mounted list or outline ignores them.
namespace zub::core {

void with_tree_mount_list(NodeId list, ListSpec spec);
std::shared_ptr<const ListSpec> with_tree_list_info(NodeId list);
void with_tree_list_reload(NodeId list);
void with_tree_list_set_mode(NodeId list, uint8_t mode);
// Selects data rows (the native list is told their display positions).
void with_tree_list_select(NodeId list, std::vector<uint64_t> rows);
// Scrolls to the end of the list, or to a data row.
void with_tree_list_scroll_to(NodeId list, bool animated);
void with_tree_list_scroll_to(NodeId list, uint64_t row, ScrollAnchor anchor, bool animated);
// Changes in display positions, as the native list animates them.
void with_tree_list_changes(NodeId list, std::vector<ListOp> changes);
// Data rows inserted at the given row numbers, in order; data rows moved (from, to), in order.
void with_tree_list_insert_rows(NodeId list, std::vector<uint64_t> rows);
void with_tree_list_move(NodeId list, std::vector<std::pair<uint64_t, uint64_t>> moves);

void with_tree_mount_tree(NodeId outline, TreeSource source);
std::shared_ptr<const TreeSource> with_tree_tree_info(NodeId outline);
void with_tree_tree_reload(NodeId outline);
void with_tree_tree_select(NodeId outline, std::vector<uint64_t> keys);
void with_tree_tree_set_expanded(NodeId outline, uint64_t key, bool expanded);
void with_tree_tree_scroll_to(NodeId outline, uint64_t key);
// Lays the outline's cell of the native handle out again.
void with_tree_tree_relayout_cell(NodeId outline, uint64_t cell);

}
