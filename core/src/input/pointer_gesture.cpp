#include <zub/core/input/pointer_gesture.hpp>

#include <cmath>
#include <optional>
#include <utility>

namespace zub::core {

namespace {
    double length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
    double distance(double ax, double ay, Vec2 b) { return length(Vec2 { b.x - ax, b.y - ay }); }

    void press_change(std::vector<GestureOutput>& out, Vec2 at, bool down)
    {
        out.push_back(NativeEvent::press(at.x, at.y, down));
    }
    void drag(std::vector<GestureOutput>& out, Vec2 at, Vec2 translation, uint8_t phase)
    {
        out.push_back(NativeEvent::drag(at.x, at.y, translation.x, translation.y, phase));
    }
    void touch(std::vector<GestureOutput>& out, Vec2 at, uint8_t phase)
    {
        payload::TouchPoint point;
        point.x = at.x;
        point.y = at.y;
        point.phase = phase;
        out.push_back(NativeEvent { EventKind::Touches, payload::Touches { { point } } });
    }

    bool axis_passes(const GestureState& state, Vec2 t)
    {
        return (state.drag_axis == DragAxis::Horizontal && std::abs(t.y) <= std::abs(t.x))
            || (state.drag_axis == DragAxis::Vertical && std::abs(t.y) >= std::abs(t.x));
    }

    void arm_long_press(GestureState& state, std::vector<GestureOutput>& out)
    {
        state.long_press_token = state.next_token();
        out.push_back(LongPressTimerRequest { state.long_press_token });
    }

    // A press ends (release, drag end or cancel): the armed long press is disarmed, and the click
    // that follows a long press is swallowed.
    void end_press(GestureState& state, double time)
    {
        state.press.reset();
        state.long_press_token = 0;
        state.last_release = time;
        if (state.long_press_fired)
            state.suppress_taps_until = time + TAP_SUPPRESSION;
    }
}

void press_step(
    GestureState& state, bool pressed, Vec2 position, double time, std::vector<GestureOutput>& out)
{
    if (pressed) {
        state.press = position;
        state.moved = false;
        state.long_press_fired = false;
        if (state.synth_long_press)
            arm_long_press(state, out);
        press_change(out, position, true);
        return;
    }
    if (!state.press)
        return;
    end_press(state, time);
    press_change(out, position, false);
}

void tap_step(GestureState& state, Vec2 position, double time, std::vector<GestureOutput>& out)
{
    if (time < state.suppress_taps_until) {
        state.suppress_taps_until = 0;
        return;
    }
    if (state.synth_press && !state.press && time - state.last_release > TAP_SUPPRESSION) {
        press_change(out, position, true);
        press_change(out, position, false);
        state.last_release = time;
    }
    if (!(state.synth_double_tap && state.has_double_tap)) {
        out.push_back(NativeEvent::tap_at(position.x, position.y));
        return;
    }
    auto close_to = [&](double x, double y, double at) {
        return time - at <= DOUBLE_TAP_WINDOW && distance(x, y, position) <= DOUBLE_TAP_DISTANCE;
    };
    if (state.has_tap) {
        // A single tap is held back while it may still turn out to be the first half of a double tap.
        if (std::optional<PendingTap> held = std::exchange(state.pending_tap, std::nullopt)) {
            if (close_to(held->x, held->y, held->time)) {
                out.push_back(
                    NativeEvent { EventKind::DoubleTap, payload::Point { position.x, position.y } });
                return;
            }
            out.push_back(NativeEvent::tap_at(held->x, held->y));
        }
        PendingTap tap { position.x, position.y, time, state.next_token() };
        state.pending_tap = tap;
        out.push_back(TapTimerRequest { tap.token });
        return;
    }
    std::optional<LastTap> last = std::exchange(state.last_tap, std::nullopt);
    if (last && close_to(last->x, last->y, last->time))
        out.push_back(NativeEvent { EventKind::DoubleTap, payload::Point { position.x, position.y } });
    else
        state.last_tap = LastTap { position.x, position.y, time };
    out.push_back(NativeEvent::tap_at(position.x, position.y));
}

void drag_step(GestureState& state, uint8_t phase, Vec2 position, Vec2 translation, double time,
    std::vector<GestureOutput>& out)
{
    const double d = length(translation);
    const bool tracks_press = state.synth_press || state.synth_long_press;
    DragLock& lock = state.drag_lock;
    if (phase == 0) {
        if (tracks_press) {
            Vec2 start { position.x - translation.x, position.y - translation.y };
            state.press = start;
            state.moved = d > DRAG_BEGIN_SLOP;
            state.long_press_fired = false;
            if (state.synth_press)
                press_change(out, start, true);
            if (d <= DRAG_BEGIN_SLOP && state.synth_long_press)
                arm_long_press(state, out);
        }
        if (state.synth_touches)
            touch(out, position, 0);
        if (state.drag_axis == DragAxis::Free) {
            drag(out, position, translation, 0);
            return;
        }
        if (d >= DRAG_DECISION_LENGTH) {
            if (axis_passes(state, translation)) {
                lock.state = DragLock::Accepted;
                drag(out, position, translation, 0);
            } else {
                lock.state = DragLock::Rejected;
            }
            return;
        }
        lock = DragLock { DragLock::Holding, position.x, position.y, translation.x, translation.y };
        return;
    }
    if (phase == 1) {
        if (tracks_press && d > LONG_PRESS_SLOP && !state.moved) {
            state.moved = true;
            state.long_press_token = 0;
        }
        if (state.synth_touches)
            touch(out, position, 1);
        if (state.drag_axis == DragAxis::Free || lock.state == DragLock::Accepted) {
            drag(out, position, translation, 1);
            return;
        }
        if (lock.state == DragLock::Holding && d >= DRAG_DECISION_LENGTH) {
            if (axis_passes(state, translation)) {
                lock.state = DragLock::Accepted;
                drag(out, Vec2 { lock.x, lock.y }, Vec2 { lock.dx, lock.dy }, 0);
                drag(out, position, translation, 1);
            } else {
                lock.state = DragLock::Rejected;
            }
        }
        return;
    }
    if (tracks_press && state.press) {
        end_press(state, time);
        if (state.synth_press)
            press_change(out, position, false);
    }
    if (state.synth_touches)
        touch(out, position, 3);
    if (state.drag_axis == DragAxis::Free) {
        drag(out, position, translation, phase);
        return;
    }
    DragLock was = std::exchange(lock, DragLock {});
    if (was.state == DragLock::Accepted) {
        drag(out, position, translation, phase);
        return;
    }
    if (was.state == DragLock::Holding && d >= DRAG_DECISION_LENGTH && axis_passes(state, translation)) {
        drag(out, Vec2 { was.x, was.y }, Vec2 { was.dx, was.dy }, 0);
        drag(out, position, translation, phase);
    }
}

void cancel_step(GestureState& state, double time, std::vector<GestureOutput>& out)
{
    if (state.press) {
        Vec2 down = *state.press;
        end_press(state, time);
        press_change(out, down, false);
    }
    state.pending_tap.reset();
    state.drag_lock = DragLock {}; // idle
}

}
