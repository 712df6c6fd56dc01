#pragma once

#include <zub/core/layout/layout.hpp>

namespace zub::core {

struct LanesArrangement {
    std::vector<Rect> frames;
    double width { 0 };
    double height { 0 };
};

// A masonry layout: equal vertical lanes whose count follows the width; each child goes into the
// currently shortest lane (balanced) or into the lanes in turn.
class LanesLayout final : public Layout {
public:
    struct Config {
        // Narrowest lane; when not greater than 0 the lane count is simply max_lanes.
        double min_lane_width { 0 };
        // Most lanes; 0 counts as 1.
        uint64_t max_lanes { 1 };
        double lane_spacing { 0 };
        double item_spacing { 0 };
        bool balanced { true };
    };

    explicit LanesLayout(Config config)
        : m_config(config)
    {
    }

    Size measure(
        LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal) override;
    void place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds) override;

private:
    Config m_config;
};

// Frames of (already flattened, at least one) children for a width, or for no width limit.
LanesArrangement lanes_arrange(const LanesLayout::Config& config, LayoutHost& host,
    const std::vector<NodeId>& children, std::optional<double> width);

}
