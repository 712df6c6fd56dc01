#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <zub/core/modifier_layouts.hpp>
#include <zub/core/node_layouts.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/spec/node_props.hpp>

// The scroll container: one content piece inside a viewport that scrolls along one axis. The
// container takes all the room its parent offers on both axes and is a layout boundary, so
// changes inside the content never re-measure what lies outside it.
namespace zub::pieces {

using zub::core::Insets;
using zub::core::ScrollAxis;
using zub::spec::ScrollSnap;
using zub::spec::ZoomRange;

class Scroll final : public Piece {
public:
    explicit Scroll(BoxedPiece content)
        : m_content(std::move(content))
    {
    }
    Scroll&& axis(ScrollAxis axis) &&
    {
        m_axis = axis;
        return std::move(*this);
    }
    Scroll&& horizontal() && { return std::move(*this).axis(ScrollAxis::Horizontal); }
    // Scrolls without showing scroll bars.
    Scroll&& hide_indicators(bool hide = true) &&
    {
        m_hide_indicators = hide;
        return std::move(*this);
    }
    // Room between the viewport's edges and the content, in points.
    Scroll&& insets(Insets insets) &&
    {
        m_insets = insets;
        return std::move(*this);
    }
    Scroll&& snap(ScrollSnap snap) &&
    {
        m_snap = snap;
        return std::move(*this);
    }
    Scroll&& zoom_range(double min, double max) &&
    {
        m_zoom_range = ZoomRange { min, max };
        return std::move(*this);
    }
    // 0 turns bouncing at the ends off.
    Scroll&& bounce(uint8_t bounce) &&
    {
        m_bounce = bounce;
        return std::move(*this);
    }
    Scroll&& scroll_option(uint8_t option) &&
    {
        m_option = option;
        return std::move(*this);
    }
    Scroll&& dismiss_focus_on_drag(bool dismiss = true) &&
    {
        m_dismiss_focus_on_drag = dismiss;
        return std::move(*this);
    }

    // The "zub.scroll" node; the content's top node is its only child.
    NodeId build(NodeId parent) override;

private:
    BoxedPiece m_content;
    std::optional<ZoomRange> m_zoom_range;
    ScrollSnap m_snap;
    Insets m_insets;
    ScrollAxis m_axis { ScrollAxis::Vertical };
    bool m_hide_indicators { false };
    uint8_t m_option { 0 };
    uint8_t m_bounce { 2 };
    bool m_dismiss_focus_on_drag { false };
};

// A vertical scroll container around the content, with scroll bars shown while it overflows.
template <class P> Scroll scroll(P&& content) { return Scroll(boxed(std::forward<P>(content))); }

}
