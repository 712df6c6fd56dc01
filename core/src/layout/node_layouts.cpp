#include <zub/core/layout/node_layouts.hpp>

#include <cmath>

#include <zub/reactive/panic.hpp>

namespace zub::core {

Size NativeSizeLayout::measure(LayoutHost& host, const std::vector<NodeId>&, const SizeProposal& proposal)
{
    return host.measure_own_native(proposal);
}

void NativeSizeLayout::place(LayoutHost&, const std::vector<NodeId>&, const Rect&) { }

Size TreeCellLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    return children.empty() ? Size {} : host.measure_child(children[0], proposal);
}

void TreeCellLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    Size c = host.measure_child(children[0], SizeProposal { bounds.width, bounds.height });
    host.place_child(children[0],
        { 0, free_space((bounds.height - c.height) * 0.5), c.width, min_length(c.height, bounds.height) });
}

std::optional<double> TreeCellLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    if (children.empty())
        return std::nullopt;
    Size c = host.measure_child(children[0], SizeProposal { width, height });
    return host.child_baseline(children[0], c.width, c.height);
}

ListCellInsets list_cell_insets(
    LayoutHost& host, const std::vector<NodeId>& children, const ListCellInsets& configured)
{
    if (children.empty())
        return configured;
    NodeId node = children[0];
    for (int examined = 0; examined < 8; ++examined) {
        if (host.child_traits(node).flush_row) {
            ListCellInsets flush = configured;
            flush.insets.top = 0;
            flush.insets.bottom = 0;
            flush.min_height = 0;
            return flush;
        }
        std::vector<NodeId> below = host.child_children(node);
        if (below.size() != 1)
            break;
        node = below[0];
    }
    return configured;
}

Size ListCellLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    if (children.empty())
        return {};
    ListCellInsets e = list_cell_insets(host, children, m_config);
    double h = e.insets.leading + e.insets.trailing;
    double v = e.insets.top + e.insets.bottom;
    SizeProposal inner;
    if (proposal.width)
        inner.width = free_space(*proposal.width - h);
    if (proposal.height)
        inner.height = free_space(*proposal.height - v);
    Size c = host.measure_child(children[0], inner);
    return { c.width + h, max_length(c.height + v, e.min_height) };
}

void ListCellLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    ListCellInsets e = list_cell_insets(host, children, m_config);
    double inner_w = free_space(bounds.width - e.insets.leading - e.insets.trailing);
    double inner_h = free_space(bounds.height - e.insets.top - e.insets.bottom);
    double ch = host.measure_child(children[0], { inner_w, std::nullopt }).height;
    if (ch <= inner_h) {
        host.place_child(children[0], { e.insets.leading, e.insets.top + (inner_h - ch) * 0.5, inner_w, ch });
        return;
    }
    double height = min_length(ch, bounds.height);
    host.place_child(
        children[0], { e.insets.leading, free_space((bounds.height - height) * 0.5), inner_w, height });
}

std::optional<double> ListCellLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& children, double width, double height)
{
    if (children.empty())
        return std::nullopt;
    Size c = host.measure_child(children[0], SizeProposal { width, height });
    return host.child_baseline(children[0], c.width, c.height);
}

Size ScrollLayout::measure(
    LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal)
{
    double h_in = m_insets.leading + m_insets.trailing;
    double v_in = m_insets.top + m_insets.bottom;
    Size c;
    if (!children.empty()) {
        SizeProposal inner;
        if (m_axis == ScrollAxis::Vertical && proposal.width)
            inner.width = free_space(*proposal.width - h_in);
        if (m_axis == ScrollAxis::Horizontal && proposal.height)
            inner.height = free_space(*proposal.height - v_in);
        c = host.measure_child(children[0], inner);
    }
    return { proposal.width ? *proposal.width : h_in + c.width,
        proposal.height ? *proposal.height : v_in + c.height };
}

void ScrollLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    if (children.empty())
        return;
    double h_in = m_insets.leading + m_insets.trailing;
    double v_in = m_insets.top + m_insets.bottom;
    bool vertical = m_axis == ScrollAxis::Vertical;
    double cross = vertical ? bounds.width : bounds.height;
    auto measure = [&](double cross_space) {
        return vertical ? host.measure_child(children[0], { free_space(cross_space - h_in), std::nullopt })
                        : host.measure_child(children[0], { std::nullopt, free_space(cross_space - v_in) });
    };
    Size c = measure(cross);
    bool overflows = vertical ? v_in + c.height > bounds.height : h_in + c.width > bounds.width;
    if (overflows) {
        double thickness = host.scrollbar_thickness(vertical);
        if (thickness > 0) {
            cross = free_space(cross - thickness);
            c = measure(cross);
        }
    }
    if (vertical) {
        double content_height = max_length(c.height + v_in, bounds.height);
        host.set_content_size(cross, content_height);
        host.place_child(
            children[0], { m_insets.leading, m_insets.top, free_space(cross - h_in), content_height - v_in });
    } else {
        double content_width = max_length(c.width + h_in, bounds.width);
        host.set_content_size(content_width, cross);
        host.place_child(
            children[0], { m_insets.leading, m_insets.top, content_width - h_in, free_space(cross - v_in) });
    }
}

std::shared_ptr<SidebarLayoutState> sidebar_layout_state_new()
{
    return std::make_shared<SidebarLayoutState>();
}

Size SidebarLayout::measure(LayoutHost& host, const std::vector<NodeId>&, const SizeProposal& proposal)
{
    return host.measure_own_native(proposal);
}

void SidebarLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    const SidebarLayoutState& s = *m_state;
    bool inspector_shown = s.split_mode == 0 && s.inspector_node && s.inspector_visible;
    double inspector_share = inspector_shown ? s.inspector_width : 0.0;
    double detail_width = free_space(bounds.width - sidebar_width - inspector_share - 1.0);
    for (NodeId child : children) {
        if (auto reported = s.reported_sizes.find(child); reported != s.reported_sizes.end()) {
            host.place_child_unmirrored(child, { 0, 0, reported->second.width, reported->second.height });
            continue;
        }
        bool is_sidebar = s.sidebar_node == child;
        bool is_inspector = s.inspector_node == child;
        double width = bounds.width;
        if (s.split_mode == 0)
            width = is_sidebar ? sidebar_width : is_inspector ? s.inspector_width : detail_width;
        else if (s.split_mode >= 2)
            width = is_sidebar ? sidebar_width : is_inspector ? s.inspector_width : bounds.width;
        host.place_child_unmirrored(child, { 0, 0, width, bounds.height });
    }
}

Size SplitLayout::measure(LayoutHost& host, const std::vector<NodeId>&, const SizeProposal& proposal)
{
    return host.measure_own_native(proposal);
}

void SplitLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds)
{
    const SplitLayoutState& s = *m_state;
    // A NaN fraction would give NaN pane sizes; it counts as an even split.
    double fraction = std::isnan(s.fraction) ? 0.5 : s.fraction < 0 ? 0.0 : s.fraction > 1 ? 1.0 : s.fraction;
    for (size_t i = 0; i < children.size(); ++i) {
        NodeId child = children[i];
        if (auto reported = s.reported_sizes.find(child); reported != s.reported_sizes.end()) {
            host.place_child_unmirrored(child, { 0, 0, reported->second.width, reported->second.height });
            continue;
        }
        double share = i == 0 ? fraction : 1.0 - fraction;
        if (s.stacked)
            host.place_child_unmirrored(child, { 0, 0, bounds.width, std::floor(share * bounds.height) });
        else
            host.place_child_unmirrored(child, { 0, 0, std::floor(share * bounds.width), bounds.height });
    }
}

std::optional<Size> ReportedSizeCell::get() const
{
    if (m_writing)
        zub::panic("already mutably borrowed");
    return m_size;
}

void ReportedSizeCell::set(std::optional<Size> size)
{
    if (m_writing)
        zub::panic("already mutably borrowed");
    m_size = size;
}

Size ReportedSizeLayout::measure(LayoutHost& host, const std::vector<NodeId>&, const SizeProposal& proposal)
{
    return host.measure_own_native(proposal);
}

void ReportedSizeLayout::place(LayoutHost& host, const std::vector<NodeId>& children, const Rect&)
{
    std::optional<Size> size = m_cell->get();
    if (!size)
        return;
    for (NodeId child : children)
        host.place_child_unmirrored(child, { 0, 0, size->width, size->height });
}

}
