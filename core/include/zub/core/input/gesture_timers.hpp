#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <zub/core/input/gesture.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/reactive/task.hpp>

// The timers that turn a held press into a long press and a lone tap into a confirmed tap: a
// recogniser step asks for one with a token, and the timer fires through the node's record, which
// decides whether the token is still the one waiting.
namespace zub::core {

enum class GestureTimerKind : uint8_t { LongPress = 0, Tap = 1 };

inline constexpr uint32_t LONG_PRESS_DELAY_MS = 500;
inline constexpr uint32_t TAP_CONFIRM_DELAY_MS = 300;

uint32_t gesture_timer_delay(GestureTimerKind kind);

// The step a firing timer runs: a tap timer releases the pending tap of its token as a Tap; a
// long-press timer fires a LongPress at the press position when its token still waits, the press
// is in progress and has not moved. Any other token outputs nothing.
GestureStep gesture_timer_fired_step(GestureTimerKind kind, uint64_t token);

// Runs the step on the node's record; events become (node, event) pairs in order, and each timer
// request starts a timer task.
std::vector<std::pair<NodeId, NativeEvent>> run_gesture_step(NodeId node, const GestureStep& step);

// Waits for the delay, then (when the node still has a record) fires the timer and dispatches what
// it outputs, draining effects after each event.
zub::LocalTask gesture_timer_task(NodeId node, GestureTimerKind kind, uint64_t token, uint32_t delay_ms);

}
