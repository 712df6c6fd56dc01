#pragma once

#include <functional>

#include <zub/core/layout/layout.hpp>
#include <zub/core/tree/node_id.hpp>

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

// Builds drawn sheet chrome under the parent: a full-size frame holding a scrim that dims
// everything behind it and a centred panel (the window-background surface, corner radius 12,
// clipped). The content is built once into the panel. Answers the frame.
NodeId build_sheet_chrome(NodeId parent, const std::function<void(NodeId panel)>& content, bool large);

}
