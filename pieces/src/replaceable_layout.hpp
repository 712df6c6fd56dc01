#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <zub/core/layout/layout_protocol.hpp>

namespace zub::pieces::detail {

// The layout object of a modifier node whose value can change after the build: it lays out with
// the layout it holds, and the modifier's binding replaces that layout whole (a new one with the
// new value) and invalidates the node's layout.
class ReplaceableLayout final : public zub::core::Layout {
public:
    explicit ReplaceableLayout(zub::core::LayoutRef current)
        : m_current(std::move(current))
    {
    }
    void replace(zub::core::LayoutRef next) { m_current = std::move(next); }

    zub::core::Size measure(zub::core::LayoutHost& host, const std::vector<zub::core::NodeId>& children,
        const zub::core::SizeProposal& proposal) override
    {
        return m_current->measure(host, children, proposal);
    }
    void place(zub::core::LayoutHost& host, const std::vector<zub::core::NodeId>& children,
        const zub::core::Rect& bounds) override
    {
        m_current->place(host, children, bounds);
    }
    std::optional<double> baseline(zub::core::LayoutHost& host,
        const std::vector<zub::core::NodeId>& children, double width, double height) override
    {
        return m_current->baseline(host, children, width, height);
    }

private:
    zub::core::LayoutRef m_current;
};

}
