#include <zub/core/input/gesture_timers.hpp>

#include <zub/core/runtime/delays.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/reactive/drain.hpp>

namespace zub::core {

uint32_t gesture_timer_delay(GestureTimerKind kind)
{
    return kind == GestureTimerKind::LongPress ? LONG_PRESS_DELAY_MS : TAP_CONFIRM_DELAY_MS;
}

GestureStep gesture_timer_fired_step(GestureTimerKind kind, uint64_t token)
{
    return [kind, token](GestureState& state, std::vector<GestureOutput>& out) {
        if (kind == GestureTimerKind::Tap) {
            if (state.pending_tap && state.pending_tap->token == token) {
                PendingTap tap = *state.pending_tap;
                state.pending_tap.reset();
                out.push_back(NativeEvent::tap_at(tap.x, tap.y));
            }
            return;
        }
        if (token != 0 && token == state.long_press_token && !state.moved && state.press) {
            state.long_press_token = 0;
            state.long_press_fired = true;
            out.push_back(
                NativeEvent { EventKind::LongPress, payload::Point { state.press->x, state.press->y } });
        }
    };
}

std::vector<std::pair<NodeId, NativeEvent>> run_gesture_step(NodeId node, const GestureStep& step)
{
    std::vector<GestureOutput> outputs;
    with_gesture_state(node, step, outputs);
    std::vector<std::pair<NodeId, NativeEvent>> events;
    for (GestureOutput& output : outputs) {
        if (NativeEvent* event = std::get_if<NativeEvent>(&output)) {
            events.emplace_back(node, std::move(*event));
        } else if (auto* long_press = std::get_if<LongPressTimerRequest>(&output)) {
            spawn_task(gesture_timer_task(
                node, GestureTimerKind::LongPress, long_press->token, LONG_PRESS_DELAY_MS));
        } else if (auto* tap = std::get_if<TapTimerRequest>(&output)) {
            spawn_task(gesture_timer_task(node, GestureTimerKind::Tap, tap->token, TAP_CONFIRM_DELAY_MS));
        }
    }
    return events;
}

zub::LocalTask gesture_timer_task(NodeId node, GestureTimerKind kind, uint64_t token, uint32_t delay_ms)
{
    co_await delay_for(delay_ms);
    if (!has_gesture_state(node))
        co_return;
    for (auto& [target, event] : run_gesture_step(node, gesture_timer_fired_step(kind, token))) {
        dispatch_node_event(target.key(), event);
        zub::reactive::drain_effects();
    }
}

}
