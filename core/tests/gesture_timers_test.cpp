#include <zub/core/input/gesture_timers.hpp>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "ui_loop.hpp"
#include <zub/core/runtime/tasks.hpp>

namespace zub::core {
namespace {

    using testing::on_fresh_thread;
    using testing::UiLoop;

    // A node of a fresh headless tree whose handler records the events it receives.
    struct TimerFixture {
        NodeId node;
        std::vector<std::string> log;
        TimerFixture()
        {
            UiLoop::install();
            UiLoop::clear();
            install_tree(make_headless_tree(100, 100));
            node = with_tree([](NativeTree& t) {
                return t.create_node(NewNode { "zub.label", nullptr, nullptr, {}, {}, true, false });
            });
            with_tree_call(&NativeTree::add_event_handler, node, testing::recorder(log, "n"));
        }
        ~TimerFixture() { install_tree(nullptr); }
        // A tap that waits for a possible second one, as the tap recogniser leaves it.
        std::vector<std::pair<NodeId, NativeEvent>> hold_tap(double x, double y)
        {
            return run_gesture_step(node, [x, y](GestureState& s, std::vector<GestureOutput>& out) {
                uint64_t token = s.next_token();
                s.pending_tap = PendingTap { x, y, 1.0, token };
                out.push_back(TapTimerRequest { token });
            });
        }
    };

    const std::string TAP_AT = "n:" + std::to_string(int(EventKind::TapAt));
    const std::string LONG_PRESS = "n:" + std::to_string(int(EventKind::LongPress));

    TEST(GestureTimers, HeldTapIsReleasedByItsTimer)
    {
        on_fresh_thread([] {
            TimerFixture t;
            EXPECT_EQ(gesture_timer_delay(GestureTimerKind::Tap), 300u);
            EXPECT_EQ(gesture_timer_delay(GestureTimerKind::LongPress), 500u);
            EXPECT_TRUE(t.hold_tap(4, 5).empty());
            EXPECT_TRUE(t.log.empty());
            EXPECT_EQ(UiLoop::pending_delayed(), 1u) << "the timer task waits on its delay";
            UiLoop::run_delayed();
            UiLoop::run_turn();
            EXPECT_EQ(t.log, (std::vector<std::string> { TAP_AT }));
            EXPECT_FALSE(gesture_state_snapshot(t.node)->pending_tap);
        });
    }

    TEST(GestureTimers, ReplacedPendingTapDispatchesNothing)
    {
        on_fresh_thread([] {
            TimerFixture t;
            t.hold_tap(1, 1);
            t.hold_tap(2, 2); // a newer tap replaced the first one's token
            UiLoop::run_delayed();
            UiLoop::run_turn();
            EXPECT_EQ(t.log, (std::vector<std::string> { TAP_AT })) << "only the newer token fires";
        });
    }

    TEST(GestureTimers, NodeRemovedBeforeItsTimerDispatchesNothing)
    {
        on_fresh_thread([] {
            TimerFixture t;
            t.hold_tap(1, 1);
            remove_gesture_state(t.node);
            UiLoop::run_delayed();
            UiLoop::run_turn();
            EXPECT_TRUE(t.log.empty());
            EXPECT_FALSE(has_gesture_state(t.node)) << "the timer does not bring the record back";
        });
    }

    struct LongPressCase {
        const char* name;
        bool released;
        bool moved;
        bool fires;
    };

    TEST(GestureTimers, LongPressTable)
    {
        const LongPressCase cases[] = {
            { "held still fires", false, false, true },
            { "released first", true, false, false },
            { "moved beyond the slop", false, true, false },
        };
        for (const LongPressCase& c : cases) {
            on_fresh_thread([&] {
                TimerFixture t;
                t.log.clear();
                run_gesture_step(t.node, [](GestureState& s, std::vector<GestureOutput>& out) {
                    s.press = Vec2 { 7, 8 };
                    s.long_press_token = s.next_token();
                    out.push_back(LongPressTimerRequest { s.long_press_token });
                });
                std::vector<GestureOutput> ignored;
                with_gesture_state(
                    t.node,
                    [&](GestureState& s, std::vector<GestureOutput>&) {
                        if (c.released) {
                            s.press.reset();
                            s.long_press_token = 0;
                        }
                        if (c.moved)
                            s.moved = true;
                    },
                    ignored);
                UiLoop::run_delayed();
                UiLoop::run_turn();
                EXPECT_EQ(t.log.size(), c.fires ? 1u : 0u) << c.name;
                if (c.fires) {
                    EXPECT_EQ(t.log[0], LONG_PRESS) << c.name;
                    auto s = gesture_state_snapshot(t.node);
                    EXPECT_TRUE(s->long_press_fired) << c.name;
                    EXPECT_EQ(s->long_press_token, 0u) << c.name;
                }
            });
        }
    }

}
}
