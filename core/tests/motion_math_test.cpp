#include <zub/core/motion/easing.hpp>
#include <zub/core/motion/spring_motion.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace zub::core;

namespace {

std::vector<std::pair<const char*, Easing>> every_curve()
{
    std::vector<std::pair<const char*, Easing>> curves { { "linear", Easing::linear() },
        { "bezier ease", Easing::bezier(0.25, 0.1, 0.25, 1) },
        { "bezier overshoot", Easing::bezier(0.3, -0.6, 0.7, 1.6) },
        { "elastic", Easing::directional(EasingKind::Elastic, EaseMode::In, 6) },
        { "elastic tiny", Easing::directional(EasingKind::Elastic, EaseMode::In, -3) },
        { "bounce", Easing::directional(EasingKind::Bounce, EaseMode::In) } };
    for (EaseMode mode : { EaseMode::In, EaseMode::Out, EaseMode::InOut }) {
        curves.push_back({ "power", Easing::power(3, mode) });
        curves.push_back({ "sine", Easing::directional(EasingKind::Sine, mode) });
        curves.push_back({ "circle", Easing::directional(EasingKind::Circle, mode) });
        curves.push_back({ "exponential", Easing::directional(EasingKind::Exponential, mode) });
        curves.push_back({ "back", Easing::directional(EasingKind::Back, mode, 1.70158) });
    }
    return curves;
}

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne)
{
    for (const auto& [name, easing] : every_curve()) {
        SCOPED_TRACE(::testing::Message() << name << " mode " << int(easing.mode));
        EXPECT_NEAR(ease(easing, 0), 0.0, 1e-9);
        // Exponential In reaches exactly 2^0 = 1; every other curve is exact at the end too.
        EXPECT_NEAR(ease(easing, 1), 1.0, 1e-12);
        EXPECT_EQ(ease(easing, -3), ease(easing, 0)) << "clamped below";
        EXPECT_EQ(ease(easing, 7), ease(easing, 1)) << "clamped above";
        EXPECT_EQ(ease(easing, NAN), ease(easing, 0)) << "NaN counts as the start";
    }
}

TEST(Easing, SamplePoints)
{
    struct Case {
        const char* name;
        Easing easing;
        double t;
        double value;
        double tolerance;
    } cases[] = {
        { "power 2 in-out, first half", Easing::power(2, EaseMode::InOut), 0.25, 0.125, 1e-15 },
        { "power 2 in-out, second half", Easing::power(2, EaseMode::InOut), 0.75, 0.875, 1e-15 },
        { "power 2 out", Easing::power(2, EaseMode::Out), 0.5, 0.75, 1e-15 },
        { "symmetric bezier at its middle", Easing::bezier(0.42, 0, 0.58, 1), 0.5, 0.5, 0 },
        { "linear bezier", Easing::bezier(0, 0, 1, 1), 0.3, 0.3, 1e-6 },
        { "css ease at 0.25", Easing::bezier(0.25, 0.1, 0.25, 1), 0.25, 0.40851059, 1e-5 },
        { "sine in", Easing::directional(EasingKind::Sine, EaseMode::In), 0.5,
            1 - std::cos(std::numbers::pi / 4), 1e-15 },
        { "circle in", Easing::directional(EasingKind::Circle, EaseMode::In), 0.6, 0.2, 1e-12 },
        { "exponential in", Easing::directional(EasingKind::Exponential, EaseMode::In), 0.5, 1.0 / 32,
            1e-15 },
        { "back in dips below 0", Easing::directional(EasingKind::Back, EaseMode::In, 1.70158), 0.25,
            0.0625 * (2.70158 * 0.25 - 1.70158), 1e-15 },
        { "bounce first arc", Easing::directional(EasingKind::Bounce, EaseMode::In), 0.2, 7.5625 * 0.04,
            1e-15 },
        { "bounce last arc", Easing::directional(EasingKind::Bounce, EaseMode::In), 0.95,
            7.5625 * std::pow(0.95 - 21.0 / 22, 2) + 0.984375, 1e-15 },
        { "elastic", Easing::directional(EasingKind::Elastic, EaseMode::In, 3), 0.5,
            1 - std::pow(std::cos(std::numbers::pi / 4), 3) * std::cos(1.5 * std::numbers::pi), 1e-12 },
        { "elastic below 0.01 counts as 0.01", Easing::directional(EasingKind::Elastic, EaseMode::In, 0), 0.5,
            1 - std::pow(std::cos(std::numbers::pi / 4), 3) * std::cos(0.005 * std::numbers::pi), 1e-12 },
        { "mode ignored by bounce", Easing::directional(EasingKind::Bounce, EaseMode::Out), 0.2,
            7.5625 * 0.04, 1e-15 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ease(c.easing, c.t), c.value, c.tolerance);
    }
}

TEST(Easing, BezierFollowsTheCurve)
{
    // For a set of curve parameters, the answer's point on the curve has x within the tolerance of t.
    Easing curves[] = { Easing::bezier(0.25, 0.1, 0.25, 1), Easing::bezier(0.9, 0, 0.1, 1),
        Easing::bezier(0, 1, 1, 0), Easing::bezier(0.68, -0.55, 0.27, 1.55) };
    for (const Easing& e : curves) {
        for (double t = 0.01; t < 1; t += 0.07) {
            double y = ease(e, t);
            // Find s by dense search and compare y(s).
            double best_s = 0;
            double best_error = 1;
            for (int i = 0; i <= 200000; ++i) {
                double s = i / 200000.0;
                double u = 1 - s;
                double x = 3 * u * u * s * e.parameters[0] + 3 * u * s * s * e.parameters[2] + s * s * s;
                if (std::fabs(x - t) < best_error) {
                    best_error = std::fabs(x - t);
                    best_s = s;
                }
            }
            double u = 1 - best_s;
            double expected = 3 * u * u * best_s * e.parameters[1] + 3 * u * best_s * best_s * e.parameters[3]
                + best_s * best_s * best_s;
            EXPECT_NEAR(y, expected, 1e-4) << "t " << t;
        }
    }
}

TEST(Easing, Samples)
{
    EXPECT_EQ(easing_samples(Easing::linear(), 5), (std::vector<double> { 0, 0.25, 0.5, 0.75, 1 }));
    EXPECT_EQ(easing_samples(Easing::linear(), 1), (std::vector<double> { 0 }));
    EXPECT_TRUE(easing_samples(Easing::linear(), 0).empty());
    EXPECT_EQ(easing_samples(Easing::power(2, EaseMode::In), 3), (std::vector<double> { 0, 0.25, 1 }));
}

TEST(Spring, CriticallyDampedStepResponseRisesWithoutOvershoot)
{
    std::vector<double> samples = spring_response_samples({ 100, 20, 1 }, 200, 2.0);
    ASSERT_EQ(samples.size(), 200u);
    EXPECT_EQ(samples.front(), 0.0);
    for (size_t i = 1; i < samples.size(); ++i) {
        EXPECT_GE(samples[i], samples[i - 1]) << i;
        EXPECT_LT(samples[i], 1.0) << i;
    }
    EXPECT_NEAR(samples.back(), 0.99999993, 2e-8);
    EXPECT_EQ(spring_response_samples({ 100, 20, 1 }, 1, 2.0), (std::vector<double> { 0 }));
    EXPECT_TRUE(spring_response_samples({ 100, 20, 1 }, 0, 2.0).empty());
    // An underdamped spring does overshoot.
    std::vector<double> bouncy = spring_response_samples({ 320, 4, 1 }, 100, 1.0);
    EXPECT_GT(*std::max_element(bouncy.begin(), bouncy.end()), 1.0);
}

TEST(Spring, FramesAreCappedAndEmptyFramesChangeNothing)
{
    SpringParams params { 320, 24, 1 };
    MotionState long_frame { 0, 50 };
    MotionState capped { 0, 50 };
    spring_step(params, long_frame, 100, 1.0);
    spring_step(params, capped, 100, 0.25);
    EXPECT_EQ(long_frame, capped);
    for (double dt : { 0.0, -1.0, double(NAN) }) {
        MotionState state { 3, 4 };
        spring_step(params, state, 100, dt);
        EXPECT_EQ(state, (MotionState { 3, 4 })) << dt;
    }
    // One sub-step by hand: v += a·h, then x += h·v with the new velocity.
    MotionState one { 0, 0 };
    spring_step({ 1000, 0, 2 }, one, 1, 0.001);
    EXPECT_DOUBLE_EQ(one.velocity, 0.5);
    EXPECT_DOUBLE_EQ(one.position, 0.0005);
}

TEST(Spring, RestThresholds)
{
    SpringRest at_target = spring_rest_thresholds({ 320, 24, 1 }, 5, 0, 5);
    EXPECT_EQ(at_target.rest_delta, 2.220446049250313e-16);
    EXPECT_EQ(at_target.rest_speed, 2.220446049250313e-16);
    MotionState still { 5, 0 };
    spring_step({ 320, 24, 1 }, still, 5, 1.0 / 60);
    EXPECT_TRUE(spring_is_at_rest(at_target, still, 5)) << "finishes on its first frame";

    SpringRest moving = spring_rest_thresholds({ 400, 10, 1 }, 0, 2000, 50);
    EXPECT_DOUBLE_EQ(moving.rest_delta, 0.1) << "the velocity's swing 2000 / 20 outweighs the distance";
    EXPECT_DOUBLE_EQ(moving.rest_speed, 2.0);
    SpringRest nan_speed = spring_rest_thresholds({ 400, 10, 1 }, 0, NAN, 50);
    EXPECT_DOUBLE_EQ(nan_speed.rest_delta, 0.05);
}

TEST(Decay, TargetAndFrames)
{
    EXPECT_NEAR(decay_target(10, 1000, 0.998), 10 + 499.49983, 1e-4);
    EXPECT_EQ(decay_target(10, 1000, 0), 10);
    EXPECT_EQ(decay_target(10, 1000, NAN), 10);

    MotionState state { 0, 1000 };
    int frames = 0;
    bool finished = false;
    while (!finished && frames < 10000) {
        DecayAdvance step = decay_advance(state, 0.998, 1.0 / 60);
        state = step.state;
        finished = step.finished;
        ++frames;
    }
    EXPECT_EQ(frames, 208);
    EXPECT_NEAR(state.position, 499.02, 0.01);
    EXPECT_EQ(state.velocity, 0);

    DecayAdvance slow = decay_advance({ 3, 0.5 }, 0.998, 1.0 / 60);
    EXPECT_TRUE(slow.finished);
    DecayAdvance capped = decay_advance({ 0, 1000 }, 0.998, 1.0);
    DecayAdvance quarter = decay_advance({ 0, 1000 }, 0.998, 0.25);
    EXPECT_EQ(capped.state, quarter.state) << "a frame of 1 s counts as 250 ms";
    DecayAdvance still = decay_advance({ 7, 1000 }, 0.998, 0);
    EXPECT_EQ(still.state.position, 7);
    EXPECT_EQ(still.state.velocity, 1000);
    DecayAdvance zero_rate = decay_advance({ 7, 1000 }, 0, 1.0 / 60);
    EXPECT_EQ(zero_rate.state, (MotionState { 7, 0 }));
    EXPECT_TRUE(zero_rate.finished);
}

}
