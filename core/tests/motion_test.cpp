#include <zub/core/motion/motion.hpp>

#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "ui_loop.hpp"
#include <zub/core/environment/launch_env.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/testing/fresh_thread.hpp>

using namespace zub::core;
namespace reactive = zub::reactive;

namespace {

using zub::testing::on_fresh_thread;

// A timed animation record: linear progress over the duration after the delay, repeated.
struct TestAnimation {
    uint32_t duration_ms { 100 };
    uint32_t delay_ms { 0 };
    uint32_t repeat { 0 };
    std::pair<bool, double> sample(double elapsed) const
    {
        double t = elapsed - delay_ms / 1000.0;
        double d = duration_ms / 1000.0;
        if (repeat == 0xFFFFFFFFu)
            return { false, d > 0 ? std::fmod(std::max(t, 0.0), d) / d : 1.0 };
        double total = (repeat + 1.0) * d;
        if (t >= total)
            return { true, 1.0 };
        if (t <= 0)
            return { false, 0.0 };
        return { false, std::fmod(t, d) / d };
    }
};
static_assert(TimedAnimation<TestAnimation>);

// A frame host the test drives: every request is answered by the next call of frame(dt).
struct Frames {
    std::vector<TickClosure> pending;
    double now { 10.0 };
    void install()
    {
        install_frame_host(std::make_shared<const std::function<FrameRequestHandle(NodeId, TickClosure)>>(
            [this](NodeId, TickClosure tick) -> FrameRequestHandle {
                pending.push_back(std::move(tick));
                return nullptr;
            }));
    }
    // One displayed frame dt seconds after the previous one; false when nothing had asked for it.
    bool frame(double dt)
    {
        now += dt;
        if (pending.empty())
            return false;
        auto ticks = std::exchange(pending, {});
        for (auto& tick : ticks)
            tick(TickInfo { std::nullopt, now });
        return true;
    }
};

MotionStepRef tween(
    const Animated<double>& value, double target, double duration, Easing easing = Easing::linear())
{
    return std::make_shared<TweenStep<double>>(easing, value, target, duration);
}

TEST(Tween, DurationZeroJumpsAndPassesTheWholeFrameOn)
{
    on_fresh_thread([] {
        auto a = Animated<double>::create(0.0);
        auto driver = tween(a, 5.0, 0.0)->start();
        ASSERT_TRUE(driver);
        EXPECT_TRUE(*a.animating_untracked());
        DriveOutcome out = driver->advance(0.016);
        EXPECT_EQ(out.result, DriveResult::Finished);
        EXPECT_EQ(out.leftover, 0.016);
        EXPECT_EQ(*a.value_untracked(), 5.0);
        EXPECT_FALSE(*a.animating_untracked());
    });
}

TEST(Tween, WritesVelocityPerFrameAndLeavesItOnAZeroFrame)
{
    on_fresh_thread([] {
        auto a = Animated<double>::create(0.0);
        auto driver = tween(a, 100.0, 1.0)->start();
        driver->advance(0.1);
        EXPECT_NEAR(*a.value_untracked(), 10.0, 1e-9);
        EXPECT_NEAR(*a.velocity_untracked(), 100.0, 1e-6);
        driver->advance(0.0);
        EXPECT_NEAR(*a.velocity_untracked(), 100.0, 1e-6) << "dt 0 leaves the velocity";
        driver->advance(0.2);
        EXPECT_NEAR(*a.value_untracked(), 30.0, 1e-9);
        EXPECT_NEAR(*a.velocity_untracked(), 100.0, 1e-6);
        DriveOutcome end = driver->advance(0.75);
        EXPECT_EQ(end.result, DriveResult::Finished);
        EXPECT_NEAR(end.leftover, 0.05, 1e-9);
        EXPECT_EQ(*a.value_untracked(), 100.0);
        EXPECT_EQ(*a.velocity_untracked(), 0.0);
    });
}

TEST(Tween, SupersededTweenStaysSilentUntilItsOwnEnd)
{
    on_fresh_thread([] {
        auto a = Animated<double>::create(0.0);
        auto old_driver = tween(a, 100.0, 0.3)->start();
        old_driver->advance(0.1);
        auto new_driver = tween(a, -50.0, 1.0)->start();
        double before = *a.value_untracked();

        DriveOutcome out = old_driver->advance(0.1);
        EXPECT_EQ(out.result, DriveResult::Running);
        EXPECT_EQ(*a.value_untracked(), before) << "the old tween writes nothing";
        new_driver->advance(0.1);
        double moved = *a.value_untracked();
        EXPECT_LT(moved, before);

        out = old_driver->advance(0.15);
        EXPECT_EQ(out.result, DriveResult::Finished);
        EXPECT_NEAR(out.leftover, 0.05, 1e-9) << "the part of the frame after its own end";
        EXPECT_EQ(*a.value_untracked(), moved);
        EXPECT_TRUE(*a.animating_untracked()) << "the newer motion owns the flag";
    });
}

TEST(Tween, StartOnADisposedValueYieldsNoDriver)
{
    on_fresh_thread([] {
        auto scope = reactive::Scope::new_child();
        auto saved = reactive::current_scope();
        reactive::restore_owner(scope);
        auto a = Animated<double>::create(1.0);
        reactive::restore_owner(saved);
        auto live_driver = tween(a, 2.0, 1.0)->start();
        reactive::Scope::dispose(scope);
        EXPECT_FALSE(tween(a, 2.0, 1.0)->start());
        EXPECT_EQ(live_driver->advance(0.1).result, DriveResult::Gone);
    });
}

TEST(SpecTween, LeftoverOfAFiniteAndAForeverAnimation)
{
    on_fresh_thread([] {
        auto a = Animated<double>::create(0.0);
        TestAnimation twice { 100, 50, 1 };
        SpecTweenStep<double, TestAnimation> step(twice, a, 10.0);
        auto driver = step.start();
        EXPECT_EQ(driver->advance(0.2).result, DriveResult::Running);
        DriveOutcome end = driver->advance(0.1);
        EXPECT_EQ(end.result, DriveResult::Finished);
        EXPECT_NEAR(end.leftover, 0.05, 1e-9) << "delay 0.05 + 2 × 0.1 ends 0.05 before the frame";
        EXPECT_EQ(*a.value_untracked(), 10.0);

        TestAnimation forever { 100, 0, 0xFFFFFFFFu };
        SpecTweenStep<double, TestAnimation> endless(forever, a, 0.0);
        EXPECT_TRUE(endless.repeats_forever());
        auto d = endless.start();
        for (double dt : { 0.05, 0.5, 3.0 })
            EXPECT_EQ(d->advance(dt).leftover, 0.0);
    });
}

TEST(Animated, CaptureRestoresValueAndVelocity)
{
    on_fresh_thread([] {
        auto a = Animated<double>::create(3.0);
        a.set_velocity(120.0);
        auto restore = a.capture();
        ASSERT_TRUE(restore);
        a.set(9.0);
        EXPECT_EQ(*a.velocity_untracked(), 0.0);
        (*restore)();
        EXPECT_EQ(*a.value_untracked(), 3.0);
        EXPECT_EQ(*a.velocity_untracked(), 120.0);
        (*restore)();
        EXPECT_EQ(*a.velocity_untracked(), 120.0);
    });
}

TEST(Animated, SetDuringAnimateToCancelsTheStoredRun)
{
    on_fresh_thread([] {
        Frames frames;
        frames.install();
        auto a = Animated<double>::create(0.0);
        AnimationHandleRef handle = a.animate_to(10.0, TestAnimation { 1000, 0, 0 });
        std::vector<AnimationStatus> seen;
        handle->on_finish([&](AnimationStatus s) { seen.push_back(s); });
        frames.frame(0.1);
        EXPECT_TRUE(*a.animating_untracked());
        a.set(4.0);
        EXPECT_EQ(handle->status(), AnimationStatus::Cancelled);
        EXPECT_EQ(seen, (std::vector<AnimationStatus> { AnimationStatus::Cancelled }));
        EXPECT_EQ(*a.value_untracked(), 4.0);
        EXPECT_EQ(*a.velocity_untracked(), 0.0);
        EXPECT_FALSE(*a.animating_untracked());
        frames.frame(0.1); // the request made before the cancel fires and is ignored
        EXPECT_FALSE(frames.frame(0.1)) << "the cancelled run asks for no more frames";
    });
}

TEST(Choreography, SequencePassesLeftoverTimeOn)
{
    on_fresh_thread([] {
        auto a = Animated<double>::create(0.0);
        auto seq = RunningNode::start(
            MotionNode::sequence({ MotionNode::delay(0.1), MotionNode::step(tween(a, 1.0, 0.2)) }));
        DriveOutcome first = seq->advance(0.25);
        EXPECT_EQ(first.result, DriveResult::Running);
        EXPECT_NEAR(*a.value_untracked(), 0.75, 1e-9) << "0.15 s of the frame reached the tween";
        DriveOutcome second = seq->advance(0.25);
        EXPECT_EQ(second.result, DriveResult::Finished);
        EXPECT_NEAR(second.leftover, 0.2, 1e-9);
    });
}

TEST(Choreography, ParallelFinishesWithTheSmallestLeftover)
{
    on_fresh_thread([] {
        auto a = Animated<double>::create(0.0);
        auto b = Animated<double>::create(0.0);
        auto par = RunningNode::start(MotionNode::parallel({ MotionNode::step(tween(a, 1.0, 0.1)),
            MotionNode::step(tween(b, 1.0, 0.25)), MotionNode::delay(0.2) }));
        EXPECT_EQ(par->advance(0.15).result, DriveResult::Running);
        DriveOutcome out = par->advance(0.15);
        EXPECT_EQ(out.result, DriveResult::Finished);
        EXPECT_NEAR(out.leftover, 0.05, 1e-9)
            << "min of the 0.1 delay leftover, the 0.05 tween leftover and dt";
    });
}

TEST(Choreography, RepeatCountsAndZeroCount)
{
    on_fresh_thread([] {
        auto a = Animated<double>::create(0.0);
        auto rep = RunningNode::start(MotionNode::repeat(MotionNode::step(tween(a, 1.0, 0.1)), 3));
        EXPECT_EQ(rep->advance(0.1).result, DriveResult::Running);
        EXPECT_EQ(rep->advance(0.1).result, DriveResult::Running);
        DriveOutcome end = rep->advance(0.125);
        EXPECT_EQ(end.result, DriveResult::Finished);
        EXPECT_NEAR(end.leftover, 0.025, 1e-9) << "three iterations take 0.3 s";

        auto zero = RunningNode::start(MotionNode::repeat(MotionNode::step(tween(a, 1.0, 0.1)), 0));
        DriveOutcome z = zero->advance(0.02);
        EXPECT_EQ(z.result, DriveResult::Finished);
        EXPECT_EQ(z.leftover, 0.02);
        EXPECT_FALSE(MotionNode::repeat(MotionNode::step(tween(a, 1.0, 0.1)), 0).repeats_forever());
    });
}

// Counts its starts; each run takes no time.
struct CountingStep : MotionStep {
    int starts = 0;
    struct Instant : MotionDriver {
        DriveOutcome advance(double dt) override { return { DriveResult::Finished, dt }; }
        void stop() override { }
    };
    MotionDriverBox start() override
    {
        ++starts;
        return std::make_unique<Instant>();
    }
    void finish_now() override { }
    bool repeats_forever() const override { return false; }
    std::optional<RestoreFn> capture() override { return std::nullopt; }
    NodeId owner_root() const override { return NodeId::null(); }
};

TEST(Choreography, ForeverRepeatOfAZeroTimeBodyIsCappedPerFrame)
{
    on_fresh_thread([] {
        auto counting = std::make_shared<CountingStep>();
        auto rep = RunningNode::start(MotionNode::repeat_forever(MotionNode::step(counting)));
        EXPECT_EQ(counting->starts, 1);
        DriveOutcome out = rep->advance(0.016);
        EXPECT_EQ(out.result, DriveResult::Running);
        EXPECT_EQ(counting->starts, 1 + 63) << "at most 63 further iterations in one frame";
        rep->advance(0.016);
        EXPECT_EQ(counting->starts, 1 + 63 + 63) << "and it goes on at the next frame";
    });
}

TEST(Choreography, RunDrivesValuesOnTheFrameClockAndFinishes)
{
    on_fresh_thread([] {
        Frames frames;
        frames.install();
        auto a = Animated<double>::create(0.0);
        AnimationHandleRef handle = run(MotionNode::sequence(
            { MotionNode::step(tween(a, 1.0, 0.05)), MotionNode::step(tween(a, 3.0, 0.05)) }));
        EXPECT_EQ(handle->status(), AnimationStatus::Running);
        frames.frame(0.0); // first frame: dt 0
        for (int i = 0; i < 10 && handle->status() == AnimationStatus::Running; ++i)
            frames.frame(0.02);
        EXPECT_EQ(handle->status(), AnimationStatus::Finished);
        EXPECT_EQ(*a.value_untracked(), 3.0);
        EXPECT_FALSE(*a.animating_untracked());
        EXPECT_FALSE(frames.frame(0.02)) << "no more native requests once the run ended";
        EXPECT_FALSE(handle->cancel()) << "cancel on a finished run changes nothing";
        EXPECT_EQ(handle->status(), AnimationStatus::Finished);
    });
}

TEST(Choreography, EmptyGroupsFinishOnTheirFirstFrame)
{
    on_fresh_thread([] {
        Frames frames;
        frames.install();
        for (MotionNode node : { MotionNode::sequence({}), MotionNode::parallel({}) }) {
            AnimationHandleRef handle = run(node);
            EXPECT_EQ(handle->status(), AnimationStatus::Running);
            frames.frame(0.016);
            EXPECT_EQ(handle->status(), AnimationStatus::Finished);
        }
    });
}

TEST(Choreography, DisposedValueCancelsAtRun)
{
    on_fresh_thread([] {
        Frames frames;
        frames.install();
        auto scope = reactive::Scope::new_child();
        auto saved = reactive::current_scope();
        reactive::restore_owner(scope);
        auto a = Animated<double>::create(1.0);
        reactive::restore_owner(saved);
        reactive::Scope::dispose(scope);
        AnimationHandleRef handle = run(MotionNode::step(tween(a, 2.0, 0.1)));
        EXPECT_EQ(handle->status(), AnimationStatus::Cancelled);
        EXPECT_TRUE(frames.pending.empty()) << "a run that could not start asks for no frame";
    });
}

TEST(Choreography, ValueDisposedWhileRunningCancelsTheRun)
{
    on_fresh_thread([] {
        Frames frames;
        frames.install();
        auto scope = reactive::Scope::new_child();
        auto saved = reactive::current_scope();
        reactive::restore_owner(scope);
        auto a = Animated<double>::create(1.0);
        reactive::restore_owner(saved);
        AnimationHandleRef handle = run(MotionNode::step(tween(a, 2.0, 1.0)));
        frames.frame(0.1);
        reactive::Scope::dispose(scope);
        frames.frame(0.1);
        EXPECT_EQ(handle->status(), AnimationStatus::Cancelled);
    });
}

TEST(Choreography, ResetPutsValuesAndVelocitiesBackRepeatably)
{
    on_fresh_thread([] {
        Frames frames;
        frames.install();
        auto a = Animated<double>::create(1.0);
        auto b = Animated<double>::create(-2.0);
        b.set_velocity(7.0);
        AnimationHandleRef handle = run(MotionNode::parallel(
            { MotionNode::step(tween(a, 10.0, 1.0)), MotionNode::step(tween(b, 10.0, 1.0)) }));
        frames.frame(0.0);
        frames.frame(0.3);
        EXPECT_NE(*a.value_untracked(), 1.0);
        handle->reset();
        EXPECT_EQ(handle->status(), AnimationStatus::Cancelled);
        EXPECT_EQ(*a.value_untracked(), 1.0);
        EXPECT_EQ(*b.value_untracked(), -2.0);
        EXPECT_EQ(*b.velocity_untracked(), 7.0);
        a.set(5.0);
        handle->reset();
        EXPECT_EQ(*a.value_untracked(), 1.0);
    });
}

TEST(Choreography, ReducedMotionFinishesAtOnceUnlessItRepeatsForever)
{
    on_fresh_thread([] {
        Frames frames;
        frames.install();
        set_platform_reduce_motion(true);
        auto a = Animated<double>::create(0.0);
        auto b = Animated<double>::create(0.0);
        AnimationHandleRef handle = run(MotionNode::sequence(
            { MotionNode::step(tween(a, 4.0, 1.0)), MotionNode::step(tween(b, 6.0, 1.0)) }));
        EXPECT_EQ(handle->status(), AnimationStatus::Finished);
        EXPECT_EQ(*a.value_untracked(), 4.0);
        EXPECT_EQ(*b.value_untracked(), 6.0);
        std::optional<AnimationStatus> seen;
        handle->on_finish([&](AnimationStatus s) { seen = s; });
        EXPECT_EQ(seen, AnimationStatus::Finished) << "a completion registered afterwards is called at once";

        EXPECT_EQ(run(MotionNode::sequence({}))->status(), AnimationStatus::Finished);

        AnimationHandleRef forever = run(MotionNode::repeat_forever(MotionNode::step(tween(a, 0.0, 0.5))));
        EXPECT_EQ(forever->status(), AnimationStatus::Running);
        frames.frame(0.0);
        frames.frame(0.1);
        EXPECT_EQ(forever->status(), AnimationStatus::Running) << "forever runs ignore reduced motion";
        EXPECT_LT(*a.value_untracked(), 4.0);

        set_platform_reduce_motion(false);
        AnimationHandleRef running = run(MotionNode::step(tween(b, 0.0, 1.0)));
        frames.frame(0.1);
        set_platform_reduce_motion(true);
        frames.frame(0.1);
        EXPECT_EQ(running->status(), AnimationStatus::Finished) << "switching it on completes a running run";
        EXPECT_EQ(*b.value_untracked(), 0.0);
        set_platform_reduce_motion(false);
    });
}

TEST(Spring, StartedAtItsTargetFinishesOnTheFirstFrameExactly)
{
    on_fresh_thread([] {
        auto a = Animated<double>::create(2.5);
        SpringStep step(a, 2.5, { 320, 24, 1 });
        auto driver = step.start();
        DriveOutcome out = driver->advance(0.016);
        EXPECT_EQ(out.result, DriveResult::Finished);
        EXPECT_EQ(out.leftover, 0.0);
        EXPECT_EQ(*a.value_untracked(), 2.5);
        EXPECT_FALSE(*a.animating_untracked());
    });
}

TEST(Spring, RetargetKeepsMomentumAndTheOldDriverStopsSilently)
{
    on_fresh_thread([] {
        auto a = Animated<double>::create(0.0);
        SpringStep first(a, 100.0, { 320, 24, 1 });
        auto old_driver = first.start();
        for (int i = 0; i < 5; ++i)
            old_driver->advance(1.0 / 60);
        double x = *a.value_untracked();
        double v = *a.velocity_untracked();
        EXPECT_GT(v, 0.0);
        SpringStep second(a, -100.0, { 320, 24, 1 });
        auto new_driver = second.start();
        EXPECT_EQ(old_driver->advance(1.0 / 60).result, DriveResult::Finished);
        EXPECT_EQ(*a.value_untracked(), x) << "the old driver wrote nothing";
        new_driver->advance(1.0 / 60);
        EXPECT_GT(*a.value_untracked(), x) << "the new spring starts with the old momentum";
    });
}

TEST(Spring, LongFrameIsCappedAndZeroFrameChangesNothing)
{
    on_fresh_thread([] {
        auto a = Animated<double>::create(0.0);
        auto b = Animated<double>::create(0.0);
        SpringParams params { 100, 10, 1 };
        auto da = SpringStep(a, 1.0, params).start();
        auto db = SpringStep(b, 1.0, params).start();
        da->advance(1.0);
        db->advance(0.25);
        EXPECT_EQ(*a.value_untracked(), *b.value_untracked());
        double before = *a.value_untracked();
        da->advance(0.0);
        EXPECT_EQ(*a.value_untracked(), before);
    });
}

TEST(Decay, StopsAfter208FramesNearItsTarget)
{
    on_fresh_thread([] {
        auto a = Animated<double>::create(10.0);
        a.set_velocity(1000.0);
        EXPECT_NEAR(decay_target(10.0, 1000.0, 0.998), 10.0 + 499.4998, 1e-3);
        DecayStep step(a, 0.998);
        auto driver = step.start();
        EXPECT_NEAR(*a.target(), 10.0 + 499.4998, 1e-3);
        int frames = 0;
        DriveOutcome out;
        do {
            out = driver->advance(1.0 / 60);
            ++frames;
        } while (out.result == DriveResult::Running && frames < 1000);
        EXPECT_EQ(frames, 208);
        EXPECT_NEAR(*a.value_untracked(), 10.0 + 499.02, 0.01);
        EXPECT_EQ(*a.velocity_untracked(), 0.0);
        EXPECT_FALSE(*a.animating_untracked());
    });
}

TEST(Decay, SlowStartFinishesOnTheFirstFrameAndZeroFrameKeepsPosition)
{
    on_fresh_thread([] {
        auto a = Animated<double>::create(0.0);
        a.set_velocity(0.5);
        auto d = DecayStep(a, 0.998).start();
        EXPECT_EQ(d->advance(0.016).result, DriveResult::Finished);

        auto b = Animated<double>::create(3.0);
        b.set_velocity(500.0);
        auto e = DecayStep(b, 0.998).start();
        e->advance(0.0);
        EXPECT_EQ(*b.value_untracked(), 3.0);
        DecayStep finishing(b, 0.998);
        finishing.finish_now();
        EXPECT_NEAR(*b.value_untracked(), decay_target(3.0, 500.0, 0.998), 1e-9);
    });
}

TEST(Choreography, SpringRunSettlesThroughTheFrameClock)
{
    on_fresh_thread([] {
        Frames frames;
        frames.install();
        auto a = Animated<double>::create(0.0);
        AnimationHandleRef handle = run(MotionNode::spring(a, 50.0, { 320, 24, 1 }));
        int n = 0;
        while (handle->status() == AnimationStatus::Running && n++ < 600)
            frames.frame(1.0 / 60);
        EXPECT_EQ(handle->status(), AnimationStatus::Finished);
        EXPECT_EQ(*a.value_untracked(), 50.0);
    });
}

TEST(CallbackStep, DrivesTheCallbackAndFinishesWithTheRest)
{
    on_fresh_thread([] {
        std::vector<std::pair<bool, double>> calls;
        CallbackStep<TestAnimation> step(
            TestAnimation { 100, 0, 0 }, [&](bool done, double p) { calls.emplace_back(done, p); });
        auto d = step.start();
        EXPECT_EQ(d->advance(0.05).result, DriveResult::Running);
        DriveOutcome out = d->advance(0.08);
        EXPECT_EQ(out.result, DriveResult::Finished);
        EXPECT_NEAR(out.leftover, 0.03, 1e-9);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_NEAR(calls[0].second, 0.5, 1e-9);
        EXPECT_TRUE(calls[1].first);
        step.finish_now();
        EXPECT_EQ(calls.back(), (std::pair<bool, double> { true, 1.0 }));
    });
}

TEST(ImplicitAnimation, BodyEffectsRunWhileTheAnimationIsCurrentAndNestingRestores)
{
    on_fresh_thread([] {
        auto s = reactive::Signal<int>::create(0);
        std::vector<uint32_t> seen_durations;
        reactive::Effect::create_in_phase(
            [&] {
                (void)s.get();
                seen_durations.push_back(current_animation().duration_ms);
            },
            0);
        reactive::drain_effects();
        Animation outer;
        outer.curve = 0;
        outer.duration_ms = 300;
        Animation inner = outer;
        inner.duration_ms = 100;
        with_animation(outer, [&] {
            with_animation(inner, [&] { s.set(1); });
            EXPECT_EQ(current_animation().duration_ms, 300u);
            s.set(2);
        });
        EXPECT_FALSE(current_animation().present());
        ASSERT_EQ(seen_durations.size(), 3u);
        EXPECT_EQ(seen_durations[1], 100u);
        EXPECT_EQ(seen_durations[2], 300u);
    });
}

}

namespace {

TEST(Choreography, CancelFromAnEffectDuringTheAdvanceFinishesAfterIt)
{
    on_fresh_thread([] {
        Frames frames;
        frames.install();
        auto a = Animated<double>::create(0.0);
        AnimationHandleRef handle;
        std::vector<AnimationStatus> seen;
        reactive::Effect::create_in_phase(
            [&] {
                if (a.get() > 0.5 && handle)
                    handle->cancel();
            },
            0);
        reactive::drain_effects();
        handle = run(MotionNode::step(tween(a, 1.0, 1.0)));
        handle->on_finish([&](AnimationStatus s) { seen.push_back(s); });
        frames.frame(0.0);
        frames.frame(0.3);
        EXPECT_EQ(handle->status(), AnimationStatus::Running);
        frames.frame(0.3);
        EXPECT_EQ(handle->status(), AnimationStatus::Cancelled);
        EXPECT_EQ(seen, (std::vector<AnimationStatus> { AnimationStatus::Cancelled }));
        EXPECT_NEAR(*a.value_untracked(), 0.6, 1e-9) << "a cancelled run keeps the position reached";
        EXPECT_FALSE(*a.animating_untracked());
        frames.frame(0.1);
        EXPECT_FALSE(frames.frame(0.1)) << "its frame callback is gone";
    });
}

}

namespace {

TEST(Animated, SecondAnimateToCancelsTheFirstAndTakesOverFromItsPosition)
{
    on_fresh_thread([] {
        Frames frames;
        frames.install();
        auto a = Animated<double>::create(0.0);
        AnimationHandleRef first = a.animate_to(10.0, TestAnimation { 1000, 0, 0 });
        frames.frame(0.0);
        frames.frame(0.5);
        double reached = *a.value_untracked();
        EXPECT_NEAR(reached, 5.0, 1e-9);
        AnimationHandleRef second = a.animate_to(0.0, TestAnimation { 100, 0, 0 });
        EXPECT_EQ(first->status(), AnimationStatus::Cancelled);
        EXPECT_EQ(*a.value_untracked(), reached) << "cancelling does not jump";
        frames.frame(0.0);
        frames.frame(0.05);
        EXPECT_NEAR(*a.value_untracked(), reached / 2, 1e-9)
            << "the new tween starts where the old one stopped";
        frames.frame(0.1);
        EXPECT_EQ(second->status(), AnimationStatus::Finished);
        EXPECT_EQ(*a.value_untracked(), 0.0);
    });
}

zub::LocalTask await_run(AnimationHandleRef handle, std::optional<AnimationStatus>& out)
{
    out = co_await handle->wait();
}

TEST(Choreography, ATaskWaitsForTheEndOfARun)
{
    on_fresh_thread([] {
        zub::core::testing::UiLoop::install();
        zub::core::testing::UiLoop::clear();
        Frames frames;
        frames.install();
        auto a = Animated<double>::create(0.0);
        AnimationHandleRef handle = run(MotionNode::step(tween(a, 1.0, 0.1)));
        std::optional<AnimationStatus> seen;
        uint64_t task = spawn_task(await_run(handle, seen));
        EXPECT_FALSE(seen);
        frames.frame(0.0);
        frames.frame(0.2);
        EXPECT_EQ(handle->status(), AnimationStatus::Finished);
        zub::core::testing::UiLoop::run_turn(); // the wake posted a poll of the task
        EXPECT_EQ(seen, AnimationStatus::Finished);
        EXPECT_TRUE(task_finished(task));
    });
}

}
