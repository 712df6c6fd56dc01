#include <unordered_set>
#include <vector>

#include "text/text_scan.hpp"
#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/log.hpp>

// How a node's widget takes input: gesture kinds, focus, the enabled state, the input area and
// the drag axis. Each setting keeps the tree's own record and goes to the widget that stands for
// the node; a setting that no widget can carry is reported in the log.
namespace zub::core {

namespace {
    constexpr std::string_view LOG_TARGET = "zub_core::tree";

    // An optional text in its diagnostic form: None, or Some("…") quoted as log lines quote.
    std::string printed_optional(const std::optional<std::string>& text)
    {
        return text ? "Some(" + text::quoted(*text) + ")" : "None";
    }

    bool has_enabled_property(NodeKind kind)
    {
        return kind == NodeKind::TextField || kind == NodeKind::Button || kind == NodeKind::Toggle
            || kind == NodeKind::Slider || kind == NodeKind::Picker;
    }
}

void NativeTree::enable_gesture(NodeId id, GestureKind kind)
{
    std::vector<GestureKind>& kinds = m_gestures[id];
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
        kinds.push_back(kind);
    register_gesture(id, kind, false);
    NodeId owner = view_lookup(id);
    if (owner.is_null()) {
        zub::log::warn(LOG_TARGET,
            "enable_gesture({}) found no native view under the target node — the gesture will not fire "
            "natively "
            "(attach it to a piece with a native handle)",
            gesture_kind_name(kind));
        return;
    }
    const Node& n = *node(owner);
    if (kind == GestureKind::Tap && n.kind_id == NodeKind::Button
        && zub::log::enabled(zub::log::Level::Warn)) {
        zub::log::warn(LOG_TARGET,
            "tap gesture attached to native button {} (id: {}): use .action(...) instead of .on_tap(...) or "
            ".on_tap_at(...). A separate gesture recognizer can delay pressed feedback and bypass native "
            "keyboard, "
            "accessibility, and disabled behavior",
            owner.to_string(), printed_optional(n.element_id));
    }
    m_toolkit->install_gesture(n.native_view, owner.key(), kind);
}

void NativeTree::focus(NodeId id, bool focused)
{
    NodeId owner = view_lookup(id);
    if (!owner.is_null())
        m_toolkit->focus_widget(node(owner)->native_view, focused);
}

void NativeTree::set_focusable(NodeId id, bool focusable)
{
    NodeId owner = view_lookup(id);
    if (owner.is_null()) {
        zub::log::warn(LOG_TARGET,
            "set_focusable found no native view under the target node — the piece will not join the focus "
            "order");
        return;
    }
    m_toolkit->set_widget_focusable(node(owner)->native_view, owner.key(), focusable);
}

void NativeTree::set_enabled(NodeId id, bool enabled)
{
    if (enabled ? m_disabled.erase(id) == 0 : !m_disabled.insert(id).second)
        return;
    // Visits the subtree depth-first in child order, each node once; `visit` answers whether to
    // go on into the node's children.
    auto walk = [this, id](auto&& visit) {
        std::unordered_set<NodeId, NodeIdHash> visited;
        std::vector<NodeId> stack { id };
        while (!stack.empty()) {
            NodeId current = stack.back();
            stack.pop_back();
            const Node* n = node(current);
            if (!n || !visited.insert(current).second)
                continue;
            if (visit(current, *n))
                stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
        }
    };
    // Native sensitivity on the topmost widgets of the subtree; the toolkit passes it down.
    walk([&](NodeId, const Node& n) {
        if (!n.native_view)
            return true;
        m_toolkit->set_widget_sensitive(n.native_view, enabled);
        return false;
    });
    // The effective state of every widget of the subtree, through widgets too: a widget whose
    // own props say disabled stays disabled when an ancestor is enabled again.
    walk([&](NodeId current, const Node& n) {
        if (n.native_view && has_enabled_property(n.kind_id)) {
            bool effective = n.piece.enabled == 1 && !is_disabled(current);
            if (auto patch = enabled_patch(n.kind_id, effective))
                m_toolkit->native_update(n.native_view, n.kind_key(), *patch, std::nullopt);
        }
        return true;
    });
}

void NativeTree::hit_slop(NodeId id, Insets insets)
{
    m_hit_slops[id] = insets;
    NodeId owner = view_lookup(id);
    if (owner.is_null()) {
        zub::log::warn(LOG_TARGET,
            "hit_slop found no native view under the target node — the piece keeps its own bounds as its "
            "input area");
        return;
    }
    m_toolkit->set_widget_hit_slop(node(owner)->native_view, insets);
}

Insets NativeTree::hit_slop_insets(NodeId id)
{
    auto it = m_hit_slops.find(id);
    return it == m_hit_slops.end() ? Insets {} : it->second;
}

void NativeTree::set_drag_axis(NodeId id, DragAxis axis)
{
    ::zub::core::set_drag_axis(id, axis);
    NodeId owner = view_lookup(id);
    if (!owner.is_null())
        m_toolkit->set_widget_drag_axis(node(owner)->native_view, axis);
}

}
