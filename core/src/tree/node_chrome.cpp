#include <zub/core/automation/element_id_base.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/log.hpp>

// Toasts, the menu bar, context and button menus, toolbar items, drag sources, drop targets and
// index values: the tree keeps what queries need and hands the rest to the toolkit.
namespace zub::core {

namespace {
    constexpr std::string_view LOG_TARGET = "zub_core::tree";

    void collect_menu_bases(const std::vector<MenuItem>& items, std::set<std::string>& out)
    {
        for (const MenuItem& item : items) {
            if (const MenuEntry* entry = item.entry()) {
                if (entry->id)
                    out.emplace(element_id_base(*entry->id));
            } else if (const Submenu* sub = item.sub()) {
                collect_menu_bases(sub->children, out);
            }
        }
    }
}

MenuBuilder make_menu_builder(std::function<std::vector<MenuItem>()> build)
{
    return std::make_shared<const std::function<std::vector<MenuItem>(double, double)>>(
        [build = std::move(build)](double, double) { return build(); });
}

std::optional<NodeId> NativeTree::own_or_first_native(NodeId id)
{
    std::vector<NodeId> natives = native_nodes_for(id);
    if (natives.empty())
        return std::nullopt;
    return natives.front();
}

void NativeTree::catalogue_menu_ids(const std::vector<MenuItem>& items)
{
    collect_menu_bases(items, m_element_ids);
}

void NativeTree::show_toast(NodeId id, std::string_view message)
{
    NodeId found = view_lookup(id);
    if (const Node* n = node(found); n && n->native_view)
        m_toolkit->show_native_toast(n->native_view, message);
}

void NativeTree::context_menu(NodeId id, std::vector<MenuItem> items)
{
    std::optional<NodeId> target = own_or_first_native(id);
    if (!target) {
        if (zub::log::enabled(zub::log::Level::Warn))
            zub::log::warn(LOG_TARGET, "context_menu on a subtree with no native view — menu dropped");
        return;
    }
    catalogue_menu_ids(items);
    m_context_menus[id] = items;
    m_context_menus[*target] = items;
    m_toolkit->attach_context_menu(node(*target)->native_view, target->key(),
        make_menu_builder([items = std::move(items)] { return items; }));
}

void NativeTree::set_button_menu(NodeId id, MenuBuilder builder)
{
    const Node* n = node(id);
    if (!n || !builder)
        return;
    m_button_menus[id] = builder;
    if (n->native_view)
        m_toolkit->set_native_button_menu(n->native_view, id.key(), builder);
}

std::optional<MenuBuilder> NativeTree::menu_provider(NodeId id)
{
    std::unordered_set<NodeId, NodeIdHash> visited;
    for (NodeId current = id; live(current) && visited.insert(current).second;) {
        if (auto button = m_button_menus.find(current); button != m_button_menus.end())
            return button->second;
        if (auto menu = m_context_menus.find(current); menu != m_context_menus.end()) {
            if (const MenuBuilder* builder = std::get_if<MenuBuilder>(&menu->second))
                return *builder;
            std::vector<MenuItem> copy = std::get<std::vector<MenuItem>>(menu->second);
            return make_menu_builder([copy = std::move(copy)] { return copy; });
        }
        NodeId up = node(current)->parent;
        if (up.is_null() || up == current)
            break;
        current = up;
    }
    return std::nullopt;
}

void NativeTree::set_drag_source(NodeId id, DragProvider provider)
{
    if (const Node* n = node(id); n && n->native_view)
        m_toolkit->set_native_drag_source(n->native_view, provider);
}

void NativeTree::set_drop_target(NodeId id, DropTargetRecord target)
{
    const Node* n = node(id);
    if (!n)
        return;
    m_drop_targets[id] = target;
    if (n->native_view)
        m_toolkit->set_native_drop_target(n->native_view, target);
}

std::optional<DropTargetRecord> NativeTree::drop_target(NodeId id)
{
    auto it = m_drop_targets.find(id);
    if (it == m_drop_targets.end() || !live(id))
        return std::nullopt;
    return it->second;
}

void NativeTree::set_index_value(NodeId id, bool has_value, int64_t value)
{
    if (Node* n = node_mut(id)) {
        n->piece.selected_index = has_value ? value : -1;
        n->piece.number = double(n->piece.selected_index);
    }
}

}
