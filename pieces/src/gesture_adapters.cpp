#include <cmath>
#include <numbers>

#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/gestures.hpp>

#include "decorator_piece.hpp"

namespace zub::pieces {

using detail::decorator;
using zub::core::EventKind;
using zub::core::GestureKind;
using zub::core::NativeEvent;
using zub::core::NativeTree;
namespace payload = zub::core::payload;

namespace {
    constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;

    GesturePhase gesture_phase(uint8_t byte) { return byte > 2 ? GesturePhase::Ended : GesturePhase(byte); }

    // Builds the inner piece, registers the gesture on its node and installs the adapter as the
    // node's handler: `adapt(node, event)` sees every event of the node and runs the closure for
    // its own kind.
    template <class Adapt> Wrapper gesture_decorator(GestureKind kind, Adapt adapt)
    {
        return decorator([kind, adapt = std::move(adapt)](BoxedPiece inner, NodeId parent) {
            NodeId node = build_piece(std::move(inner), parent);
            zub::core::with_tree([&](NativeTree& tree) { tree.enable_gesture(node, kind); });
            on_native_event(node, [node, adapt](const NativeEvent& event) { adapt(node, event); });
            return node;
        });
    }

    Wrapper point_decorator(GestureKind kind, EventKind event_kind, PointHandler handler)
    {
        return gesture_decorator(
            kind, [event_kind, handler = std::move(handler)](NodeId, const NativeEvent& event) {
                if (event.kind != event_kind)
                    return;
                if (const auto* at = event.as<payload::Point>())
                    handler(at->x, at->y);
            });
    }

    Wrapper drag_decorator(DragAxis axis, std::function<void(const DragValue&)> handler)
    {
        return decorator([axis, handler = std::move(handler)](BoxedPiece inner, NodeId parent) {
            NodeId node = build_piece(std::move(inner), parent);
            zub::core::with_tree([&](NativeTree& tree) {
                tree.enable_gesture(node, GestureKind::Drag);
                if (axis != DragAxis::Free)
                    tree.set_drag_axis(node, axis);
            });
            on_native_event(node, [node, handler](const NativeEvent& event) {
                if (event.kind != EventKind::Drag)
                    return;
                const auto* drag = event.as<payload::Drag>();
                if (!drag)
                    return;
                // Asked for every drag event, whether or not the closure looks at it.
                Vec2 velocity = zub::core::gesture_velocity(node, GestureKind::Drag);
                handler(DragValue {
                    { drag->x, drag->y }, { drag->dx, drag->dy }, velocity, gesture_phase(drag->phase) });
            });
            return node;
        });
    }

    Wrapper transform_decorator(GestureKind kind, EventKind event_kind, double factor,
        std::function<void(double, double, double, GesturePhase)> handler)
    {
        return gesture_decorator(
            kind, [event_kind, factor, handler = std::move(handler)](NodeId, const NativeEvent& event) {
                if (event.kind != event_kind)
                    return;
                if (const auto* t = event.as<payload::Transform>())
                    handler(t->amount * factor, t->x, t->y, gesture_phase(t->phase));
            });
    }

    // Builds the inner piece and gives its node key input, and the node carrying its widget too.
    NodeId build_for_keys(BoxedPiece inner, NodeId parent)
    {
        NodeId node = build_piece(std::move(inner), parent);
        zub::core::with_tree([&](NativeTree& tree) {
            tree.register_key_input(node);
            if (std::optional<NodeId> view = tree.native_view_node(node); view && *view != node)
                tree.register_key_input(*view);
        });
        return node;
    }

    // A key handler that runs for presses and repeats (`up` false) or for releases (`up` true).
    Wrapper key_decorator(bool up, std::function<void(const KeyValue&)> handler)
    {
        return decorator([up, handler = std::move(handler)](BoxedPiece inner, NodeId parent) {
            NodeId node = build_for_keys(std::move(inner), parent);
            on_native_event(node, [up, handler](const NativeEvent& event) {
                if (event.kind != EventKind::Key)
                    return;
                const auto* key = event.as<payload::Key>();
                if (!key || (key->phase != 2) == up)
                    return;
                handler(
                    KeyValue { key->text, zub::spec::key_from_code(key->code), key->phase, key->modifiers });
            });
            return node;
        });
    }
}

double drag_speed(const DragValue& drag) { return std::hypot(drag.velocity.x, drag.velocity.y); }

ModifierBox tap_modifier(PointHandler handler)
{
    return modifier_from(point_decorator(GestureKind::Tap, EventKind::TapAt, std::move(handler)));
}

ModifierBox double_tap_modifier(PointHandler handler)
{
    return modifier_from(point_decorator(GestureKind::DoubleTap, EventKind::DoubleTap, std::move(handler)));
}

ModifierBox long_press_modifier(PointHandler handler)
{
    return modifier_from(point_decorator(GestureKind::LongPress, EventKind::LongPress, std::move(handler)));
}

ModifierBox pressed_modifier(std::function<void(bool, double, double)> handler)
{
    return modifier_from(gesture_decorator(
        GestureKind::Press, [handler = std::move(handler)](NodeId, const NativeEvent& event) {
            if (event.kind != EventKind::Press)
                return;
            if (const auto* press = event.as<payload::PointByte>())
                handler(press->value != 0, press->x, press->y);
        }));
}

ModifierBox hover_modifier(std::function<void(double, double, HoverPhase)> handler)
{
    return modifier_from(gesture_decorator(
        GestureKind::Hover, [handler = std::move(handler)](NodeId, const NativeEvent& event) {
            if (event.kind != EventKind::Hover)
                return;
            const auto* hover = event.as<payload::PointByte>();
            if (hover && hover->value <= 2)
                handler(hover->x, hover->y, HoverPhase(hover->value));
        }));
}

ModifierBox touches_modifier(std::function<void(const std::vector<payload::TouchPoint>&)> handler)
{
    return modifier_from(gesture_decorator(
        GestureKind::Touches, [handler = std::move(handler)](NodeId, const NativeEvent& event) {
            if (event.kind != EventKind::Touches)
                return;
            if (const auto* touches = event.as<payload::Touches>())
                handler(touches->points);
        }));
}

ModifierBox drag_modifier(DragAxis axis, std::function<void(const DragValue&)> handler)
{
    return modifier_from(drag_decorator(axis, std::move(handler)));
}

ModifierBox pinch_modifier(std::function<void(double, double, double, GesturePhase)> handler)
{
    return modifier_from(
        transform_decorator(GestureKind::Pinch, EventKind::Magnify, 1.0, std::move(handler)));
}

ModifierBox rotate_modifier(std::function<void(double, double, double, GesturePhase)> handler)
{
    return modifier_from(
        transform_decorator(GestureKind::Rotate, EventKind::Rotate, DEGREES_PER_RADIAN, std::move(handler)));
}

ModifierBox pan_modifier(std::function<void(const PanValue&)> handler)
{
    return modifier_from(gesture_decorator(
        GestureKind::Pan, [handler = std::move(handler)](NodeId node, const NativeEvent& event) {
            if (event.kind != EventKind::Scroll)
                return;
            const auto* pan = event.as<payload::Scroll>();
            if (!pan)
                return;
            Vec2 velocity = zub::core::gesture_velocity(node, GestureKind::Pan);
            handler(PanValue {
                { pan->dx, pan->dy }, { pan->third, pan->fourth }, velocity, gesture_phase(pan->phase) });
        }));
}

ModifierBox key_modifier(std::function<void(const payload::Key&)> handler)
{
    return modifier_from(decorator([handler = std::move(handler)](BoxedPiece inner, NodeId parent) {
        NodeId node = build_for_keys(std::move(inner), parent);
        on_native_event(node, [handler](const NativeEvent& event) {
            if (event.kind != EventKind::Key)
                return;
            if (const auto* key = event.as<payload::Key>())
                handler(*key);
        });
        return node;
    }));
}

ModifierBox key_phase_modifier(bool on_release, std::function<void(const KeyValue&)> handler)
{
    return modifier_from(key_decorator(on_release, std::move(handler)));
}

// The builder methods.
Decorated&& Decorated::on_tap(std::function<void()> handler) &&
{
    return std::move(*this).push_wrapper(
        tap_modifier([handler = std::move(handler)](double, double) { handler(); }));
}
Decorated&& Decorated::on_tap_at(PointHandler handler) &&
{
    return std::move(*this).push_wrapper(tap_modifier(std::move(handler)));
}
Decorated&& Decorated::on_double_tap(PointHandler handler) &&
{
    return std::move(*this).push_wrapper(double_tap_modifier(std::move(handler)));
}
Decorated&& Decorated::on_long_press(PointHandler handler) &&
{
    return std::move(*this).push_wrapper(long_press_modifier(std::move(handler)));
}
Decorated&& Decorated::on_pressed(std::function<void(bool, double, double)> handler) &&
{
    return std::move(*this).push_wrapper(pressed_modifier(std::move(handler)));
}
Decorated&& Decorated::on_hover(std::function<void(double, double, HoverPhase)> handler) &&
{
    return std::move(*this).push_wrapper(hover_modifier(std::move(handler)));
}
Decorated&& Decorated::on_touches(std::function<void(const std::vector<payload::TouchPoint>&)> handler) &&
{
    return std::move(*this).push_wrapper(touches_modifier(std::move(handler)));
}
Decorated&& Decorated::on_drag(std::function<void(const DragValue&)> handler) &&
{
    return std::move(*this).push_wrapper(drag_modifier(DragAxis::Free, std::move(handler)));
}
Decorated&& Decorated::on_drag_along(DragAxis axis, std::function<void(const DragValue&)> handler) &&
{
    return std::move(*this).push_wrapper(drag_modifier(axis, std::move(handler)));
}
Decorated&& Decorated::on_pinch(std::function<void(double, double, double, GesturePhase)> handler) &&
{
    return std::move(*this).push_wrapper(pinch_modifier(std::move(handler)));
}
Decorated&& Decorated::on_rotate(std::function<void(double, double, double, GesturePhase)> handler) &&
{
    return std::move(*this).push_wrapper(rotate_modifier(std::move(handler)));
}
Decorated&& Decorated::on_pan(std::function<void(const PanValue&)> handler) &&
{
    return std::move(*this).push_wrapper(pan_modifier(std::move(handler)));
}
Decorated&& Decorated::on_key(std::function<void(const payload::Key&)> handler) &&
{
    return std::move(*this).push_wrapper(key_modifier(std::move(handler)));
}
Decorated&& Decorated::on_key_down(std::function<void(const KeyValue&)> handler) &&
{
    return std::move(*this).push_wrapper(key_phase_modifier(false, std::move(handler)));
}
Decorated&& Decorated::on_key_up(std::function<void(const KeyValue&)> handler) &&
{
    return std::move(*this).push_wrapper(key_phase_modifier(true, std::move(handler)));
}

}
