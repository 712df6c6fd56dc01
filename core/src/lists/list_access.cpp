#include <zub/core/lists/list_access.hpp>

#include <zub/core/tree/tree_access.hpp>

namespace zub::core {

void with_tree_mount_list(NodeId list, ListSpec spec)
{
    with_tree_call(&NativeTree::mount_list, list, std::move(spec));
}

std::shared_ptr<const ListSpec> with_tree_list_info(NodeId list)
{
    return with_tree_call(&NativeTree::list_info, list);
}

void with_tree_list_reload(NodeId list) { with_tree_call(&NativeTree::list_reload, list); }

void with_tree_list_set_mode(NodeId list, uint8_t mode)
{
    with_tree_call(&NativeTree::list_set_mode, list, mode);
}

void with_tree_list_select(NodeId list, std::vector<uint64_t> rows)
{
    with_tree_call(&NativeTree::list_select, list, std::move(rows));
}

void with_tree_list_scroll_to(NodeId list, bool animated)
{
    with_tree_call(&NativeTree::list_scroll_to, list, false, uint64_t(0), ScrollAnchor::Nearest, animated);
}

void with_tree_list_scroll_to(NodeId list, uint64_t row, ScrollAnchor anchor, bool animated)
{
    with_tree_call(&NativeTree::list_scroll_to, list, true, row, anchor, animated);
}

void with_tree_list_changes(NodeId list, std::vector<ListOp> changes)
{
    with_tree_call(&NativeTree::list_apply_changes, list, std::move(changes));
}

void with_tree_list_insert_rows(NodeId list, std::vector<uint64_t> rows)
{
    std::vector<ListOp> ops;
    ops.reserve(rows.size());
    for (uint64_t row : rows)
        ops.push_back(ListOp::insert(row));
    with_tree_call(&NativeTree::list_apply_data_changes, list, std::move(ops));
}

void with_tree_list_move(NodeId list, std::vector<std::pair<uint64_t, uint64_t>> moves)
{
    std::vector<ListOp> ops;
    ops.reserve(moves.size());
    for (auto [from, to] : moves)
        ops.push_back(ListOp::move(from, to));
    with_tree_call(&NativeTree::list_apply_data_changes, list, std::move(ops));
}

void with_tree_mount_tree(NodeId outline, TreeSource source)
{
    with_tree_call(&NativeTree::mount_tree, outline, std::move(source));
}

std::shared_ptr<const TreeSource> with_tree_tree_info(NodeId outline)
{
    return with_tree_call(&NativeTree::tree_info, outline);
}

void with_tree_tree_reload(NodeId outline) { with_tree_call(&NativeTree::tree_reload, outline); }

void with_tree_tree_select(NodeId outline, std::vector<uint64_t> keys)
{
    with_tree_call(&NativeTree::tree_select, outline, std::move(keys));
}

void with_tree_tree_set_expanded(NodeId outline, uint64_t key, bool expanded)
{
    with_tree_call(&NativeTree::tree_set_expanded, outline, key, expanded);
}

void with_tree_tree_scroll_to(NodeId outline, uint64_t key)
{
    with_tree_call(&NativeTree::tree_scroll_to, outline, key);
}

void with_tree_tree_relayout_cell(NodeId outline, uint64_t cell)
{
    with_tree_call(&NativeTree::tree_relayout_cell, outline, cell);
}

}
