#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/value_source.hpp>

// The split view: two panes side by side (or one above the other) with a divider the user drags.
// The divider's position is a fraction of the split's extent, bound two ways: the application can
// move the divider through it and learns where the user dragged it.
namespace zub::pieces {

// Where the portable split stands; shared by its layout, its bindings and its divider's drag.
struct PortableSplitState {
    double fraction { 0.5 }; // clamped to [0, 1]
    double min_pane { 0.0 };
    double extent { 0.0 }; // along the split axis, as the last layout pass found it
    bool dragged { false };
    uint8_t vertical { 0 }; // non-zero: the panes are stacked
    // The fraction the divider's current drag started from.
    double drag_start { 0.5 };
};

// The portable split's arrangement: the first pane, a 9-point divider and the second pane along
// the split axis, each across the whole cross extent.
class PortableSplitLayout final : public zub::core::Layout {
public:
    explicit PortableSplitLayout(std::shared_ptr<PortableSplitState> state)
        : m_state(std::move(state))
    {
    }
    zub::core::Size measure(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
        const zub::core::SizeProposal& proposal) override;
    void place(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
        const zub::core::Rect& bounds) override;

private:
    std::shared_ptr<PortableSplitState> m_state;
};

// The width of the portable split's divider.
inline constexpr double SPLIT_DIVIDER_WIDTH = 9.0;
// The element id of the portable split's divider.
inline constexpr std::string_view SPLIT_DIVIDER_ID = "zub_split_divider";

// The lengths the portable layout gives along the split axis of `extent`: the first pane, then the
// second (the divider takes 9 between them).
std::pair<double, double> portable_pane_lengths(double fraction, double extent, double min_pane);

// The native "zub.split" node's layout: as large as proposed (480 × 640 standing in for an unset
// proposal), its panes placed at the sizes the backend reported for them.
class NativeSplitLayout final : public zub::core::Layout {
public:
    explicit NativeSplitLayout(std::shared_ptr<zub::core::SplitLayoutState> state)
        : m_state(std::move(state))
        , m_arrange(m_state)
    {
    }
    zub::core::Size measure(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
        const zub::core::SizeProposal& proposal) override;
    void place(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
        const zub::core::Rect& bounds) override;

private:
    std::shared_ptr<zub::core::SplitLayoutState> m_state;
    zub::core::SplitLayout m_arrange;
};

class Split final : public Piece {
public:
    Split(BoxedPiece first, BoxedPiece second)
        : m_first(std::move(first))
        , m_second(std::move(second))
    {
    }
    // 0 side by side (the first pane leading), any other value stacked (the first pane on top).
    Split&& orientation(ValueSource<uint8_t> orientation) &&
    {
        m_orientation = std::move(orientation);
        return std::move(*this);
    }
    // The divider's fraction; without one the split keeps its own, starting at 0.5.
    Split&& position(Binding<double> position) &&
    {
        m_position = std::move(position);
        return std::move(*this);
    }
    // The least extent a pane is given, in points.
    Split&& min_pane(double points) &&
    {
        m_min_pane = points;
        return std::move(*this);
    }

    // The "zub.split" node when the backend has split views of its own, else the portable
    // split's layout node.
    NodeId build(NodeId parent) override;

private:
    NodeId build_native(NodeId parent, uint8_t orientation, double fraction, Binding<double> position);
    NodeId build_portable(NodeId parent, uint8_t orientation, double fraction, Binding<double> position);

    BoxedPiece m_first;
    BoxedPiece m_second;
    ValueSource<uint8_t> m_orientation { uint8_t(0) };
    std::optional<Binding<double>> m_position;
    double m_min_pane { 80.0 };
    bool m_built { false };
};

template <class A, class B> Split split(A&& first, B&& second)
{
    return Split(boxed(std::forward<A>(first)), boxed(std::forward<B>(second)));
}

// One pane of a native split: a "zub.split_pane" node under the split that relays itself out when
// the backend reports a new size for it.
NodeId build_split_pane(NodeId split, uint8_t index, std::shared_ptr<zub::core::SplitLayoutState> sizes);

}
