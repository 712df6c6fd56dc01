#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/log.hpp>

// Settings that change how a node's widget looks or behaves without a props value: selectable
// text, the pointer cursor, the tweak mark, and context menus built on demand.
namespace zub::core {

namespace {
    constexpr std::string_view LOG_TARGET = "zub_core::tree";
}

void NativeTree::set_selectable(NodeId id, bool selectable)
{
    Node* n = node_mut(id);
    if (!n || !n->native_view)
        return;
    NativeView replacement = m_toolkit->set_label_selectable(n->native_view, selectable);
    // The hook may have run native code; look the node up again before using it.
    n = node_mut(id);
    if (!replacement || !n)
        return;
    if (n->tweaked)
        zub::log::warn(LOG_TARGET,
            "`.selectable()` rebuilt this widget as a different native class, discarding an earlier tweak's "
            "changes "
            "— apply `.selectable()` BEFORE the tweak so it runs against the widget that ships "
            "(docs/tweaks.md).");
    if (n->tooltip_set)
        m_toolkit->set_widget_tooltip(replacement, n->tooltip ? std::string_view(*n->tooltip) : "");
    n->native_view = std::move(replacement);
}

void NativeTree::mark_tweaked(NodeId id)
{
    if (Node* n = node_mut(id))
        n->tweaked = 1;
}

bool NativeTree::set_slider_marks(NodeId id, uint32_t count, uint8_t placement)
{
    const Node* n = node(id);
    if (!n || !n->native_view)
        return false;
    return m_toolkit->set_native_slider_marks(n->native_view, count, placement);
}

bool NativeTree::set_sidebar_list_style(NodeId id)
{
    const Node* n = node(id);
    if (!n || !n->native_view)
        return false;
    return m_toolkit->set_native_sidebar_list_style(n->native_view);
}

void NativeTree::set_cursor(NodeId id, Cursor cursor)
{
    NodeId owner = view_lookup(id);
    if (owner.is_null())
        return; // dropped without a word: a cursor on a layout-only piece is harmless
    m_toolkit->set_widget_cursor(node(owner)->native_view, cursor);
}

void NativeTree::context_menu_fn(NodeId id, MenuBuilder builder)
{
    NodeId target = NodeId::null();
    if (const Node* n = node(id); n && n->native_view) {
        target = id;
    } else {
        std::vector<NodeId> natives;
        topmost_native_nodes(id, natives);
        if (!natives.empty())
            target = natives.front();
    }
    if (target.is_null()) {
        zub::log::warn(LOG_TARGET, "context_menu_fn on a subtree with no native view — menu dropped");
        return;
    }
    m_context_menus[id] = builder;
    m_context_menus[target] = builder;
    m_toolkit->attach_context_menu(node(target)->native_view, target.key(), builder);
}

std::optional<MenuBuilder> NativeTree::context_menu_of(NodeId id) const
{
    auto found = m_context_menus.find(id);
    if (found == m_context_menus.end())
        return std::nullopt;
    if (const MenuBuilder* builder = std::get_if<MenuBuilder>(&found->second))
        return *builder;
    return make_menu_builder([items = std::get<std::vector<MenuItem>>(found->second)] { return items; });
}

}
