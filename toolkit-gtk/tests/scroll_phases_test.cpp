#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scroll_clock.hpp"

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>

namespace zub::gtk {
namespace {

    using zub::gtk::test::FakeScrollClock;
    using Phase = ScrollPhaseTracker::Phase;

    // Every phase the tracker reports, with the fake clock's time when it came.
    struct TimedPhases final : CoreEventSink {
        FakeScrollClock* clock { nullptr };
        std::vector<std::pair<int64_t, Phase>> seen;
        void deliver(uint64_t key, zub::core::NativeEvent event) override
        {
            EXPECT_EQ(key, 42u);
            ASSERT_EQ(event.kind, zub::core::EventKind::ScrollState);
            seen.emplace_back(clock->elapsed_ms(), Phase(event.as<zub::core::payload::Byte>()->value));
        }
    };

    // One thing that happens to the scrolled window, after waiting `at` ms since the last.
    struct Step {
        enum Kind {
            Begin,
            TouchpadMove,
            WheelStep,
            End,
            Decelerate,
            TouchDown,
            TouchUp,
            BarDown,
            BarUp,
            Moved,
            Idle
        };
        int64_t after;
        Kind kind;
        double speed { 0 };
    };

    struct PhaseCase {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<int64_t, Phase>> reported;
    };

    void run(ScrollPhaseTracker& tracker, FakeScrollClock& clock, const Step& step)
    {
        // GTK hands over the events of one device event together (a gesture's end and its
        // deceleration), with no idle turn of the loop between them.
        if (step.after > 0)
            clock.advance(step.after);
        switch (step.kind) {
        case Step::Begin:
            tracker.scroll_begin();
            break;
        case Step::TouchpadMove:
            tracker.scroll(true);
            break;
        case Step::WheelStep:
            tracker.scroll(false);
            break;
        case Step::End:
            tracker.scroll_end();
            break;
        case Step::Decelerate:
            tracker.decelerate(step.speed * 0.6, step.speed * 0.8);
            break;
        case Step::TouchDown:
            tracker.touch_began();
            break;
        case Step::TouchUp:
            tracker.touch_ended();
            break;
        case Step::BarDown:
            tracker.bar_pressed();
            break;
        case Step::BarUp:
            tracker.bar_released();
            break;
        case Step::Moved:
            tracker.value_changed();
            break;
        case Step::Idle:
            clock.go_idle();
            break;
        }
    }

    TEST(ScrollPhaseMachine, EachScriptReportsItsPhasesAtTheirTimes)
    {
        using S = Step;
        const PhaseCase cases[] = {
            { "one wheel notch", { { 0, S::WheelStep } }, { { 0, Phase::Dragging }, { 150, Phase::Idle } } },
            { "five notches 50 ms apart: one drag, idle 150 ms after the last",
                { { 0, S::WheelStep }, { 50, S::WheelStep }, { 50, S::WheelStep }, { 50, S::WheelStep },
                    { 50, S::WheelStep } },
                { { 0, Phase::Dragging }, { 350, Phase::Idle } } },
            { "a second wheel scroll after the first came to rest",
                { { 0, S::WheelStep }, { 400, S::WheelStep } },
                { { 0, Phase::Dragging }, { 150, Phase::Idle }, { 400, Phase::Dragging },
                    { 550, Phase::Idle } } },
            { "touchpad ended slowly: idle at the deceleration",
                { { 0, S::Begin }, { 10, S::TouchpadMove }, { 200, S::TouchpadMove }, { 20, S::End },
                    { 0, S::Decelerate, 0.9 } },
                { { 0, Phase::Dragging }, { 230, Phase::Idle } } },
            { "touchpad fling: coasting, idle 100 ms after the position last changed",
                { { 0, S::Begin }, { 10, S::TouchpadMove }, { 20, S::End }, { 0, S::Decelerate, 900 },
                    { 16, S::Moved }, { 16, S::Moved }, { 80, S::Moved } },
                { { 0, Phase::Dragging }, { 30, Phase::Coasting }, { 242, Phase::Idle } } },
            { "touchpad ended without a deceleration: idle once the loop is idle",
                { { 0, S::Begin }, { 10, S::TouchpadMove }, { 30, S::End }, { 0, S::Idle } },
                { { 0, Phase::Dragging }, { 40, Phase::Idle } } },
            { "a deceleration while idle changes nothing", { { 0, S::Decelerate, 500 } }, {} },
            { "a new gesture while coasting drags again without idle in between",
                { { 0, S::Begin }, { 10, S::End }, { 0, S::Decelerate, 900 }, { 50, S::Moved },
                    { 20, S::Begin }, { 10, S::TouchpadMove }, { 10, S::End }, { 0, S::Decelerate, 0.5 } },
                { { 0, Phase::Dragging }, { 10, Phase::Coasting }, { 80, Phase::Dragging },
                    { 100, Phase::Idle } } },
            { "a coast timed from before does not end a new gesture",
                { { 0, S::Begin }, { 10, S::End }, { 0, S::Decelerate, 900 }, { 20, S::Begin },
                    { 300, S::TouchpadMove }, { 10, S::End }, { 0, S::Idle } },
                { { 0, Phase::Dragging }, { 10, Phase::Coasting }, { 30, Phase::Dragging },
                    { 340, Phase::Idle } } },
            { "a smooth wheel never ends its gesture: each step is timed like a notch",
                { { 0, S::Begin }, { 10, S::WheelStep }, { 40, S::WheelStep } },
                { { 0, Phase::Dragging }, { 200, Phase::Idle } } },
            { "scroll bar drag: dragging at the first move, idle at release",
                { { 0, S::BarDown }, { 30, S::Moved }, { 20, S::Moved }, { 100, S::BarUp } },
                { { 30, Phase::Dragging }, { 150, Phase::Idle } } },
            { "a scroll bar click that moves nothing reports nothing",
                { { 0, S::BarDown }, { 50, S::BarUp } }, {} },
            { "touch drag then release: coasting, idle 100 ms after the last move",
                { { 0, S::TouchDown }, { 20, S::Moved }, { 20, S::Moved }, { 10, S::TouchUp },
                    { 30, S::Moved }, { 40, S::Moved } },
                { { 20, Phase::Dragging }, { 50, Phase::Coasting }, { 220, Phase::Idle } } },
            { "a touch released without a move reports nothing", { { 0, S::TouchDown }, { 80, S::TouchUp } },
                {} },
            { "a programmatic move while idle is no scroll", { { 0, S::Moved }, { 30, S::Moved } }, {} },
        };
        for (const PhaseCase& c : cases) {
            SCOPED_TRACE(c.name);
            auto clock = std::make_shared<FakeScrollClock>();
            auto sink = std::make_shared<TimedPhases>();
            sink->clock = clock.get();
            install_event_sink(sink);
            auto tracker = std::make_shared<ScrollPhaseTracker>(clock);
            tracker->report_to(42);
            for (const Step& step : c.steps)
                run(*tracker, *clock, step);
            clock->advance(1000);
            EXPECT_EQ(sink->seen, c.reported);
            EXPECT_EQ(tracker->phase(), Phase::Idle) << "every script comes to rest";
            EXPECT_FALSE(tracker->end_timer_pending());
            EXPECT_EQ(clock->pending(), 0u) << "no stale timer is left";
            install_event_sink(nullptr);
        }
    }

    TEST(ScrollPhaseMachine, WithoutReportsTheMachineRunsSilently)
    {
        auto clock = std::make_shared<FakeScrollClock>();
        auto sink = std::make_shared<TimedPhases>();
        sink->clock = clock.get();
        install_event_sink(sink);
        auto tracker = std::make_shared<ScrollPhaseTracker>(clock);
        tracker->scroll(false);
        EXPECT_EQ(tracker->phase(), Phase::Dragging);
        clock->advance(ScrollPhaseTracker::WHEEL_END_MS);
        EXPECT_EQ(tracker->phase(), Phase::Idle);
        EXPECT_TRUE(sink->seen.empty());
        install_event_sink(nullptr);
    }

    TEST(ScrollPhaseMachine, OnePullStartsOneRefreshPerInteraction)
    {
        auto clock = std::make_shared<FakeScrollClock>();
        auto tracker = std::make_shared<ScrollPhaseTracker>(clock);
        EXPECT_TRUE(tracker->claim_pull()) << "with nothing under way every pull counts";
        EXPECT_TRUE(tracker->claim_pull());

        struct Pull {
            const char* name;
            std::function<void()> start, end;
        };
        const Pull pulls[] = {
            { "wheel", [&] { tracker->scroll(false); },
                [&] { clock->advance(ScrollPhaseTracker::WHEEL_END_MS); } },
            { "touchpad", [&] { tracker->scroll_begin(); },
                [&] {
                    tracker->scroll_end();
                    clock->go_idle();
                } },
            { "touch held without a move", [&] { tracker->touch_began(); }, [&] { tracker->touch_ended(); } },
            { "smooth wheel",
                [&] {
                    tracker->scroll_begin();
                    tracker->scroll(false);
                },
                [&] { clock->advance(ScrollPhaseTracker::WHEEL_END_MS); } },
            { "touch that coasts",
                [&] {
                    tracker->touch_began();
                    tracker->value_changed();
                },
                [&] {
                    tracker->touch_ended();
                    EXPECT_FALSE(tracker->claim_pull()) << "still the same pull while coasting";
                    clock->advance(ScrollPhaseTracker::STILL_MS);
                } },
        };
        for (const Pull& pull : pulls) {
            SCOPED_TRACE(pull.name);
            pull.start();
            EXPECT_TRUE(tracker->claim_pull()) << "the first overshoot of the pull";
            EXPECT_FALSE(tracker->claim_pull()) << "GTK's repeats of it";
            EXPECT_FALSE(tracker->claim_pull());
            pull.end();
            EXPECT_EQ(tracker->phase(), Phase::Idle);
            EXPECT_TRUE(tracker->claim_pull()) << "the next pull counts again";
        }
    }

    TEST(ListUserScroll, TheVerticalNavigationKeys)
    {
        for (guint key : { GDK_KEY_Home, GDK_KEY_End, GDK_KEY_Up, GDK_KEY_Down, GDK_KEY_Page_Up,
                 GDK_KEY_Page_Down, GDK_KEY_KP_Home, GDK_KEY_KP_End, GDK_KEY_KP_Up, GDK_KEY_KP_Down,
                 GDK_KEY_KP_Page_Up, GDK_KEY_KP_Page_Down })
            EXPECT_TRUE(is_vertical_scroll_key(key)) << gdk_keyval_name(key);
        for (guint key : { GDK_KEY_Left, GDK_KEY_Right, GDK_KEY_KP_Left, GDK_KEY_KP_Right, GDK_KEY_space,
                 GDK_KEY_a, GDK_KEY_Tab })
            EXPECT_FALSE(is_vertical_scroll_key(key)) << gdk_keyval_name(key);
    }

}
}
