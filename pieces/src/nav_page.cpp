#include <zub/core/layout/modifier_layouts.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/nav_page.hpp>

namespace zub::pieces {

using zub::core::EventKind;
using zub::core::NativeEvent;

bool PageSizes::record(NodeId page, double width, double height)
{
    auto found = m_sizes.find(page);
    if (found != m_sizes.end() && found->second.width == width && found->second.height == height)
        return false;
    m_sizes[page] = zub::core::Size { width, height };
    return true;
}

const zub::core::Size* PageSizes::find(NodeId page) const
{
    auto found = m_sizes.find(page);
    return found == m_sizes.end() ? nullptr : &found->second;
}

zub::core::Size NavigationLayout::measure(
    zub::core::LayoutHost&, const std::vector<NodeId>&, const zub::core::SizeProposal& proposal)
{
    return zub::core::Size { proposal.width.value_or(480.0), proposal.height.value_or(640.0) };
}

void NavigationLayout::place(
    zub::core::LayoutHost& host, const std::vector<NodeId>& children, const zub::core::Rect& bounds)
{
    for (NodeId child : children) {
        const zub::core::Size* size = m_sizes ? m_sizes->find(child) : nullptr;
        host.place_child(child,
            size ? zub::core::Rect { 0.0, 0.0, size->width, size->height }
                 : zub::core::Rect { 0.0, 0.0, bounds.width, bounds.height });
    }
}

NodeId NavPage::build_node(NodeId parent, zub::spec::NavPageProps props, PageSizesRef sizes)
{
    zub::core::PropsValue boxed = zub::core::PropsValue::make(std::move(props));
    zub::core::NewNode node;
    node.kind = "zub.nav_page";
    node.props = &boxed;
    node.layout = std::make_shared<zub::core::FillLayout>();
    node.create_native = true;
    node.layout_boundary = true;
    NodeId page = zub::core::append_new_node(parent, std::move(node));
    on_native_event(page, [page, sizes = std::move(sizes)](const NativeEvent& event) {
        if (event.kind != EventKind::Resized)
            return;
        const auto* size = event.as<zub::core::payload::Point>();
        if (size && sizes->record(page, size->x, size->y))
            zub::core::with_tree_invalidate_and_relayout(page);
    });
    return page;
}

}
