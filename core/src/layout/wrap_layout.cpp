#include <zub/core/layout/wrap_layout.hpp>

#include <algorithm>
#include <cmath>

#include <zub/core/tree/piece_ops.hpp>

namespace zub::core {

namespace {

    double line_height(const std::vector<Size>& sizes, size_t first, size_t end)
    {
        double h = 0;
        for (size_t i = first; i < end; ++i)
            h = max_length(h, sizes[i].height);
        return h;
    }

    WrapLines even_columns(
        LayoutHost& host, const std::vector<NodeId>& children, double spacing, std::optional<double> width)
    {
        size_t n = children.size();
        WrapLines out { std::vector<Size>(n), {} };
        double max_w = 0;
        bool any_expands = false;
        for (size_t i = 0; i < n; ++i) {
            max_w = max_length(max_w, host.measure_child(children[i], {}).width);
            any_expands = any_expands || host.child_traits(children[i]).expand_width;
        }
        uint64_t columns = n;
        double column_width = max_w;
        if (width) {
            if (max_w > 0)
                columns = std::max<uint64_t>(
                    count_from_length(std::floor((spacing + *width) / (max_w + spacing))), 1);
            double u = max_w;
            if (any_expands)
                u = max_length(
                    (*width - spacing * static_cast<double>(columns - 1)) / static_cast<double>(columns),
                    max_w);
            column_width = min_length(u, *width);
        }
        for (size_t i = 0; i < n; ++i)
            out.sizes[i]
                = { column_width, host.measure_child(children[i], { column_width, std::nullopt }).height };
        // columns is at least 1 whenever there are children, so the walk always advances.
        for (size_t first = 0; first < n;) {
            size_t end = static_cast<size_t>(std::min<uint64_t>(n, first + columns));
            out.lines.push_back({ first, end, line_height(out.sizes, first, end) });
            first = end;
        }
        return out;
    }

    WrapLines wrapped(
        LayoutHost& host, const std::vector<NodeId>& children, double spacing, std::optional<double> width)
    {
        size_t n = children.size();
        WrapLines out { std::vector<Size>(n), {} };
        for (size_t i = 0; i < n; ++i)
            out.sizes[i] = host.measure_child(children[i], {});
        if (n == 0)
            return out;
        if (!width) {
            out.lines.push_back({ 0, n, line_height(out.sizes, 0, n) });
            return out;
        }
        double limit = *width + 0.5;
        size_t start = 0;
        double x = 0;
        double h = 0;
        for (size_t j = 0; j < n; ++j) {
            Size s = out.sizes[j];
            if (j == start) {
                x = s.width;
                h = max_length(h, s.height);
                continue;
            }
            x = x + spacing + s.width;
            if (x > limit) {
                out.lines.push_back({ start, j, h });
                start = j;
                x = s.width;
                h = s.height;
            } else {
                h = max_length(h, s.height);
            }
        }
        out.lines.push_back({ start, n, h });

        std::vector<double> weights = child_weights(host, children);
        for (WrapLine& line : out.lines) {
            std::vector<double> grow(line.end - line.first, 0.0);
            double total = 0;
            double used = static_cast<double>(line.end - line.first - 1) * spacing;
            for (size_t i = line.first; i < line.end; ++i) {
                grow[i - line.first] = weights[i];
                total += grow[i - line.first];
                used += out.sizes[i].width;
            }
            if (!(total > 0))
                continue;
            double extra = free_space(*width - used);
            if (!(extra > 0))
                continue;
            for (size_t i = line.first; i < line.end; ++i) {
                double g = grow[i - line.first];
                if (!(g > 0))
                    continue;
                double grown = g * extra / total + out.sizes[i].width;
                out.sizes[i] = { grown, host.measure_child(children[i], { grown, std::nullopt }).height };
            }
            line.height = line_height(out.sizes, line.first, line.end);
        }
        return out;
    }

    double line_factor(uint8_t alignment)
    {
        switch (alignment) {
        case 0:
            return 0.0;
        case 2:
            return 1.0;
        case 1:
        case 3:
            return 0.5;
        default:
            return 0.0;
        }
    }

}

WrapLines wrap_lines(WrapMode mode, LayoutHost& host, const std::vector<NodeId>& children, double spacing,
    std::optional<double> width)
{
    return mode == WrapMode::EvenColumns ? even_columns(host, children, spacing, width)
                                         : wrapped(host, children, spacing, width);
}

Size WrapLayout::measure(LayoutHost& host, const std::vector<NodeId>& direct, const SizeProposal& proposal)
{
    std::vector<NodeId> children = flatten_children(host, direct);
    if (children.empty())
        return {};
    WrapLines result = wrap_lines(m_config.mode, host, children, m_config.spacing, proposal.width);
    double height = static_cast<double>(result.lines.size() - 1) * m_config.line_spacing;
    for (const WrapLine& line : result.lines)
        height += line.height;
    if (proposal.width)
        return { *proposal.width, height };
    double width = static_cast<double>(children.size() - 1) * m_config.spacing;
    for (Size s : result.sizes)
        width += s.width;
    return { width, height };
}

void WrapLayout::place(LayoutHost& host, const std::vector<NodeId>& direct, const Rect& bounds)
{
    std::vector<NodeId> children = flatten_children(host, direct);
    if (children.empty())
        return;
    WrapLines result = wrap_lines(m_config.mode, host, children, m_config.spacing, bounds.width);
    double factor = line_factor(m_config.line_alignment);
    double y = 0;
    for (const WrapLine& line : result.lines) {
        double x = 0;
        for (size_t i = line.first; i < line.end; ++i) {
            Size s = result.sizes[i];
            host.place_child(
                children[i], { x, y + free_space((line.height - s.height) * factor), s.width, s.height });
            x += s.width + m_config.spacing;
        }
        y += line.height + m_config.line_spacing;
    }
}

}
