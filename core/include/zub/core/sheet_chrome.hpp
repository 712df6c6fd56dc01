#pragma once

#include <zub/core/layout.hpp>

// Layouts of the drawn sheet chrome: a full-size frame holding a dimming scrim and a centred panel.
namespace zub::core {

// Every child covers the whole node; the node takes the space offered (0 on an unspecified axis).
class FullBoundsLayout final : public Layout {
public:
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;
};

// The chrome's frame: the first child (the scrim) covers everything, the second (the panel) is
// centred at a size between the smallest and the largest sheet, cut to the window.
class SheetLayout final : public Layout {
public:
    explicit SheetLayout(bool large)
        : m_large(large)
    {
    }
    Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal&) override;
    void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override;

    // The panel's rectangle inside bounds of that size.
    Rect panel_rect(double width, double height);

private:
    bool m_large;
};

}
