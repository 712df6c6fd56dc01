#pragma once

#include <memory>
#include <optional>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/pieces/decorators.hpp>

// The small layouts of the sizing decorators. Each reads its values from a cell it shares with
// the decorator's binding, which writes the cell and then invalidates the node's layout.
namespace zub::pieces::detail {

using zub::core::LayoutHost;
using zub::core::Rect;
using zub::core::Size;
using zub::core::SizeProposal;

class PaddingLayout final : public zub::core::Layout {
public:
    explicit PaddingLayout(std::shared_ptr<EdgeInsets> insets)
        : m_insets(std::move(insets))
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;

private:
    std::shared_ptr<EdgeInsets> m_insets;
};

class MinWidthLayout final : public zub::core::Layout {
public:
    explicit MinWidthLayout(std::shared_ptr<double> minimum)
        : m_min(std::move(minimum))
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;

private:
    std::shared_ptr<double> m_min;
};

class ExpandLayout final : public zub::core::Layout {
public:
    ExpandLayout(bool horizontal, bool vertical)
        : m_horizontal(horizontal)
        , m_vertical(vertical)
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;

private:
    bool m_horizontal;
    bool m_vertical;
};

struct FrameValues {
    std::optional<double> width;
    std::optional<double> height;
    friend bool operator==(const FrameValues&, const FrameValues&) = default;
};

class FrameLayout final : public zub::core::Layout {
public:
    explicit FrameLayout(std::shared_ptr<FrameValues> values)
        : m_values(std::move(values))
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
    std::optional<double> baseline(LayoutHost&, const std::vector<NodeId>&, double, double) override;

private:
    std::shared_ptr<FrameValues> m_values;
};

}
