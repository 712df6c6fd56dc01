#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/input/shield.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/core/tree/tree_access.hpp>

// The tree accessors every component uses. with_tree_call runs one NativeTree operation under the
// accessor protocol (tree_access.hpp); the functions below are the named sequences: each borrows the
// installed tree, calls a few NativeTree operations in a fixed order, releases it and runs the tail
// (pump, deferred jobs). None checks that a node exists: each operation treats a stale id as its own
// rules say.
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
// A leaf that its own widget measures (a label, a control, a native piece): created with its
// widget from the props (lent for the call).
NodeId append_new_text_node(
    NodeId parent, std::string_view kind, const PropsValue& props, const LayoutTraits& traits = {});

// Structure and layout.
NodeId with_tree_create_container(NewNode node);
void with_tree_remove_and_relayout(NodeId node);
// Leaves the layout pending: frames change at the next flush.
void with_tree_remove_and_relayout_later(NodeId node);
void with_tree_invalidate_and_relayout(NodeId node);
void with_tree_request_layout();

// Queries. The first child's bottom edge (y + height); 0.0 without a first child or without its
// frame.
double with_tree_first_child_bottom(NodeId node);
// Descends through single children from `node` and answers the first piece value found, or the
// default piece value when a node with zero or several children ends the descent.
PieceValue with_tree_find_piece_value(NodeId node);
std::optional<NodeId> current_root();
// The main root's laid-out size, or none before its first placement.
std::optional<Size> with_tree_root_size();

// Property updates: the props are boxed here. The tree owns them from the call on, also for a node
// that is gone.
template <class T> void with_tree_update_node(NodeId node, T props)
{
    with_tree_call(&NativeTree::update_node, node, PropsValue::make(std::move(props)), false);
}
template <class T> void with_tree_update_node_relayout(NodeId node, T props, bool relayout)
{
    with_tree_call(&NativeTree::update_node, node, PropsValue::make(std::move(props)), relayout);
}
template <class T> void with_tree_update_node_forced(NodeId node, T props)
{
    with_tree_call(&NativeTree::update_node, node, PropsValue::make(std::move(props)), true);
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

// Shows a cover with the caller's show record, which carries whether an input shield is up (its
// `shielded` field, read once the tree is borrowed), and lays the cover out again in the same
// borrow. Inside an effect the shield read is tracked.
template <class CoverShow> void with_tree_update_cover(NodeId node, CoverShow show)
{
    with_tree([&](NativeTree& tree) {
        show.shielded = shield_active();
        tree.update_node(node, PropsValue::make(std::move(show)), false);
        tree.invalidate_layout(node);
        tree.request_layout();
        tree.flush_layout();
    });
}

// Ties a stepper to the text field it built, so that the field's events reach the stepper and
// the stepper's element id lands on the field. The field's cell is read once the tree is
// borrowed; an empty cell (the field not built) is a programming error.
void with_tree_link_stepper_field(NodeId node, const std::optional<NodeId>& field);

// Replaces the marks of a slider by `count` evenly spaced marks, the first at the lower end and
// the last at the upper end (placement 0 below the track, 1 above, any other value both), then
// lays the slider out again. A node whose widget is no slider, or that has none, is left alone.
void slider_marks(NodeId node, uint32_t count, uint8_t placement);
// Gives the node's own scrolled list the desktop's sidebar look when `enabled`; `variant` is
// carried for desktops with several sidebar looks and not read here. Any other widget, or none,
// is left alone.
void sidebar_list_style(NodeId node, bool enabled, uint8_t variant);

// The node's selected index and number (none: −1).
void with_tree_set_index_value(NodeId node, std::optional<int64_t> index);

// The main window as PNG bytes, or why it cannot be captured: its content, or the whole window
// (header and decorations included).
zub::Result<std::vector<uint8_t>, std::string> with_tree_capture(bool whole_window);
// Makes the node invisible (opacity 0) and hides it from assistive technology.
void with_tree_conceal(NodeId node);
// The text style in effect at the node: down from the node through nodes with exactly one child,
// the first text style set on a node; the default style (the body style at scale 1.0) when none is.
TextStyle with_tree_text_style_of(NodeId node);
// The name of the event a node that takes no typed text receives for synthesized input.
inline constexpr std::string_view SYNTHESIZED_TEXT_EVENT = "zub:synthesized-text";
// Sets the node's text as if the user had typed it. A text field or text area takes it natively and
// the node hears the change; any other node, and a stale one, gets the named event
// SYNTHESIZED_TEXT_EVENT carrying the text.
void with_tree_set_input_text(NodeId node, std::string text);
// The backend's share sheet as a small code: 2 when it has none.
uint32_t share_support();

}
