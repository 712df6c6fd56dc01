#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/core/tree/tree_access.hpp>

// The named tree operations every component uses. Each borrows the installed tree, calls one or a
// few NativeTree operations in a fixed order, releases it and runs the tail (pump, deferred jobs).
// None checks that a node exists: each operation treats a stale id as its own rules say.
namespace zub::core {

// Node creation. The create_* wrappers only borrow and call (the caller runs finish_tree_call);
// the append_new_* functions create the node, run the tail, then append it as the parent's last
// child and answer it.
NodeId create_layout_node(
    LayoutRef layout, const TextStyle& style, bool layout_boundary, const LayoutTraits& traits = {});
NodeId create_node_default_layout(
    std::string_view kind, const PropsValue& props, const TextStyle& style, const LayoutTraits& traits = {});
NodeId create_node_with_layout(std::string_view kind, const PropsValue& props, LayoutRef layout,
    const TextStyle& style, bool layout_boundary, const LayoutTraits& traits = {});
NodeId append_new_node(NodeId parent, NewNode node);
NodeId append_new_layout_node(NodeId parent, LayoutRef layout, const LayoutTraits& traits = {});

// Structure and layout.
NodeId with_tree_create_container(NewNode node);
void with_tree_append_child(NodeId parent, NodeId child);
void with_tree_insert_child(NodeId parent, NodeId child, uint64_t position);
void with_tree_set_children(NodeId node, std::vector<NodeId> children);
bool with_tree_reparent(NodeId node, NodeId new_parent);
void with_tree_remove_node(NodeId node);
void with_tree_remove_subtree(NodeId node);
void with_tree_remove_and_relayout(NodeId node);
// Leaves the layout pending: frames change at the next flush.
void with_tree_remove_and_relayout_later(NodeId node);
void with_tree_invalidate_layout(NodeId node);
void with_tree_invalidate_and_relayout(NodeId node);
void with_tree_request_layout();
void with_tree_request_layout_later();
void with_tree_flush_layout();
void with_tree_set_viewport_size(double width, double height);

// Queries.
std::optional<Rect> with_tree_frame(NodeId node);
std::optional<NodeId> with_tree_first_child(NodeId node);
// The first child's bottom edge (y + height); 0.0 without a first child or without its frame.
double with_tree_first_child_bottom(NodeId node);
uint64_t with_tree_child_count(NodeId node);
bool with_tree_contains(NodeId node);
std::optional<std::string_view> with_tree_kind(NodeId node);
bool with_tree_has_kind(NodeId node);
std::optional<PieceState> with_tree_piece_props(NodeId node);
// Descends through single children from `node` and answers the first piece value found, or the
// default piece value when a node with zero or several children ends the descent.
PieceValue with_tree_find_piece_value(NodeId node);
std::optional<NodeId> current_root();
// The main root's laid-out size, or none before its first placement.
std::optional<Size> with_tree_root_size();
double with_tree_scale_factor();

// Handlers and piece state.
void with_tree_add_handler(NodeId node, NodeHandlerRef handler);
void with_tree_set_piece_text(NodeId node, std::string text);
void with_tree_set_piece_props(NodeId node, std::string text, double number);

// Property updates. The tree owns the props from the call on, also for a node that is gone.
void with_tree_update_boxed(NodeId node, PropsValue props, bool relayout);
template <class T> void with_tree_update_node(NodeId node, T props)
{
    with_tree_update_boxed(node, PropsValue::make(std::move(props)), false);
}
template <class T> void with_tree_update_node_relayout(NodeId node, T props, bool relayout)
{
    with_tree_update_boxed(node, PropsValue::make(std::move(props)), relayout);
}
template <class T> void with_tree_update_node_forced(NodeId node, T props)
{
    with_tree_update_boxed(node, PropsValue::make(std::move(props)), true);
}
template <class T> void with_tree_update_and_relayout(NodeId node, T props)
{
    PropsValue boxed = PropsValue::make(std::move(props));
    with_tree([&](NativeTree& tree) {
        tree.update_node(node, std::move(boxed), false);
        tree.request_layout();
        tree.flush_layout();
    });
}

// Drawing.
void with_tree_set_opacity(NodeId node, double opacity);
void with_tree_set_transform(NodeId node, const TransformValue& transform);
void with_tree_set_animation(NodeId node, Animation animation);
void with_tree_redraw_canvas(NodeId node, DrawList draw);

// Windows.
std::optional<NodeId> with_tree_open_window(const WindowDescription& window, bool flag);

}
