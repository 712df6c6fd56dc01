#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <zub/core/input/gesture.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/spec/keys.hpp>

// The gesture and key decorators: each registers its gesture on the node it decorates and one
// handler that takes only its own kind of event, turns the event into the value its closure
// receives and runs the closure (while the scope that built it is alive). Coordinates are points
// relative to the node; velocities points per second; angles reach the closure in degrees.
namespace zub::pieces {

using zub::core::DragAxis;
using zub::core::GesturePhase;
using zub::core::Vec2;

enum class HoverPhase : uint8_t { Entered = 0, Moved = 1, Left = 2 };

// A drag as its closure sees it: where the pointer is, how far it is from where the drag began,
// and how fast it moved at the last sample (at the end: its release speed).
struct DragValue {
    Vec2 location;
    Vec2 translation;
    Vec2 velocity;
    GesturePhase phase { GesturePhase::Began };
    friend bool operator==(const DragValue&, const DragValue&) = default;
};

// The length of the drag's velocity.
double drag_speed(const DragValue& drag);

// A wheel or two-finger scroll step: this event's movement (not the sum so far), the centre of
// the gesture and the pan's velocity.
struct PanValue {
    Vec2 delta;
    Vec2 centre;
    Vec2 velocity;
    GesturePhase phase { GesturePhase::Began };
    friend bool operator==(const PanValue&, const PanValue&) = default;
};

// A key as its closure sees it: the text it typed (none for releases and keys that type nothing),
// the key, its phase (0 down, 1 repeat, 2 up) and the modifier bits (Shift 1, Primary 2, Alt 4,
// Control 8; Control also sets Primary on this desktop).
using KeyValue = zub::spec::KeyEvent;

using PointHandler = std::function<void(double x, double y)>;

// The modifiers behind Decorated's input methods (on_tap, on_double_tap, ... on_key_up). Each
// builds the piece in place, registers its gesture on the piece's node (once per kind, however
// many handlers want it) and adds one handler to the node, after those of modifiers pushed
// before it.
ModifierBox tap_modifier(PointHandler handler);
ModifierBox double_tap_modifier(PointHandler handler);
ModifierBox long_press_modifier(PointHandler handler);
// A press going down (true) and coming up (false), with its point.
ModifierBox pressed_modifier(std::function<void(bool pressed, double x, double y)> handler);
// The pointer entering, moving over and leaving the node (a leave repeats the last point).
ModifierBox hover_modifier(std::function<void(double x, double y, HoverPhase phase)> handler);
// Every contact on the node, as the toolkit reported them.
ModifierBox touches_modifier(
    std::function<void(const std::vector<zub::core::payload::TouchPoint>& contacts)> handler);
// A drag in any direction (Free), or one that only starts along the axis (once past the
// toolkit's decision distance; a drag across it is left to the node's ancestors).
ModifierBox drag_modifier(DragAxis axis, std::function<void(const DragValue& drag)> handler);
// A pinch: the scale since it began (1 at its start) and its centre.
ModifierBox pinch_modifier(std::function<void(double scale, double x, double y, GesturePhase phase)> handler);
// A rotation: the angle since it began, in degrees, and its centre.
ModifierBox rotate_modifier(
    std::function<void(double degrees, double x, double y, GesturePhase phase)> handler);
ModifierBox pan_modifier(std::function<void(const PanValue& pan)> handler);
// The keys of the node's focused widget: every phase, or only presses and repeats (`on_release`
// false) or only releases (true). The node, and the node that carries its native view, take key
// input.
ModifierBox key_modifier(std::function<void(const zub::core::payload::Key& key)> handler);
ModifierBox key_phase_modifier(bool on_release, std::function<void(const KeyValue& key)> handler);

}
