#pragma once

#include <memory>

#include <zub/core/layout/layout_protocol.hpp>

namespace zub::pieces::detail {

// Pushes the first child in from the leading edge by amount × factor, read at every pass. The
// child is measured narrower by the inset and the node is the child's width plus the inset.
class LeadingInsetLayout final : public zub::core::Layout {
public:
    LeadingInsetLayout(std::shared_ptr<double> amount, double factor)
        : m_amount(std::move(amount))
        , m_factor(factor)
    {
    }
    zub::core::Size measure(zub::core::LayoutHost& host, const std::vector<zub::core::NodeId>& children,
        const zub::core::SizeProposal& proposal) override;
    void place(zub::core::LayoutHost& host, const std::vector<zub::core::NodeId>& children,
        const zub::core::Rect& bounds) override;

private:
    double inset() const { return *m_amount * m_factor; }
    std::shared_ptr<double> m_amount;
    double m_factor;
};

}
