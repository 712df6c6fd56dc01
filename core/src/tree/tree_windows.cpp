// The tree's window and dialog operations: each finds the native window of a root (its widget)
// and hands the request to the toolkit.

#include <algorithm>
#include <cmath>

#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/native_tree.hpp>

namespace zub::core {

namespace {
    const NativeView* window_view(NativeTree& tree, NodeId root)
    {
        const Node* node = tree.node(root);
        return node && node->native_view ? &node->native_view : nullptr;
    }
}

void NativeTree::close_window(NodeId root)
{
    if (const NativeView* view = window_view(*this, root))
        m_toolkit->close_native_window(*view, root.key());
}

void NativeTree::quit() { m_toolkit->quit_application(); }

void NativeTree::present_window(NodeId root)
{
    if (const NativeView* view = window_view(*this, root))
        m_toolkit->present_native_window(*view);
}

void NativeTree::set_window_state(NodeId root, const WindowCommand& command)
{
    if (const NativeView* view = window_view(*this, root))
        m_toolkit->set_native_window_state(*view, command);
}

std::optional<Rect> NativeTree::window_frame(NodeId root)
{
    if (const NativeView* view = window_view(*this, root))
        return m_toolkit->native_window_frame(*view);
    return std::nullopt;
}

std::vector<Monitor> NativeTree::monitors() { return m_toolkit->native_monitors(); }

uint32_t NativeTree::share_sheet(std::optional<NodeId> anchor, const ShareSheetRequest& request)
{
    const Node* n = anchor ? node(*anchor) : nullptr;
    static const NativeView no_anchor;
    return m_toolkit->present_native_share(n && n->native_view ? n->native_view : no_anchor, request);
}

void NativeTree::add_root(NodeId node, double width, double height)
{
    if (!live(node))
        return;
    if (std::none_of(m_roots.begin(), m_roots.end(), [&](const RootEntry& e) { return e.root == node; }))
        m_roots.push_back(RootEntry { node, std::nullopt, width, height });
    mark_layout_from(node);
    m_needs_layout = true;
}

void NativeTree::remove_root(NodeId node)
{
    std::erase_if(m_roots, [&](const RootEntry& e) { return e.root == node; });
}

void NativeTree::set_content_size(NodeId node, double width, double height)
{
    for (RootEntry& entry : m_roots) {
        if (entry.root != node)
            continue;
        if (entry.width == width && entry.height == height)
            return;
        entry.width = width;
        entry.height = height;
        mark_layout_from(node);
        m_needs_layout = true;
        return;
    }
}

void NativeTree::set_window_size(NodeId root, double width, double height)
{
    if (const NativeView* view = window_view(*this, root))
        m_toolkit->set_native_window_size(*view, width, height);
    set_content_size(root, width, height);
}

void NativeTree::set_window_title(NodeId root, std::string_view title)
{
    if (const NativeView* view = window_view(*this, root))
        m_toolkit->set_native_window_title(*view, title);
}

void NativeTree::set_visible(NodeId node, bool visible)
{
    std::vector<NodeId> stack { node };
    while (!stack.empty()) {
        NodeId id = stack.back();
        stack.pop_back();
        const Node* n = this->node(id);
        if (!n)
            continue;
        if (n->native_view) {
            m_toolkit->set_widget_visible(n->native_view, visible);
            continue;
        }
        // Pushed in reverse, so the children are reached in their order.
        stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
    }
}

void NativeTree::on_edge_overshot(NodeId node, uint64_t node_key)
{
    if (const NativeView* view = window_view(*this, node))
        m_toolkit->watch_edge_overshoot(*view, node_key);
}

std::optional<Size> NativeTree::content_size(NodeId node)
{
    for (const RootEntry& entry : m_roots)
        if (entry.root == node)
            return Size { entry.width, entry.height };
    return std::nullopt;
}

Color NativeTree::role_color(ColorRole role)
{
    // A backend's colour outside 0..1 (or NaN) would leak into every mix made with it.
    auto clamp = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    Color c = m_toolkit->resolve_role_color(role);
    return Color { clamp(c.red), clamp(c.green), clamp(c.blue), clamp(c.alpha) };
}

void NativeTree::present_alert(uint64_t presentation, const PresentSpec& spec)
{
    m_toolkit->present_native_dialog(presentation, spec);
}

void NativeTree::close_dialog(uint64_t presentation) { m_toolkit->close_native_dialog(presentation); }

}
