#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <zub/core/layout/modifier_layouts.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/tree/scroll_target.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/spec/node_props.hpp>

// The scroll container: one content piece inside a viewport that scrolls along one axis. The
// container takes all the room its parent offers on both axes and is a layout boundary, so
// changes inside the content never re-measure what lies outside it.
namespace zub::pieces {

using zub::core::Insets;
using zub::core::ScrollAxis;
using zub::core::ScrollTarget;
using zub::spec::ScrollSnap;
using zub::spec::ZoomRange;

// Idle at rest, Dragging while the user moves the content, Coasting while it moves on after a
// fling.
enum class ScrollPhase : uint8_t { Idle = 0, Dragging = 1, Coasting = 2 };

// How far the content is scrolled past the viewport's top-left corner, in points.
struct ScrollOffset {
    double x { 0.0 };
    double y { 0.0 };
    friend bool operator==(const ScrollOffset&, const ScrollOffset&) = default;
};

// The zoom scale sent to a scroll view (the flag byte is always 1).
struct ScrollZoomUpdate {
    double scale { 1.0 };
    uint8_t flag { 1 };
};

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
    // Moves the view whenever the request changes after the build (the request the build finds
    // does not scroll), on a later turn of the main loop, and writes an empty request back; an
    // empty request does nothing.
    Scroll&& scroll_request(Binding<std::optional<ScrollTarget>> request) &&
    {
        m_scroll_request = std::move(request);
        return std::move(*this);
    }
    // Receives the offset the view reports.
    Scroll&& offset(Binding<ScrollOffset> offset) &&
    {
        m_offset = std::move(offset);
        return std::move(*this);
    }
    // Receives the scroll phase; where the view cannot report phases they follow its offsets
    // (Dragging while they change, Idle a short while after the last change).
    Scroll&& phase(Binding<ScrollPhase> phase) &&
    {
        m_phase = std::move(phase);
        return std::move(*this);
    }
    // Receives whether the user is scrolling: true from the start of a scroll until its phase is
    // Idle again.
    Scroll&& scrolling(Binding<bool> scrolling) &&
    {
        m_scrolling = std::move(scrolling);
        return std::move(*this);
    }
    // The zoom scale both ways: the view's reports are written here, and changes made here are
    // sent to the view (kept inside the zoom range when one is set; a NaN is not sent).
    Scroll&& zoom(Binding<double> zoom) &&
    {
        m_zoom = std::move(zoom);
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
    std::optional<Binding<std::optional<ScrollTarget>>> m_scroll_request;
    std::optional<Binding<ScrollOffset>> m_offset;
    std::optional<Binding<ScrollPhase>> m_phase;
    std::optional<Binding<bool>> m_scrolling;
    std::optional<Binding<double>> m_zoom;
};

// Turns the stream of phases a scroll view goes through (repeats included: where phases follow
// the offsets, every movement says Dragging) into changes. It remembers the last phase, starting
// at Idle, and ignores repeats; on a change to Dragging it takes the keyboard focus away from
// whatever holds it when asked to; then it writes the change through the bindings it has, each
// only when the value it holds differs.
class ScrollPhaseHandler {
public:
    ScrollPhaseHandler(
        std::optional<Binding<ScrollPhase>> phase, std::optional<Binding<bool>> scrolling, bool dismiss_focus)
        : m_phase_binding(std::move(phase))
        , m_scrolling(std::move(scrolling))
        , m_dismiss_focus(dismiss_focus)
    {
    }
    void operator()(ScrollPhase phase);
    ScrollPhase state() const { return m_state; }

private:
    ScrollPhase m_state { ScrollPhase::Idle };
    std::optional<Binding<ScrollPhase>> m_phase_binding;
    std::optional<Binding<bool>> m_scrolling;
    bool m_dismiss_focus;
};

// How long offsets must stay still before a phase that follows them returns to Idle.
inline constexpr uint32_t SCROLL_PHASE_END_MS = 150;

// A vertical scroll container around the content, with scroll bars shown while it overflows.
template <class P> Scroll scroll(P&& content) { return Scroll(boxed(std::forward<P>(content))); }

}
