#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <zub/core/input/pointer_gesture.hpp>

namespace zub::core::testing {
namespace {

    // Outputs in a compact text form: "tap 1,2", "double 1,2", "press 1,2 down", "touch 1,2 p0",
    // "drag 1,2 +3,4 p0", "long-timer 1", "tap-timer 2", "long 1,2".
    std::string text(const GestureOutput& output)
    {
        auto num = [](double v) {
            std::string s = std::to_string(v);
            s.erase(s.find_last_not_of('0') + 1);
            if (s.back() == '.')
                s.pop_back();
            return s;
        };
        if (auto* t = std::get_if<LongPressTimerRequest>(&output))
            return "long-timer " + std::to_string(t->token);
        if (auto* t = std::get_if<TapTimerRequest>(&output))
            return "tap-timer " + std::to_string(t->token);
        const NativeEvent& e = std::get<NativeEvent>(output);
        switch (e.kind) {
        case EventKind::TapAt:
            return "tap " + num(e.as<payload::Point>()->x) + "," + num(e.as<payload::Point>()->y);
        case EventKind::DoubleTap:
            return "double " + num(e.as<payload::Point>()->x) + "," + num(e.as<payload::Point>()->y);
        case EventKind::LongPress:
            return "long " + num(e.as<payload::Point>()->x) + "," + num(e.as<payload::Point>()->y);
        case EventKind::Press: {
            auto* p = e.as<payload::PointByte>();
            return "press " + num(p->x) + "," + num(p->y) + (p->value ? " down" : " up");
        }
        case EventKind::Touches: {
            auto& points = e.as<payload::Touches>()->points;
            EXPECT_EQ(points.size(), 1u);
            EXPECT_EQ(points[0].pressure, 1.0);
            return "touch " + num(points[0].x) + "," + num(points[0].y) + " p"
                + std::to_string(points[0].phase);
        }
        case EventKind::Drag: {
            auto* d = e.as<payload::Drag>();
            return "drag " + num(d->x) + "," + num(d->y) + " +" + num(d->dx) + "," + num(d->dy) + " p"
                + std::to_string(d->phase);
        }
        default:
            return "other " + std::to_string(e.tag());
        }
    }

    using Step = std::function<void(GestureState&, std::vector<GestureOutput>&)>;
    Step press(bool down, double x, double y, double t)
    {
        return [=](GestureState& s, std::vector<GestureOutput>& o) { press_step(s, down, { x, y }, t, o); };
    }
    Step tap(double x, double y, double t)
    {
        return [=](GestureState& s, std::vector<GestureOutput>& o) { tap_step(s, { x, y }, t, o); };
    }
    Step drag(uint8_t phase, double x, double y, double dx, double dy, double t = 0)
    {
        return [=](GestureState& s, std::vector<GestureOutput>& o) {
            drag_step(s, phase, { x, y }, { dx, dy }, t, o);
        };
    }
    Step cancel(double t)
    {
        return [=](GestureState& s, std::vector<GestureOutput>& o) { cancel_step(s, t, o); };
    }
    // The timer of the record's long press (token from the record) or of a tap token, as the
    // timer step would run it when it expires.
    Step long_press_timer(uint64_t token)
    {
        return [=](GestureState& s, std::vector<GestureOutput>& o) {
            if (token != 0 && token == s.long_press_token && !s.moved && s.press) {
                s.long_press_token = 0;
                s.long_press_fired = true;
                o.push_back(NativeEvent { EventKind::LongPress, payload::Point { s.press->x, s.press->y } });
            }
        };
    }
    Step tap_timer(uint64_t token)
    {
        return [=](GestureState& s, std::vector<GestureOutput>& o) {
            if (s.pending_tap && s.pending_tap->token == token) {
                o.push_back(NativeEvent::tap_at(s.pending_tap->x, s.pending_tap->y));
                s.pending_tap.reset();
            }
        };
    }

    struct Flags {
        bool synth_press { false }, synth_long { false }, synth_double { false }, synth_touches { false };
        bool tap_registered { false }, double_registered { false };
        DragAxis axis { DragAxis::Free };
    };

    struct Case {
        const char* name;
        Flags setup;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };

    void run(const Case& c)
    {
        SCOPED_TRACE(c.name);
        GestureState state;
        state.synth_press = c.setup.synth_press;
        state.synth_long_press = c.setup.synth_long;
        state.synth_double_tap = c.setup.synth_double;
        state.synth_touches = c.setup.synth_touches;
        state.has_tap = c.setup.tap_registered;
        state.has_double_tap = c.setup.double_registered;
        state.drag_axis = c.setup.axis;
        std::vector<GestureOutput> out;
        for (const Step& step : c.steps)
            step(state, out);
        std::vector<std::string> got;
        for (const GestureOutput& o : out)
            got.push_back(text(o));
        EXPECT_EQ(got, c.expected);
    }

    TEST(PointerGestureSteps, PassThroughWithoutSynthesis)
    {
        const Case cases[] = {
            { "press and release give two press changes", {},
                { press(true, 1, 2, 0), press(false, 1, 2, 0.2) }, { "press 1,2 down", "press 1,2 up" } },
            { "a release without a press gives nothing", {}, { press(false, 1, 2, 0.2) }, {} },
            { "a tap is one tap", {}, { tap(3, 4, 1) }, { "tap 3,4" } },
            { "a free drag gives one drag per report", {},
                { drag(0, 1, 1, 0, 0), drag(1, 3, 1, 2, 0), drag(2, 5, 1, 4, 0) },
                { "drag 1,1 +0,0 p0", "drag 3,1 +2,0 p1", "drag 5,1 +4,0 p2" } },
            { "double-tap registered without synthesis taps twice", { .double_registered = true },
                { tap(0, 0, 0), tap(0, 0, 0.1) }, { "tap 0,0", "tap 0,0" } },
        };
        for (const Case& c : cases)
            run(c);
    }

    TEST(PointerGestureSteps, LongPressTimersAndSuppression)
    {
        Flags lp { .synth_long = true };
        const Case cases[] = {
            { "press arms token 1; release disarms it", lp,
                { press(true, 1, 1, 0), press(false, 1, 1, 0.2), long_press_timer(1) },
                { "long-timer 1", "press 1,1 down", "press 1,1 up" } },
            { "a fired long press swallows one following tap", lp,
                { press(true, 1, 1, 0), long_press_timer(1), press(false, 1, 1, 0.6), tap(1, 1, 0.8),
                    tap(1, 1, 0.85) },
                { "long-timer 1", "press 1,1 down", "long 1,1", "press 1,1 up", "tap 1,1" } },
            { "a tap after the suppression window is reported", lp,
                { press(true, 1, 1, 0), long_press_timer(1), press(false, 1, 1, 0.6), tap(1, 1, 1.0) },
                { "long-timer 1", "press 1,1 down", "long 1,1", "press 1,1 up", "tap 1,1" } },
            { "drag begin of length exactly 5 arms the long press", lp,
                { drag(0, 5, 0, 3, 4), long_press_timer(1) },
                { "long-timer 1", "drag 5,0 +3,4 p0", "long 2,-4" } },
            { "drag begin past 5 sets moved and arms nothing", lp, { drag(0, 5.01, 0, 5.01, 0) },
                { "drag 5.01,0 +5.01,0 p0" } },
            { "a change of exactly 10 keeps the long press", lp,
                { drag(0, 0, 0, 0, 0), drag(1, 10, 0, 10, 0), long_press_timer(1) },
                { "long-timer 1", "drag 0,0 +0,0 p0", "drag 10,0 +10,0 p1", "long 0,0" } },
            { "a change past 10 cancels it", lp,
                { drag(0, 0, 0, 0, 0), drag(1, 10.5, 0, 10.5, 0), long_press_timer(1) },
                { "long-timer 1", "drag 0,0 +0,0 p0", "drag 10.5,0 +10.5,0 p1" } },
        };
        for (const Case& c : cases)
            run(c);
    }

    TEST(PointerGestureSteps, DoubleTaps)
    {
        Flags held { .synth_double = true, .tap_registered = true, .double_registered = true };
        Flags memory { .synth_double = true, .double_registered = true };
        const Case cases[] = {
            { "held: two close taps give only a double tap", held,
                { tap(0, 0, 0), tap(10, 0, 0.2), tap_timer(1) }, { "tap-timer 1", "double 10,0" } },
            { "held: a late second tap releases the first and holds itself", held,
                { tap(0, 0, 0), tap(0, 0, 0.35), tap_timer(2) },
                { "tap-timer 1", "tap 0,0", "tap-timer 2", "tap 0,0" } },
            { "held: taps 50 apart are two taps", held, { tap(0, 0, 0), tap(50, 0, 0.1) },
                { "tap-timer 1", "tap 0,0", "tap-timer 2" } },
            { "held: exactly 0.3 s and 40 apart still double", held, { tap(0, 0, 0), tap(24, 32, 0.3) },
                { "tap-timer 1", "double 24,32" } },
            { "held: the timer releases a lone tap", held, { tap(7, 8, 0), tap_timer(1) },
                { "tap-timer 1", "tap 7,8" } },
            { "cancel drops the held tap for good", held, { tap(7, 8, 0), cancel(0.1), tap_timer(1) },
                { "tap-timer 1" } },
            { "memory: tap, double then tap", memory, { tap(0, 0, 0), tap(0, 0, 0.2), tap(0, 0, 0.3) },
                { "tap 0,0", "double 0,0", "tap 0,0", "tap 0,0" } },
            { "memory: exactly 0.3 s and 40 apart", memory, { tap(0, 0, 0), tap(40, 0, 0.3) },
                { "tap 0,0", "double 40,0", "tap 40,0" } },
            { "memory: 40.01 apart is no double", memory, { tap(0, 0, 0), tap(40.01, 0, 0.1) },
                { "tap 0,0", "tap 40.01,0" } },
        };
        for (const Case& c : cases)
            run(c);
    }

    TEST(PointerGestureSteps, SyntheticPressFeedback)
    {
        Flags ps { .synth_press = true };
        const Case cases[] = {
            { "a tap 1 s after the last release without a press", ps, { tap(1, 1, 1) },
                { "press 1,1 down", "press 1,1 up", "tap 1,1" } },
            { "exactly 0.3 s after a release gives no feedback", ps,
                { press(true, 1, 1, -1), press(false, 1, 1, 0), tap(1, 1, 0.3) },
                { "press 1,1 down", "press 1,1 up", "tap 1,1" } },
            { "a drag reports its press at the start point", ps,
                { drag(0, 10, 10, 4, 0), drag(2, 12, 10, 6, 0, 1) },
                { "press 6,10 down", "drag 10,10 +4,0 p0", "press 12,10 up", "drag 12,10 +6,0 p2" } },
            { "cancel ends the press at its down position", ps, { press(true, 3, 4, 0), cancel(0.1) },
                { "press 3,4 down", "press 3,4 up" } },
            { "touches follow the drag phases", { .synth_touches = true },
                { drag(0, 1, 1, 0, 0), drag(1, 2, 1, 1, 0), drag(2, 3, 1, 2, 0) },
                { "touch 1,1 p0", "drag 1,1 +0,0 p0", "touch 2,1 p1", "drag 2,1 +1,0 p1", "touch 3,1 p3",
                    "drag 3,1 +2,0 p2" } },
        };
        for (const Case& c : cases)
            run(c);
    }

    TEST(PointerGestureSteps, AxisDecision)
    {
        Flags h { .axis = DragAxis::Horizontal };
        Flags v { .axis = DragAxis::Vertical };
        const Case cases[] = {
            { "undecided begin, decided on change", h, { drag(0, 2, 1, 2, 1), drag(1, 5, 2, 5, 2) },
                { "drag 2,1 +2,1 p0", "drag 5,2 +5,2 p1" } },
            { "refused on change, silent until the next begin", h,
                { drag(0, 2, 1, 2, 1), drag(1, 2, 5, 2, 5), drag(1, 9, 0, 9, 0), drag(2, 9, 0, 9, 0),
                    drag(0, 4, 0, 4, 0) },
                { "drag 4,0 +4,0 p0" } },
            { "a translation of exactly 3 decides at begin", h, { drag(0, 3, 0, 3, 0) },
                { "drag 3,0 +3,0 p0" } },
            { "a mostly horizontal begin is refused vertically", v,
                { drag(0, 10, 2, 10, 2), drag(1, 10, 20, 10, 20) }, {} },
            { "equal movement passes either axis", v, { drag(0, 3, 3, 3, 3) }, { "drag 3,3 +3,3 p0" } },
            { "decided at the end", v, { drag(0, 1, 1, 1, 1), drag(2, 2, 10, 2, 10) },
                { "drag 1,1 +1,1 p0", "drag 2,10 +2,10 p2" } },
            { "ended while still short", v, { drag(0, 1, 1, 1, 1), drag(2, 1, 2, 1, 2) }, {} },
            { "cancel forgets an undecided drag", v,
                { drag(0, 1, 1, 1, 1), cancel(0), drag(1, 2, 10, 2, 10) }, {} },
        };
        for (const Case& c : cases)
            run(c);
    }

}
}
