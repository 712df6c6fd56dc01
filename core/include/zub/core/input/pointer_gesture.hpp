#pragma once

#include <cstdint>
#include <vector>

#include <zub/core/input/gesture.hpp>

// The steps the event pump runs on a node's gesture record for native pointer input: presses,
// taps (with double-tap detection and long-press suppression) and drags (with the one-axis
// decision). A step only changes the record and appends to `out`; the timer requests it appends
// are started by whoever runs the step.
namespace zub::core {

inline constexpr double DOUBLE_TAP_WINDOW = 0.3;
inline constexpr double DOUBLE_TAP_DISTANCE = 40.0;
inline constexpr double TAP_SUPPRESSION = 0.3;
inline constexpr double DRAG_DECISION_LENGTH = 3.0;
inline constexpr double DRAG_BEGIN_SLOP = 5.0;
inline constexpr double LONG_PRESS_SLOP = 10.0;

// The pointer went down (pressed) or came up on the node.
void press_step(
    GestureState& state, bool pressed, Vec2 position, double time, std::vector<GestureOutput>& out);
// The native layer reported a click or tap on the node.
void tap_step(GestureState& state, Vec2 position, double time, std::vector<GestureOutput>& out);
// A phase of a native drag (0 began, 1 changed, any other ended); the translation is the offset
// from where the drag began.
void drag_step(GestureState& state, uint8_t phase, Vec2 position, Vec2 translation, double time,
    std::vector<GestureOutput>& out);
// Abandons the node's pending gestures: ends a press without a tap, drops a held tap and an
// undecided drag.
void cancel_step(GestureState& state, double time, std::vector<GestureOutput>& out);

}
