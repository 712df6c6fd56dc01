#include <zub/core/input/gesture.hpp>

#include <cmath>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <zub/reactive/panic.hpp>
#include <zub/testing/fresh_thread.hpp>

using namespace zub::core;

namespace {

using zub::testing::on_fresh_thread;

NodeId node(uint32_t index) { return NodeId { index, 1 }; }

struct DragSample {
    uint8_t phase;
    double time;
    Vec2 translation;
    std::optional<Vec2> native;
};

struct DragCase {
    const char* name;
    std::vector<DragSample> samples;
    Vec2 velocity;
};

TEST(VelocityTracker, DragVelocityTable)
{
    const DragCase cases[] = {
        { "one instant gives zero", { { 0, 1.0, { 0, 0 }, {} }, { 2, 1.0, { 30, 0 }, {} } }, { 0, 0 } },
        { "two samples 0.15 s apart are outside the 0.1 s window",
            { { 0, 1.0, { 0, 0 }, {} }, { 2, 1.15, { 30, 0 }, {} } }, { 0, 0 } },
        { "samples 0.05 s apart give the slope", { { 0, 1.0, { 0, 0 }, {} }, { 1, 1.05, { 10, -5 }, {} } },
            { 200, -100 } },
        { "oldest and newest within the window, middle ignored",
            { { 0, 1.0, { 0, 0 }, {} }, { 1, 1.02, { 50, 0 }, {} }, { 1, 1.08, { 8, 0 }, {} } }, { 100, 0 } },
        { "a window span below 1 ms gives zero", { { 0, 1.0, { 0, 0 }, {} }, { 1, 1.0005, { 10, 0 }, {} } },
            { 0, 0 } },
        { "an ending native velocity wins",
            { { 0, 1.0, { 0, 0 }, {} }, { 2, 1.05, { 10, 0 }, Vec2 { 321, 7 } } }, { 321, 7 } },
        { "a native velocity with changed is discarded by the same call",
            { { 0, 1.0, { 0, 0 }, {} }, { 1, 1.05, { 10, 0 }, Vec2 { 999, 0 } }, { 2, 1.1, { 20, 0 }, {} } },
            { 200, 0 } },
        { "began clears the samples of the previous drag",
            { { 0, 1.0, { 0, 0 }, {} }, { 1, 1.05, { 100, 0 }, {} }, { 0, 1.06, { 0, 0 }, {} },
                { 1, 1.08, { 2, 0 }, {} } },
            { 100, 0 } },
    };
    for (const DragCase& c : cases) {
        on_fresh_thread([&] {
            for (const DragSample& s : c.samples)
                track_drag(node(1), s.phase, s.native, s.time, s.translation);
            Vec2 v = gesture_velocity(node(1), GestureKind::Drag);
            EXPECT_NEAR(v.x, c.velocity.x, 1e-6) << c.name;
            EXPECT_NEAR(v.y, c.velocity.y, 1e-6) << c.name;
        });
    }
}

TEST(VelocityTracker, SamplesOlderThanTwoTenthsAreDropped)
{
    on_fresh_thread([] {
        track_drag(node(1), 0, {}, 0.2499, { 0, 0 });
        track_drag(node(1), 1, {}, 0.25, { 1, 0 });
        track_drag(node(1), 1, {}, 0.45, { 2, 0 });
        auto state = gesture_state_snapshot(node(1));
        ASSERT_TRUE(state);
        ASSERT_EQ(state->drag_samples.size(), 2u) << "0.2 s old stays, a hair older goes";
        EXPECT_EQ(state->drag_samples.front().time, 0.25);
        // A sample far in the future never empties the buffer: the new sample always stays.
        track_drag(node(1), 1, {}, 100.0, { 3, 0 });
        EXPECT_EQ(gesture_state_snapshot(node(1))->drag_samples.size(), 1u);
    });
}

TEST(VelocityTracker, OverrideSurvivesOnlyUntilTheNextCall)
{
    on_fresh_thread([] {
        track_drag(node(1), 0, {}, 1.0, { 0, 0 });
        set_velocity_override(node(1), GestureKind::Drag, { 500, 0 });
        track_drag(node(1), 2, {}, 1.05, { 10, 0 });
        EXPECT_EQ(gesture_velocity(node(1), GestureKind::Drag), (Vec2 { 500, 0 }));

        track_drag(node(2), 0, {}, 1.0, { 0, 0 });
        set_velocity_override(node(2), GestureKind::Drag, { 500, 0 });
        track_drag(node(2), 1, {}, 1.05, { 10, 0 });
        track_drag(node(2), 2, {}, 1.1, { 20, 0 });
        EXPECT_NEAR(gesture_velocity(node(2), GestureKind::Drag).x, 200, 1e-6)
            << "discarded by the changed call";
    });
}

TEST(VelocityTracker, PanSumsDeltasAndBeganResets)
{
    on_fresh_thread([] {
        track_pan(node(1), 0, { 5, 0 }, 1.0);
        track_pan(node(1), 1, { 5, 0 }, 1.05);
        EXPECT_EQ(gesture_state_snapshot(node(1))->pan_translation, (Vec2 { 10, 0 }));
        EXPECT_NEAR(gesture_velocity(node(1), GestureKind::Pan).x, 100, 1e-6);
        EXPECT_EQ(gesture_velocity(node(1), GestureKind::Drag), (Vec2 {}))
            << "other kinds read the drag tracker";
        track_pan(node(1), 0, { 5, 0 }, 2.0);
        EXPECT_EQ(gesture_state_snapshot(node(1))->pan_translation, (Vec2 { 5, 0 }));

        set_velocity_override(node(1), GestureKind::Pan, { -40, 9 });
        track_pan(node(1), 2, { 1, 0 }, 2.01);
        EXPECT_EQ(gesture_velocity(node(1), GestureKind::Pan), (Vec2 { -40, 9 }));
        EXPECT_EQ(gesture_velocity(node(1), GestureKind::Drag), (Vec2 {}));
    });
}

struct KindCase {
    const char* name;
    std::vector<std::pair<GestureKind, bool>> registered;
    bool taps;
    bool drags;
};

TEST(GestureRegistry, HandlesKindTable)
{
    const KindCase cases[] = {
        { "no synthesis handles everything", { { GestureKind::LongPress, false } }, true, true },
        { "synthesised long press without tap hands taps on", { { GestureKind::LongPress, true } }, false,
            false },
        { "synthesised long press with tap keeps taps",
            { { GestureKind::LongPress, true }, { GestureKind::Tap, false } }, true, false },
        { "synthesised press with double tap keeps taps",
            { { GestureKind::Press, true }, { GestureKind::DoubleTap, false } }, true, false },
        { "synthesised touches with drag keeps drags",
            { { GestureKind::Touches, true }, { GestureKind::Drag, false } }, true, true },
        { "synthesised touches alone hands drags on", { { GestureKind::Touches, true } }, true, false },
    };
    for (const KindCase& c : cases) {
        on_fresh_thread([&] {
            for (auto [kind, synth] : c.registered)
                register_gesture(node(3), kind, synth);
            EXPECT_EQ(handles_kind(node(3), GestureKind::Tap), c.taps) << c.name;
            EXPECT_EQ(handles_kind(node(3), GestureKind::Drag), c.drags) << c.name;
            EXPECT_TRUE(handles_kind(node(3), GestureKind::Pan)) << c.name;
        });
    }
}

TEST(GestureRegistry, RecordsAndDefaults)
{
    on_fresh_thread([] {
        EXPECT_FALSE(has_gesture_state(node(1)));
        EXPECT_TRUE(handles_kind(node(1), GestureKind::Tap));
        EXPECT_EQ(gesture_velocity(node(1), GestureKind::Drag), (Vec2 {}));
        for (GestureKind kind :
            { GestureKind::Hover, GestureKind::Pinch, GestureKind::Rotate, GestureKind::Pan }) {
            register_gesture(node(10 + uint32_t(kind)), kind, true);
            auto s = gesture_state_snapshot(node(10 + uint32_t(kind)));
            ASSERT_TRUE(s) << gesture_kind_name(kind);
            EXPECT_FALSE(s->has_tap || s->has_double_tap || s->has_drag || s->synth_press
                || s->synth_long_press || s->synth_double_tap || s->synth_touches)
                << gesture_kind_name(kind);
            EXPECT_EQ(s->drag_axis, DragAxis::Free);
        }
        register_gesture(node(2), GestureKind::DoubleTap, true);
        auto s = gesture_state_snapshot(node(2));
        EXPECT_TRUE(s->has_double_tap && s->synth_double_tap);
        set_drag_axis(node(2), DragAxis::Vertical);
        EXPECT_EQ(gesture_state_snapshot(node(2))->drag_axis, DragAxis::Vertical);

        std::vector<GestureOutput> out;
        with_gesture_state(
            node(4),
            [](GestureState& st, std::vector<GestureOutput>& o) {
                st.press = Vec2 { 1, 2 };
                o.push_back(LongPressTimerRequest { st.next_token() });
            },
            out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(std::get<LongPressTimerRequest>(out[0]).token, 1u) << "the first token is 1";
        auto pressed = pressed_nodes();
        ASSERT_EQ(pressed.size(), 1u);
        EXPECT_EQ(pressed[0], node(4));
        remove_gesture_state(node(4));
        EXPECT_FALSE(has_gesture_state(node(4)));
        EXPECT_TRUE(pressed_nodes().empty());
    });
}

TEST(GestureRegistry, StepCallingBackIntoTheRegistryPanics)
{
    on_fresh_thread([] {
        std::vector<GestureOutput> out;
        EXPECT_THROW(
            with_gesture_state(
                node(1), [](GestureState&, std::vector<GestureOutput>&) { (void)has_gesture_state(node(1)); },
                out),
            zub::Panic);
        EXPECT_TRUE(has_gesture_state(node(1))) << "the borrow is released after the panic";
    });
}

TEST(GestureRegistry, TokenCounterSkipsZero)
{
    GestureState s;
    s.token_counter = ~uint64_t(0);
    EXPECT_EQ(s.next_token(), 1u);
}

}
