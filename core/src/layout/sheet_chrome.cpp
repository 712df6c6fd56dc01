#include <zub/core/layout/sheet_chrome.hpp>

#include <cmath>
#include <memory>

#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/container_props.hpp>

namespace zub::core {

namespace {

    constexpr Size normal_largest { 640, 620 };
    constexpr Size large_largest { 1040, 880 };
    constexpr Size smallest { 320, 300 };
    constexpr double width_margin = 40;
    constexpr double height_margin = 80;

    double panel_length(double bound, double largest, double least, double margin)
    {
        double length = min_length(largest, max_length(least, bound - margin));
        return std::isnan(bound) ? length : min_length(length, bound);
    }

    Size full_size(SizeProposal proposal)
    {
        return { proposal.width.value_or(0.0), proposal.height.value_or(0.0) };
    }

}

Size FullBoundsLayout::measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal& proposal)
{
    return full_size(proposal);
}

void FullBoundsLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    for (NodeId child : children)
        host.place_child(child, { 0, 0, bounds.width, bounds.height });
}

Size SheetLayout::measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal& proposal)
{
    return full_size(proposal);
}

Rect SheetLayout::panel_rect(double width, double height)
{
    Size largest = m_large ? large_largest : normal_largest;
    double w = panel_length(width, largest.width, smallest.width, width_margin);
    double h = panel_length(height, largest.height, smallest.height, height_margin);
    return { std::floor((width - w) * 0.5), std::floor((height - h) * 0.5), w, h };
}

void SheetLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    host.place_child(children[0], { 0, 0, bounds.width, bounds.height });
    if (children.size() > 1)
        host.place_child(children[1], panel_rect(bounds.width, bounds.height));
}

namespace {

    NodeId append_container(NodeId parent, const ContainerProps& style, LayoutRef layout)
    {
        PropsValue props = PropsValue::make(style);
        NewNode node;
        node.kind = "zub.container";
        node.props = &props;
        node.layout = std::move(layout);
        node.create_native = true;
        return append_new_node(parent, std::move(node));
    }

}

NodeId build_sheet_chrome(NodeId parent, const std::function<void(NodeId panel)>& content, bool large)
{
    NodeId frame = append_container(parent, ContainerProps {}, std::make_shared<SheetLayout>(large));
    ContainerProps scrim;
    scrim.fill = Color { 0.0, 0.0, 0.0, 0.32 };
    append_container(frame, scrim, std::make_shared<FullBoundsLayout>());
    ContainerProps panel_style;
    panel_style.surface = ContainerProps::SURFACE_BACKGROUND;
    panel_style.corner_radius = 12.0;
    panel_style.clip = true;
    NodeId panel = append_container(frame, panel_style, std::make_shared<FullBoundsLayout>());
    if (content)
        content(panel);
    return frame;
}

}
