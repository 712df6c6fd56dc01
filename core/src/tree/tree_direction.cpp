#include <unordered_set>

#include <zub/core/automation/node_lookups.hpp>
#include <zub/core/environment/launch_env.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/log.hpp>

// Layout direction of subtrees, widget rebuilds for selectable text and secure entries, cursors,
// window drag regions and the platform's appearance.
namespace zub::core {

namespace {
    constexpr std::string_view LOG_TARGET = "zub_core::tree";
}

bool NativeTree::layout_direction(NodeId id)
{
    bool fallback = locale_is_right_to_left();
    if (m_layout_directions.empty())
        return fallback;
    std::unordered_set<NodeId, NodeIdHash> visited;
    for (NodeId current = id; visited.insert(current).second;) {
        if (auto own = m_layout_directions.find(current); own != m_layout_directions.end())
            return own->second;
        const Node* n = node(current);
        if (!n)
            break;
        if (n->parent.is_null() || n->parent == current) {
            // A list or outline cell has no parent: its list stands above it.
            std::optional<NodeId> owner = cell_owner(current);
            if (!owner)
                break;
            current = *owner;
            continue;
        }
        current = n->parent;
    }
    return fallback;
}

void NativeTree::apply_direction(NodeId id, bool rtl)
{
    bool global = locale_is_right_to_left();
    auto applied = m_applied_directions.find(id);
    bool current = applied == m_applied_directions.end() ? global : applied->second;
    if (rtl == current)
        return;
    if (rtl == global)
        m_applied_directions.erase(id);
    else
        m_applied_directions[id] = rtl;
    if (const Node* n = node(id); n && n->native_view) {
        NativeView view = n->native_view;
        m_toolkit->set_widget_direction(view, n->kind_key(), rtl);
    }
}

void NativeTree::set_layout_direction(NodeId id, LayoutDirection direction)
{
    if (!live(id))
        return;
    if (direction == LayoutDirection::Inherit) {
        if (!m_layout_directions.erase(id))
            return;
    } else {
        bool wanted = direction == LayoutDirection::RightToLeft;
        auto [it, inserted] = m_layout_directions.try_emplace(id, wanted);
        if (!inserted && it->second == wanted)
            return;
        it->second = wanted;
    }
    std::vector<NodeId> stack { id };
    std::unordered_set<NodeId, NodeIdHash> visited;
    while (!stack.empty()) {
        NodeId current = stack.back();
        stack.pop_back();
        const Node* n = node(current);
        if (!n || !visited.insert(current).second)
            continue;
        apply_direction(current, layout_direction(current));
        // Every node of the subtree mirrors its children anew, also below a page the next layout
        // pass would otherwise leave where it stands.
        Node* changed = node_mut(current);
        changed->needs_placement = 1;
        n = changed;
        stack.insert(stack.end(), n->children.begin(), n->children.end());
        if (const ListState* list = list_state(current))
            for (const auto& [handle, cell] : list->cells)
                stack.push_back(cell.node);
        if (const TreeState* outline = tree_state(current))
            for (const auto& [handle, cell] : outline->cells)
                stack.push_back(cell.node);
    }
    mark_layout_from(id);
}

void NativeTree::adopt_replacement(NodeId id, NativeView replacement, std::string_view warning)
{
    Node* n = node_mut(id);
    if (!replacement || !n)
        return;
    if (n->tweaked && zub::log::enabled(zub::log::Level::Warn))
        zub::log::warn(LOG_TARGET, "{}", warning);
    if (n->tooltip_set)
        m_toolkit->set_widget_tooltip(replacement, n->tooltip ? std::string_view(*n->tooltip) : "");
    n = node_mut(id);
    if (n)
        n->native_view = std::move(replacement);
}

void NativeTree::set_secure(NodeId id, const TextEntryOptions& options)
{
    if (node(id))
        mark_secure_entry(*this, id, options.secure);
    const Node* n = node(id);
    if (!n || !n->native_view)
        return;
    NativeView view = n->native_view;
    NativeView replacement = m_toolkit->set_entry_options(view, options);
    if (!replacement)
        return;
    adopt_replacement(id, std::move(replacement),
        "a text field's `.secure()` rebuilt this widget as a different native class, discarding an "
        "earlier tweak's changes (docs/tweaks.md).");
    if (Node* after = node_mut(id)) {
        after->frame.reset();
        mark_layout_from(id);
    }
}

void NativeTree::window_drag_region(NodeId id, bool enabled)
{
    NodeId owner = view_lookup(id);
    if (const Node* n = node(owner); n && n->native_view) {
        NativeView view = n->native_view;
        m_toolkit->set_window_drag_region(view, enabled);
        return;
    }
    if (zub::log::enabled(zub::log::Level::Warn))
        zub::log::warn(LOG_TARGET,
            "window_drag_region found no native view under the target node; give the region a piece with a "
            "native view (a background, a row)");
}

}
