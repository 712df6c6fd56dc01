#include <zub/core/automation/element_id_base.hpp>
#include <zub/core/tree/native_tree.hpp>

// Element ids, accessibility records, text styles and tooltips: kept on the node (so they are
// known for nodes without a widget) and pushed to the widget when there is one.
namespace zub::core {

std::string_view element_id_base(std::string_view id)
{
    for (size_t i = 0; i < id.size(); ++i) {
        if (id[i] != ':')
            continue;
        if (i + 1 < id.size() && id[i + 1] == ':') {
            ++i; // "::" belongs to the name
            continue;
        }
        return id.substr(0, i);
    }
    return id;
}

namespace {
    void merge(AccessibilityProps& into, AccessibilityProps&& update)
    {
        if (update.identifier)
            into.identifier = std::move(update.identifier);
        if (update.label)
            into.label = std::move(update.label);
        if (update.description)
            into.description = std::move(update.description);
        if (update.value)
            into.value = std::move(update.value);
        if (update.role != 0) {
            into.role = update.role;
            into.role_level = update.role_level;
        }
        into.hidden |= update.hidden;
        into.second_flag |= update.second_flag;
        if (update.selected != 2)
            into.selected = update.selected;
    }
}

void NativeTree::set_element_id(NodeId id, std::string element)
{
    Node* n = node_mut(id);
    if (!n)
        return;
    m_element_ids.emplace(element_id_base(element));
    n->element_id = element;
    AccessibilityProps update;
    update.identifier = std::move(element);
    merge(n->accessibility, std::move(update));
    if (n->native_view) {
        m_toolkit->apply_accessibility(n->native_view, n->accessibility);
        if (n->tooltip_set)
            m_toolkit->set_widget_tooltip(n->native_view, n->tooltip ? std::string_view(*n->tooltip) : "");
    }
}

std::vector<std::string> NativeTree::element_ids() { return { m_element_ids.begin(), m_element_ids.end() }; }

void NativeTree::set_accessibility(NodeId id, AccessibilityProps update)
{
    Node* n = node_mut(id);
    if (!n)
        return;
    merge(n->accessibility, std::move(update));
    if (n->kind_id == NodeKind::Canvas) {
        if (n->accessibility.value)
            n->piece.text = *n->accessibility.value;
        else if (n->accessibility.label)
            n->piece.text = *n->accessibility.label;
    }
    if (n->native_view)
        m_toolkit->apply_accessibility(n->native_view, n->accessibility);
}

void NativeTree::set_text_style(NodeId id, const TextStyle& update)
{
    Node* n = node_mut(id);
    if (!n)
        return;
    TextStyle& style = n->text_style;
    bool shown_change = (update.line_limit != 0 && update.line_limit != style.line_limit)
        || (update.style != 255 && update.style != style.style);
    if (update.flag)
        style.flag = 1;
    if (update.design != 255)
        style.design = update.design;
    if (update.line_limit != 0)
        style.line_limit = update.line_limit;
    if (update.style != 255)
        style.style = update.style;
    if (!shown_change)
        return;
    // The label the node shows: the node itself or the first label down its chain of only
    // children (a wrapper around a label, a label in a card).
    constexpr size_t WALK_LIMIT = 16;
    NodeId current = id;
    for (size_t examined = 0; examined < WALK_LIMIT; ++examined) {
        const Node* at = node(current);
        if (!at)
            return;
        if (at->kind_id == NodeKind::Label) {
            if (!at->native_view)
                return;
            m_toolkit->apply_text_style(at->native_view, at->kind_key(), node(id)->text_style);
            invalidate_layout(current);
            return;
        }
        if (at->children.size() != 1)
            return;
        current = at->children.front();
    }
}

std::optional<TextStyle> NativeTree::text_style_of(NodeId id) const
{
    const Node* n = node(id);
    if (!n || !n->text_style.is_set())
        return std::nullopt;
    return n->text_style;
}

void NativeTree::inherit_text_style(NodeId id, NodeId source)
{
    Node* n = node_mut(id);
    if (!n)
        return;
    const Node* from = node(source);
    n->text_style.inherited = from ? from->text_style.inherited : 0;
}

void NativeTree::set_tooltip(NodeId id, std::string_view text)
{
    NodeId owner = view_lookup(id);
    if (owner.is_null())
        return;
    Node& n = *node_mut(owner);
    m_toolkit->set_widget_tooltip(n.native_view, text);
    n.tooltip_set = 1;
    if (text.empty())
        n.tooltip.reset();
    else
        n.tooltip = std::string(text);
}

}
