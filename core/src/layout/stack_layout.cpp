#include <zub/core/layout/stack_layout.hpp>

#include <cfloat>

namespace zub::core {

namespace {

    // Main and cross views of a size or proposal for one axis.
    struct AxisView {
        bool horizontal;

        double main(Size s) const { return horizontal ? s.width : s.height; }
        double cross(Size s) const { return horizontal ? s.height : s.width; }
        std::optional<double> main(SizeProposal p) const { return horizontal ? p.width : p.height; }
        std::optional<double> cross(SizeProposal p) const { return horizontal ? p.height : p.width; }
        SizeProposal proposal(std::optional<double> main, std::optional<double> cross) const
        {
            return horizontal ? SizeProposal { main, cross } : SizeProposal { cross, main };
        }
        Size size(double main, double cross) const
        {
            return horizontal ? Size { main, cross } : Size { cross, main };
        }
        bool expands_main(const LayoutTraits& t) const
        {
            return horizontal ? t.expand_width : t.expand_height;
        }
        bool expands_cross(const LayoutTraits& t) const
        {
            return horizontal ? t.expand_height : t.expand_width;
        }
    };

    double gaps_for(size_t count, double spacing)
    {
        return count > 1 ? static_cast<double>(count - 1) * spacing : 0.0;
    }

    struct StackSizing {
        std::vector<Size> sizes;
        std::vector<LayoutTraits> traits;
    };

    StackSizing size_children(StackAxis stack_axis, LayoutHost& host, const std::vector<NodeId>& children,
        double spacing, SizeProposal proposal)
    {
        AxisView axis { stack_axis == StackAxis::Horizontal };
        size_t n = children.size();
        StackSizing out { std::vector<Size>(n), std::vector<LayoutTraits>(n) };
        std::vector<bool> fixed_child(n, false);
        std::vector<size_t> flexible;
        std::vector<size_t> remaining;
        double fixed = 0;
        std::optional<double> cross = axis.cross(proposal);

        for (size_t i = 0; i < n; ++i) {
            const LayoutTraits& t = out.traits[i] = host.child_traits(children[i]);
            if (t.is_spacer || axis.expands_main(t)) {
                flexible.push_back(i);
            } else if (!axis.horizontal && t.takes_remaining_height) {
                remaining.push_back(i);
            } else {
                out.sizes[i] = host.measure_child(children[i], axis.proposal(std::nullopt, cross));
                fixed += axis.main(out.sizes[i]);
                fixed_child[i] = true;
            }
        }

        double gaps = gaps_for(n, spacing);
        std::optional<double> main = axis.main(proposal);
        if (main) {
            double available = free_space(*main - gaps);
            if (fixed > available) {
                double total = 0;
                double left = available;
                for (size_t i = 0; i < n; ++i) {
                    if (!fixed_child[i])
                        continue;
                    if (axis.main(out.sizes[i]) > left)
                        out.sizes[i] = host.measure_child(children[i], axis.proposal(left, cross));
                    total += axis.main(out.sizes[i]);
                    left = free_space(left - axis.main(out.sizes[i]));
                }
                fixed = total;
            }
        }

        for (size_t i : remaining) {
            std::optional<double> height;
            if (main)
                height = free_space(*main - fixed - gaps);
            out.sizes[i] = host.measure_child(children[i], SizeProposal { proposal.width, height });
            fixed += out.sizes[i].height;
        }

        if (main) {
            double free = free_space(*main - fixed - gaps);
            double total_weight = 0;
            for (size_t i : flexible)
                total_weight += effective_weight(out.traits[i].weight);
            for (size_t i : flexible) {
                double share = effective_weight(out.traits[i].weight) * free / total_weight;
                if (out.traits[i].is_spacer)
                    out.sizes[i] = axis.size(share, 0);
                else
                    out.sizes[i] = host.measure_child(children[i], axis.proposal(share, cross));
            }
        } else {
            for (size_t i : flexible) {
                if (!out.traits[i].is_spacer)
                    out.sizes[i] = host.measure_child(children[i], axis.proposal(std::nullopt, cross));
            }
        }
        return out;
    }

}

std::vector<Size> stack_child_sizes(StackAxis axis, LayoutHost& host, const std::vector<NodeId>& children,
    double spacing, SizeProposal proposal)
{
    return size_children(axis, host, children, spacing, proposal).sizes;
}

Size StackLayout::measure(LayoutHost& host, const std::vector<NodeId>& direct, const SizeProposal& proposal)
{
    std::vector<NodeId> children = flatten_children(host, direct);
    if (children.empty())
        return {};
    AxisView axis { m_config.axis == StackAxis::Horizontal };
    StackSizing sizing = size_children(m_config.axis, host, children, m_config.spacing, proposal);

    double content_main = gaps_for(children.size(), m_config.spacing);
    double cross_content = 0;
    bool flexible_main = false;
    bool expands_cross = false;
    for (size_t i = 0; i < children.size(); ++i) {
        content_main += axis.main(sizing.sizes[i]);
        cross_content = max_length(cross_content, axis.cross(sizing.sizes[i]));
        flexible_main = flexible_main || sizing.traits[i].is_spacer || axis.expands_main(sizing.traits[i]);
        expands_cross = expands_cross || axis.expands_cross(sizing.traits[i]);
    }
    std::optional<double> offered_main = axis.main(proposal);
    double main = flexible_main && offered_main ? max_length(*offered_main, content_main) : content_main;

    if (axis.horizontal && m_config.cross_alignment == CrossAlignment::Baseline) {
        std::optional<double> ascent;
        double descent = 0;
        for (size_t i = 0; i < children.size(); ++i) {
            Size s = sizing.sizes[i];
            if (auto b = host.child_baseline(children[i], s.width, s.height)) {
                ascent = ascent ? max_length(*ascent, *b) : *b;
                descent = max_length(descent, s.height - *b);
            }
        }
        if (ascent)
            cross_content = max_length(cross_content, *ascent + descent);
    }

    std::optional<double> offered_cross = axis.cross(proposal);
    double cross = expands_cross && offered_cross ? *offered_cross : cross_content;
    return axis.size(main, cross);
}

void StackLayout::place(LayoutHost& host, const std::vector<NodeId>& direct, const Rect& bounds)
{
    std::vector<NodeId> children = flatten_children(host, direct);
    if (children.empty())
        return;
    AxisView axis { m_config.axis == StackAxis::Horizontal };
    std::vector<Size> sizes = stack_child_sizes(
        m_config.axis, host, children, m_config.spacing, SizeProposal { bounds.width, bounds.height });

    double avail = axis.horizontal ? bounds.width : bounds.height;
    double content = gaps_for(children.size(), m_config.spacing);
    for (Size s : sizes)
        content += axis.main(s);
    if (avail > 0.5 && content > avail + 0.5)
        host.report_overflow(content);

    double cross_space = axis.horizontal ? bounds.height : bounds.width;
    CrossAlignment alignment = m_config.cross_alignment;
    if (!axis.horizontal && alignment == CrossAlignment::Baseline)
        alignment = CrossAlignment::Centre;
    std::vector<std::optional<double>> baselines;
    double max_baseline = -DBL_MAX;
    if (alignment == CrossAlignment::Baseline) {
        baselines.resize(children.size());
        for (size_t i = 0; i < children.size(); ++i) {
            baselines[i] = host.child_baseline(children[i], sizes[i].width, sizes[i].height);
            if (baselines[i])
                max_baseline = max_length(max_baseline, *baselines[i]);
        }
    }

    double pos = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        double child_cross = axis.cross(sizes[i]);
        double centre = free_space((cross_space - child_cross) * 0.5);
        double offset = 0;
        switch (alignment) {
        case CrossAlignment::Start:
            break;
        case CrossAlignment::Centre:
            offset = centre;
            break;
        case CrossAlignment::End:
            offset = free_space(cross_space - child_cross);
            break;
        case CrossAlignment::Baseline:
            offset = baselines[i] ? max_baseline - *baselines[i] : centre;
            break;
        }
        Size s = sizes[i];
        Rect rect = axis.horizontal ? Rect { pos, offset, s.width, s.height }
                                    : Rect { offset, pos, s.width, s.height };
        host.place_child(children[i], rect);
        pos += axis.main(s) + m_config.spacing;
    }
}

std::optional<double> StackLayout::baseline(
    LayoutHost& host, const std::vector<NodeId>& direct, double width, double height)
{
    std::vector<NodeId> children = flatten_children(host, direct);
    if (children.empty())
        return std::nullopt;
    std::vector<Size> sizes
        = stack_child_sizes(m_config.axis, host, children, m_config.spacing, SizeProposal { width, height });
    if (m_config.axis == StackAxis::Horizontal) {
        if (m_config.cross_alignment == CrossAlignment::Baseline) {
            std::optional<double> best;
            for (size_t i = 0; i < children.size(); ++i) {
                if (auto b = host.child_baseline(children[i], sizes[i].width, sizes[i].height))
                    best = best ? max_length(*best, *b) : *b;
            }
            return best;
        }
        for (size_t i = 0; i < children.size(); ++i) {
            auto b = host.child_baseline(children[i], sizes[i].width, sizes[i].height);
            if (!b)
                continue;
            double offset = 0;
            if (m_config.cross_alignment == CrossAlignment::Centre)
                offset = free_space((height - sizes[i].height) * 0.5);
            else if (m_config.cross_alignment == CrossAlignment::End)
                offset = free_space(height - sizes[i].height);
            return *b + offset;
        }
        return std::nullopt;
    }
    double offset = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        if (auto b = host.child_baseline(children[i], sizes[i].width, sizes[i].height))
            return offset + *b;
        offset += sizes[i].height + m_config.spacing;
    }
    return std::nullopt;
}

Size LayersLayout::measure(LayoutHost& host, const std::vector<NodeId>& direct, const SizeProposal& proposal)
{
    std::vector<NodeId> children = flatten_children(host, direct);
    if (m_config.first_child_sizes)
        return children.empty() ? Size {} : host.measure_child(children.front(), proposal);
    Size largest;
    for (NodeId child : children) {
        Size s = host.measure_child(child, proposal);
        largest = { max_length(largest.width, s.width), max_length(largest.height, s.height) };
    }
    return largest;
}

void LayersLayout::place(LayoutHost& host, const std::vector<NodeId>& direct, const Rect& bounds)
{
    std::vector<NodeId> children = flatten_children(host, direct);
    double hf = horizontal_factor(m_config.alignment);
    double vf = vertical_factor(m_config.alignment);
    for (NodeId child : children) {
        Size s = host.measure_child(child, SizeProposal { bounds.width, bounds.height });
        host.place_child(
            child, { (bounds.width - s.width) * hf, (bounds.height - s.height) * vf, s.width, s.height });
    }
}

}
