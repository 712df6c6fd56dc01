#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <zub/core/tree/native_tree.hpp>

// Tree accessors for window chrome and widget attachments: toasts, context and button menus, drag
// and drop and index values.
namespace zub::core {

void with_tree_show_toast(NodeId node, std::string_view message);
void with_tree_context_menu(NodeId node, std::vector<MenuItem> items);
void with_tree_context_menu_fn(NodeId node, MenuBuilder builder);
void with_tree_set_button_menu(NodeId node, MenuBuilder builder);
std::optional<MenuBuilder> with_tree_menu_provider(NodeId node);
void with_tree_set_drag_source(NodeId node, DragProvider provider);
void with_tree_set_drop_target(NodeId node, DropTargetRecord target);
std::optional<DropTargetRecord> with_tree_drop_target(NodeId node);
void with_tree_set_index_value(NodeId node, std::optional<int64_t> index);

}
