#include <zub/core/layout/lanes_layout.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zub::core {

LanesArrangement lanes_arrange(const LanesLayout::Config& config, LayoutHost& host,
    const std::vector<NodeId>& children, std::optional<double> width)
{
    size_t n = children.size();
    LanesArrangement out;
    if (n == 0)
        return out;
    uint64_t lanes = std::max<uint64_t>(config.max_lanes, 1);
    uint64_t used = 0;
    double lane_width = 0;
    if (width) {
        if (config.min_lane_width > 0) {
            uint64_t fit = count_from_length(
                std::floor((*width + config.lane_spacing) / (config.min_lane_width + config.lane_spacing)));
            lanes = fit == 0 ? 1 : std::min(lanes, fit);
        }
        used = std::min<uint64_t>(lanes, n);
        lane_width = free_space(
            (*width - config.lane_spacing * static_cast<double>(used - 1)) / static_cast<double>(used));
    } else {
        used = std::min<uint64_t>(lanes, n);
        lane_width = config.min_lane_width;
    }

    std::vector<double> heights(static_cast<size_t>(used), 0.0);
    out.frames.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        size_t k = 0;
        if (!config.balanced) {
            k = static_cast<size_t>(i % used);
        } else if (used > 1) {
            double best = std::numeric_limits<double>::infinity();
            for (size_t lane = 0; lane < heights.size(); ++lane) {
                // A later lane wins only when it is lower by more than 0.5, so near-ties go to the
                // earlier lane and tiles do not hop between lanes of almost equal height.
                if (best - 0.5 > heights[lane]) {
                    best = heights[lane];
                    k = lane;
                }
            }
        }
        double h = host.measure_child(children[i], { lane_width, std::nullopt }).height;
        double y = heights[k] > 0 ? heights[k] + config.item_spacing : 0.0;
        out.frames.push_back(
            { static_cast<double>(k) * (lane_width + config.lane_spacing), y, lane_width, h });
        heights[k] = y + h;
    }
    out.width = width
        ? *width
        : static_cast<double>(used) * lane_width + static_cast<double>(used - 1) * config.lane_spacing;
    for (double h : heights)
        out.height = max_length(out.height, h);
    return out;
}

Size LanesLayout::measure(LayoutHost& host, const std::vector<NodeId>& direct, const SizeProposal& proposal)
{
    std::vector<NodeId> children = flatten_children(host, direct);
    if (children.empty())
        return { proposal.width.value_or(0.0), 0.0 };
    LanesArrangement arrangement = lanes_arrange(m_config, host, children, proposal.width);
    return { arrangement.width, arrangement.height };
}

void LanesLayout::place(LayoutHost& host, const std::vector<NodeId>& direct, const Rect& bounds)
{
    std::vector<NodeId> children = flatten_children(host, direct);
    if (children.empty())
        return;
    LanesArrangement arrangement = lanes_arrange(m_config, host, children, bounds.width);
    for (size_t i = 0; i < children.size(); ++i)
        host.place_child(children[i], arrangement.frames[i]);
}

}
