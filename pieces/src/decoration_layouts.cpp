#include <algorithm>
#include <cmath>

#include "decoration_layouts.hpp"

namespace zub::pieces::detail {

namespace {
    double not_below_zero(double value) { return value > 0.0 ? value : 0.0; }
    std::optional<double> shrink(std::optional<double> length, double by)
    {
        if (!length)
            return std::nullopt;
        return not_below_zero(*length - by);
    }
    std::optional<double> child_baseline(
        LayoutHost& host, const std::vector<NodeId>& children, double w, double h)
    {
        if (children.empty())
            return std::nullopt;
        return host.child_baseline(children.front(), w, h);
    }
}

Size PaddingLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    const EdgeInsets& in = *m_insets;
    double horizontal = in.leading + in.trailing;
    double vertical = in.top + in.bottom;
    if (children.empty())
        return Size { horizontal, vertical };
    Size child = host.measure_child(children.front(),
        SizeProposal { shrink(proposal.width, horizontal), shrink(proposal.height, vertical) });
    return Size { child.width + horizontal, child.height + vertical };
}

void PaddingLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    const EdgeInsets& in = *m_insets;
    double width = not_below_zero(bounds.width - in.leading - in.trailing);
    double height = not_below_zero(bounds.height - in.top - in.bottom);
    Size child = host.measure_child(children.front(), SizeProposal { width, height });
    host.place_child(
        children.front(), Rect { bounds.x + in.leading, bounds.y + in.top, child.width, child.height });
}

std::optional<double> PaddingLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    const EdgeInsets& in = *m_insets;
    std::optional<double> inner = child_baseline(host, children,
        not_below_zero(width - in.leading - in.trailing), not_below_zero(height - in.top - in.bottom));
    if (!inner)
        return std::nullopt;
    return *inner + in.top;
}

Size MinWidthLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    double minimum = *m_min;
    bool usable = !std::isnan(minimum);
    SizeProposal inner = proposal;
    if (usable && inner.width && *inner.width < minimum)
        inner.width = minimum;
    Size child = children.empty() ? Size {} : host.measure_child(children.front(), inner);
    if (usable && !(child.width >= minimum))
        child.width = minimum;
    return child;
}

void MinWidthLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    double minimum = *m_min;
    double width = std::isnan(minimum) ? bounds.width : std::max(bounds.width, minimum);
    Size child = host.measure_child(children.front(), SizeProposal { width, bounds.height });
    host.place_child(children.front(), Rect { bounds.x, bounds.y, width, child.height });
}

std::optional<double> MinWidthLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    return child_baseline(host, children, width, height);
}

Size ExpandLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    Size child = children.empty() ? Size {} : host.measure_child(children.front(), proposal);
    auto widen = [](double measured, const std::optional<double>& proposed) {
        if (!proposed)
            return measured;
        if (std::isnan(measured))
            return *proposed;
        return std::max(measured, *proposed);
    };
    if (m_horizontal)
        child.width = widen(child.width, proposal.width);
    if (m_vertical)
        child.height = widen(child.height, proposal.height);
    return child;
}

void ExpandLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    Size child = host.measure_child(children.front(), SizeProposal { bounds.width, bounds.height });
    host.place_child(children.front(),
        Rect { bounds.x, bounds.y, m_horizontal ? bounds.width : child.width,
            m_vertical ? bounds.height : child.height });
}

std::optional<double> ExpandLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    return child_baseline(host, children, width, height);
}

Size FrameLayout::measure(LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    const FrameValues& frame = *m_values;
    SizeProposal inner { frame.width ? frame.width : proposal.width,
        frame.height ? frame.height : proposal.height };
    Size child = children.empty() ? Size {} : host.measure_child(children.front(), inner);
    return Size { frame.width.value_or(child.width), frame.height.value_or(child.height) };
}

void FrameLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (!children.empty())
        host.place_child(children.front(), bounds);
}

std::optional<double> FrameLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    return child_baseline(host, children, width, height);
}

}
