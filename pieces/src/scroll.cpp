#include <algorithm>
#include <cmath>
#include <memory>
#include <variant>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/delays.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/props.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/scroll.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

using zub::core::NativeTree;

namespace {
    zub::core::Support support_for(zub::core::Cap cap)
    {
        return zub::core::with_tree([cap](NativeTree& tree) { return tree.native_support(cap); });
    }

    bool differs(double a, double b) { return !(a == b); }
    bool differs(const ScrollOffset& a, const ScrollOffset& b)
    {
        return differs(a.x, b.x) || differs(a.y, b.y);
    }
    bool differs(ScrollPhase a, ScrollPhase b) { return a != b; }
    bool differs(bool a, bool b) { return a != b; }

    // Writes through the binding only when the value it holds differs (a NaN always does), so a
    // report that changes nothing wakes nobody.
    template <class T> void write_if_changed(const Binding<T>& binding, const T& value)
    {
        T current = zub::reactive::untrack([&] { return binding.get(); });
        if (differs(current, value))
            binding.set(value);
    }

    struct OffsetHandler {
        std::optional<Binding<ScrollOffset>> offset;
        std::shared_ptr<ScrollPhaseHandler> phase;
        bool track_phase { false };
        bool phase_is_native { false };
        uint64_t pending_end { 0 };
    };

    // Ends an emulated phase once the offsets have been still for a while.
    struct PhaseEnd {
        std::weak_ptr<OffsetHandler> handler;
        zub::reactive::ScopeKey owner;
        zub::core::DelayFuture delay { SCROLL_PHASE_END_MS };

        bool poll(const zub::Waker& waker)
        {
            if (!delay.poll(waker))
                return false;
            std::shared_ptr<OffsetHandler> h = handler.lock();
            if (!h || !zub::reactive::Scope::is_alive(owner))
                return true;
            h->pending_end = 0;
            zub::reactive::with_scope(owner, [&] { (*h->phase)(ScrollPhase::Idle); });
            return true;
        }
    };

    void on_offset(OffsetHandler& h, const std::shared_ptr<OffsetHandler>& shared, ScrollOffset at)
    {
        if (h.offset)
            write_if_changed(*h.offset, at);
        if (!h.track_phase || h.phase_is_native)
            return;
        (*h.phase)(ScrollPhase::Dragging);
        if (h.pending_end != 0)
            zub::core::cancel_task(std::exchange(h.pending_end, 0));
        h.pending_end = zub::core::spawn_task(PhaseEnd { shared, zub::reactive::current_scope() });
    }

    void install_offset_handler(NodeId node, std::shared_ptr<OffsetHandler> handler)
    {
        // The node's handler holds the record; the pending phase end only looks at it.
        on_native_event(node, [handler](const zub::core::NativeEvent& event) {
            if (event.kind == zub::core::EventKind::ScrollOffset) {
                if (const auto* at = event.as<zub::core::payload::Point>())
                    on_offset(*handler, handler, ScrollOffset { at->x, at->y });
            } else if (event.kind == zub::core::EventKind::ScrollState && handler->phase_is_native) {
                if (const auto* phase = event.as<zub::core::payload::Byte>(); phase && phase->value <= 2)
                    (*handler->phase)(static_cast<ScrollPhase>(phase->value));
            }
        });
    }

    // Requests after the first run post one scroll each, even when the target repeats, and are
    // consumed: the binding is given an empty request back, so the same target asked for again is
    // a change again.
    void install_scroll_request(NodeId node, Binding<std::optional<ScrollTarget>> request)
    {
        zub::reactive::Effect::create_in_phase(
            [node, request = std::move(request), first = true]() mutable {
                std::optional<ScrollTarget> target = request.get();
                if (std::exchange(first, false) || !target)
                    return;
                zub::reactive::untrack([&] {
                    zub::reactive::post_to_main([node, to = std::move(*target)] {
                        // The window may have gone meanwhile; then there is nothing to scroll.
                        zub::core::try_with_tree(
                            [&](NativeTree& tree) { return tree.scroll_to(node, to, true); });
                    });
                    if (request.set)
                        request.set(std::nullopt);
                });
            },
            1);
    }

    double clamp_zoom(double scale, const std::optional<ZoomRange>& range)
    {
        if (!range)
            return scale;
        if (!(range->min <= range->max))
            zub::panic("min > max, or either was NaN. min = {}, max = {}", range->min, range->max);
        return std::clamp(scale, range->min, range->max);
    }

    void install_zoom(NodeId node, Binding<double> zoom, std::optional<ZoomRange> range)
    {
        // The scale the view reported last: the binding effect must not send it back.
        auto echo = std::make_shared<std::optional<double>>();
        on_native_event(node, [echo, zoom](const zub::core::NativeEvent& event) {
            if (event.kind != zub::core::EventKind::ScrollZoom)
                return;
            if (const auto* scale = event.as<zub::core::payload::Real>()) {
                *echo = scale->value;
                write_if_changed(zoom, scale->value);
            }
        });
        zub::reactive::Effect::create_in_phase(
            [node, zoom = std::move(zoom), range, echo, first = true]() mutable {
                double scale = zoom.get();
                if (std::exchange(first, false))
                    return;
                zub::reactive::untrack([&] {
                    std::optional<double> reported = std::exchange(*echo, std::nullopt);
                    if (reported && std::fabs(*reported - scale) <= 1e-9)
                        return;
                    double sent = clamp_zoom(scale, range);
                    // A scale that is not a number cannot be shown; the view keeps the one it has.
                    if (std::isnan(sent))
                        return;
                    zub::core::with_tree_update_node(node, ScrollZoomUpdate { sent, 1 });
                });
            },
            1);
    }
}

void ScrollPhaseHandler::operator()(ScrollPhase phase)
{
    // Stored first: a phase that arrives while the focus is dropped or the bindings are written
    // (the pump may deliver more scroll events) finds it and stops as a repeat.
    if (std::exchange(m_state, phase) == phase)
        return;
    if (phase == ScrollPhase::Dragging && m_dismiss_focus) {
        if (std::optional<NodeId> focused = zub::core::focused_node())
            zub::core::with_tree([&](NativeTree& tree) { tree.focus(*focused, false); });
    }
    if (m_phase_binding)
        write_if_changed(*m_phase_binding, phase);
    if (m_scrolling)
        write_if_changed(*m_scrolling, phase != ScrollPhase::Idle);
}

NodeId Scroll::build(NodeId parent)
{
    if (!m_content)
        panic_built_twice("Scroll");
    BoxedPiece content = std::move(m_content);

    zub::core::Support phases = support_for(zub::core::Cap::ScrollPhases);
    bool drop_focus_here = m_dismiss_focus_on_drag
        && support_for(zub::core::Cap::ScrollKeyboardDismiss) == zub::core::Support::Emulated;
    bool track_phase = m_phase || m_scrolling || drop_focus_here;
    bool phase_is_native = phases == zub::core::Support::Native;
    bool report_offsets = m_offset || (track_phase && !phase_is_native);

    zub::spec::ScrollProps scroll_props;
    scroll_props.zoom_range = m_zoom_range;
    scroll_props.snap = m_snap;
    scroll_props.axis = static_cast<uint8_t>(m_axis);
    scroll_props.hide_indicators = m_hide_indicators;
    scroll_props.option = m_option;
    scroll_props.report_offsets = report_offsets;
    scroll_props.report_phase = track_phase;
    scroll_props.bounce = m_bounce;
    scroll_props.dismiss_focus_on_drag = m_dismiss_focus_on_drag;
    zub::core::PropsValue props = zub::core::PropsValue::make(scroll_props);

    zub::core::NewNode node;
    node.kind = "zub.scroll";
    node.props = &props;
    node.layout = std::make_shared<zub::core::ScrollLayout>(m_insets, m_axis);
    node.traits.expand_width = true;
    node.traits.expand_height = true;
    node.create_native = true;
    node.layout_boundary = true;
    NodeId scroll_node = zub::core::append_new_node(parent, std::move(node));
    build_piece(std::move(content), scroll_node);

    if (m_scroll_request)
        install_scroll_request(scroll_node, std::move(*m_scroll_request));
    if (m_offset || track_phase) {
        auto setter = std::make_shared<ScrollPhaseHandler>(
            std::move(m_phase), std::move(m_scrolling), drop_focus_here);
        auto handler = std::make_shared<OffsetHandler>();
        handler->offset = std::move(m_offset);
        handler->phase = std::move(setter);
        handler->track_phase = track_phase;
        handler->phase_is_native = phase_is_native;
        install_offset_handler(scroll_node, std::move(handler));
    }
    if (m_zoom)
        install_zoom(scroll_node, std::move(*m_zoom), m_zoom_range);
    return scroll_node;
}

}
