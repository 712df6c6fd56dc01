#include <zub/core/layout/modifier_layouts.hpp>

namespace zub::core {

namespace {

    std::optional<double> shrink(std::optional<double> axis, double by)
    {
        if (!axis)
            return std::nullopt;
        return free_space(*axis - by);
    }

}

Size InsetLayout::measure(LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    double h = m_insets.leading + m_insets.trailing;
    double v = m_insets.top + m_insets.bottom;
    if (children.empty())
        return { h, v };
    Size c = host.measure_child(children[0], { shrink(proposal.width, h), shrink(proposal.height, v) });
    return { c.width + h, c.height + v };
}

void InsetLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    SizeProposal inner = SizeProposal { free_space(bounds.width - m_insets.leading - m_insets.trailing),
        free_space(bounds.height - m_insets.top - m_insets.bottom) };
    Size c = host.measure_child(children[0], inner);
    host.place_child(children[0], { m_insets.leading, m_insets.top, c.width, c.height });
}

std::optional<double> InsetLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    if (children.empty())
        return std::nullopt;
    auto b = host.child_baseline(children[0], free_space(width - m_insets.leading - m_insets.trailing),
        free_space(height - m_insets.top - m_insets.bottom));
    if (!b)
        return std::nullopt;
    return *b + m_insets.top;
}

Size AlignLayout::measure(LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    return children.empty() ? Size {} : host.measure_child(children[0], proposal);
}

void AlignLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    Size c = host.measure_child(children[0], SizeProposal { bounds.width, bounds.height });
    host.place_child(children[0],
        { free_space(bounds.width - c.width) * horizontal_factor(m_alignment),
            free_space(bounds.height - c.height) * vertical_factor(m_alignment), c.width, c.height });
}

std::optional<double> AlignLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    if (children.empty())
        return std::nullopt;
    Size c = host.measure_child(children[0], SizeProposal { width, height });
    auto b = host.child_baseline(children[0], c.width, c.height);
    if (!b)
        return std::nullopt;
    return *b + free_space(height - c.height) * vertical_factor(m_alignment);
}

Size FillLayout::measure(LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    return children.empty() ? Size {} : host.measure_child(children[0], proposal);
}

void FillLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (!children.empty())
        host.place_child(children[0], { 0, 0, bounds.width, bounds.height });
}

std::optional<double> FillLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    return children.empty() ? std::nullopt : host.child_baseline(children[0], width, height);
}

Size MaxWidthLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    if (children.empty())
        return {};
    double width = proposal.width ? min_length(*proposal.width, m_max) : m_max;
    Size c = host.measure_child(children[0], { width, proposal.height });
    return { min_length(c.width, m_max), c.height };
}

void MaxWidthLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    double mw = min_length(bounds.width, m_max);
    Size c = host.measure_child(children[0], SizeProposal { mw, bounds.height });
    host.place_child(children[0], { 0, 0, min_length(c.width, mw), c.height });
}

namespace {

    std::optional<double> baseline_at_measured(LayoutHost& host, NodeId child, double width, double height)
    {
        Size c = host.measure_child(child, SizeProposal { width, height });
        return host.child_baseline(child, c.width, c.height);
    }

}

std::optional<double> MaxWidthLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    return children.empty() ? std::nullopt : baseline_at_measured(host, children[0], width, height);
}

Size MinWidthLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    if (children.empty())
        return { m_min, 0 };
    std::optional<double> width;
    if (proposal.width)
        width = max_length(*proposal.width, m_min);
    Size c = host.measure_child(children[0], { width, proposal.height });
    return { max_length(c.width, m_min), c.height };
}

void MinWidthLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    double mw = max_length(bounds.width, m_min);
    Size c = host.measure_child(children[0], SizeProposal { mw, bounds.height });
    host.place_child(children[0], { 0, 0, mw, c.height });
}

std::optional<double> MinWidthLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    return children.empty() ? std::nullopt : baseline_at_measured(host, children[0], width, height);
}

Size MinHeightLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    if (children.empty())
        return { 0, m_min };
    std::optional<double> height;
    if (proposal.height)
        height = max_length(*proposal.height, m_min);
    Size c = host.measure_child(children[0], { proposal.width, height });
    return { c.width, max_length(c.height, m_min) };
}

void MinHeightLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    double mh = max_length(bounds.height, m_min);
    Size c = host.measure_child(children[0], SizeProposal { bounds.width, mh });
    host.place_child(children[0], { 0, 0, c.width, mh });
}

std::optional<double> MinHeightLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    if (children.empty())
        return std::nullopt;
    double h = max_length(height, m_min);
    Size c = host.measure_child(children[0], SizeProposal { width, h });
    return host.child_baseline(children[0], c.width, max_length(height, m_min));
}

Size AspectLayout::measure(LayoutHost& host, const std::vector<NodeId>&, const SizeProposal& proposal)
{
    if (proposal.width && proposal.height) {
        double w = *proposal.width;
        double h = *proposal.height;
        // A zero height makes every width "wider than the ratio", which keeps the answer finite.
        if (h == 0 || w / h > m_ratio)
            return { m_ratio * h, h };
        return { w, w / m_ratio };
    }
    if (proposal.width)
        return { *proposal.width, *proposal.width / m_ratio };
    if (proposal.height)
        return { m_ratio * *proposal.height, *proposal.height };
    return host.measure_own_native(proposal);
}

void AspectLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    for (NodeId child : children)
        host.place_child(child, { 0, 0, bounds.width, bounds.height });
}

std::optional<double> AspectLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    return children.empty() ? std::nullopt : host.child_baseline(children[0], width, height);
}

Size ExpandLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    Size c = children.empty() ? Size {} : host.measure_child(children[0], proposal);
    if (m_fill_width && proposal.width)
        c.width = max_length(c.width, *proposal.width);
    if (m_fill_height && proposal.height)
        c.height = max_length(c.height, *proposal.height);
    return c;
}

void ExpandLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    Size c = host.measure_child(children[0], SizeProposal { bounds.width, bounds.height });
    host.place_child(children[0],
        { 0, 0, m_fill_width ? bounds.width : c.width, m_fill_height ? bounds.height : c.height });
}

std::optional<double> ExpandLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    if (children.empty())
        return std::nullopt;
    Size c = host.measure_child(children[0], SizeProposal { width, height });
    return host.child_baseline(
        children[0], m_fill_width ? width : c.width, m_fill_height ? height : c.height);
}

Size FixedFrameLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    SizeProposal child { m_width ? m_width : proposal.width, m_height ? m_height : proposal.height };
    Size c = children.empty() ? Size {} : host.measure_child(children[0], child);
    return { m_width.value_or(c.width), m_height.value_or(c.height) };
}

void FixedFrameLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (!children.empty())
        host.place_child(children[0], bounds);
}

std::optional<double> FixedFrameLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    return children.empty() ? std::nullopt : host.child_baseline(children[0], width, height);
}

Size ReservedSizeLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    if (children.empty())
        return {};
    Size content = host.measure_child(children[0], proposal);
    if (children.size() == 1)
        return content;
    Size reserved = host.measure_child(children[1], proposal);
    return { max_length(content.width, reserved.width), max_length(content.height, reserved.height) };
}

void ReservedSizeLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    host.place_child(children[0], { 0, 0, bounds.width, bounds.height });
    if (children.size() > 1)
        host.place_child(children[1], { 0, 0, 0, 0 });
}

std::optional<double> ReservedSizeLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    return children.empty() ? std::nullopt : host.child_baseline(children[0], width, height);
}

}
