#pragma once

#include <zub/core/layout/layout.hpp>

namespace zub::core {

enum class CrossAlignment : uint8_t {
    Start = 0,
    Centre = 1,
    End = 2,
    Baseline = 3,
};

enum class StackAxis : uint8_t {
    Vertical = 0,
    Horizontal = 1,
};

// Lines children up along one axis with fixed spacing: fixed children first, compressed in order when
// they do not fit, then the space they leave shared by weight among spacers and expanding children;
// children are aligned across the axis (baseline alignment only in rows).
class StackLayout final : public Layout {
public:
    struct Config {
        double spacing { 0 };
        CrossAlignment cross_alignment { CrossAlignment::Start };
        StackAxis axis { StackAxis::Vertical };
    };

    explicit StackLayout(Config config)
        : m_config(config)
    {
    }
    const Config& config() const { return m_config; }

    Size measure(
        LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal) override;
    void place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds) override;
    std::optional<double> baseline(
        LayoutHost& host, const std::vector<NodeId>& children, double width, double height) override;

private:
    Config m_config;
};

// The size of each (already flattened) child of a stack for the proposal, in child order.
std::vector<Size> stack_child_sizes(StackAxis axis, LayoutHost& host, const std::vector<NodeId>& children,
    double spacing, SizeProposal proposal);

// Children drawn on top of each other, each at its own size, aligned by an alignment index.
class LayersLayout final : public Layout {
public:
    struct Config {
        // The stack takes its first child's size instead of the largest.
        bool first_child_sizes { false };
        uint8_t alignment { 0 };
    };

    explicit LayersLayout(Config config)
        : m_config(config)
    {
    }

    Size measure(
        LayoutHost& host, const std::vector<NodeId>& children, const SizeProposal& proposal) override;
    void place(LayoutHost& host, const std::vector<NodeId>& children, const Rect& bounds) override;

private:
    Config m_config;
};

}
