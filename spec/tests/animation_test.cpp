#include <zub/spec/animation.hpp>

#include <cmath>
#include <gtest/gtest.h>

using namespace zub::spec;

namespace {

TEST(SpringDuration, SettlingTimeCases)
{
    struct Case {
        const char* name;
        double response, damping;
        uint32_t ms;
    } cases[] = {
        { "critical", 0.5, 1.0, 735 },
        { "zero_response", 0, 1, 50 },
        { "negative_response", -1, 0.5, 50 },
        { "raised_to_minimum", 0.01, 1.0, 50 },
        { "under_damped", 0.5, 0.5, 1123 },
        { "heavily_over_damped_capped", 1, 50, 30000 },
        { "undamped_capped", 1, 0, 30000 },
        { "nan_damping_counts_as_zero", 1, NAN, 30000 },
        { "nan_response", NAN, 1, 50 },
    };
    for (const Case& c : cases) {
        Animation a = Animation::spring(c.response, c.damping);
        EXPECT_EQ(a.duration_ms, c.ms) << c.name;
        EXPECT_EQ(a.curve.tag, Curve::Tag::Spring);
        EXPECT_EQ(a.delay_ms, 0u);
        EXPECT_EQ(a.repeat, 0u);
        EXPECT_FALSE(a.autoreverse);
    }
    // The arguments are kept unchanged in the curve.
    Animation a = Animation::spring(0.3, -2);
    EXPECT_EQ(a.curve.response, 0.3);
    EXPECT_EQ(a.curve.damping, -2);
}

TEST(CurveProgress, EasingCurves)
{
    struct Case {
        const char* name;
        Curve::Tag tag;
        double t, duration, expected;
    } cases[] = {
        { "linear_mid", Curve::Tag::Linear, 0.25, 1, 0.25 },
        { "ease_in", Curve::Tag::EaseIn, 0.5, 1, 0.25 },
        { "ease_out", Curve::Tag::EaseOut, 0.5, 1, 0.75 },
        { "ease_in_out_mid", Curve::Tag::EaseInOut, 0.5, 1, 0.5 },
        { "ease_in_out_quarter", Curve::Tag::EaseInOut, 0.25, 1, 0.15625 },
        { "negative_time", Curve::Tag::Linear, -1, 1, 0 },
        { "past_the_end", Curve::Tag::EaseIn, 3, 1, 1 },
        { "zero_duration", Curve::Tag::Linear, 0, 0, 1 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ((Curve { c.tag, 0, 0 }.progress(c.t, c.duration)), c.expected) << c.name;
}

TEST(CurveProgress, SpringIsAFunctionOfTimeOnly)
{
    Curve critical = Curve::spring(0.5, 1.0);
    EXPECT_EQ(critical.progress(0, 1), 0);
    EXPECT_EQ(critical.progress(-1, 1), 0);
    double w = 4 * M_PI;
    EXPECT_NEAR(critical.progress(0.1, 1), 1 - (1 + w * 0.1) * std::exp(-w * 0.1), 1e-12);
    EXPECT_EQ(critical.progress(0.1, 1), critical.progress(0.1, 99));
    // An under-damped spring overshoots 1 on its way.
    Curve bouncy = Curve::spring(1.0, 0.2);
    double peak = 0;
    for (double t = 0; t < 2; t += 0.01)
        peak = std::max(peak, bouncy.progress(t, 1));
    EXPECT_GT(peak, 1.2);
    // An over-damped spring approaches 1 from below without overshoot.
    Curve creep = Curve::spring(0.5, 3.0);
    for (double t = 0.01; t < 5; t += 0.05) {
        double p = creep.progress(t, 1);
        EXPECT_GT(p, 0);
        EXPECT_LT(p, 1);
    }
    EXPECT_EQ(Curve::spring(0, 1).progress(0.5, 1), 1);
}

TEST(AnimationSample, DelayRepeatAndAutoreverse)
{
    auto linear = [](uint32_t ms, uint32_t delay, uint32_t repeat, bool reverse) {
        return Animation { Curve {}, ms, delay, repeat, reverse };
    };
    struct Case {
        const char* name;
        Animation animation;
        double elapsed;
        bool finished;
        double progress;
    } cases[] = {
        { "before_delay", linear(1000, 500, 0, false), 0.4, false, 0 },
        { "after_delay", linear(1000, 500, 0, false), 0.75, false, 0.25 },
        { "nan_elapsed", linear(1000, 0, 0, false), NAN, false, 0 },
        { "infinite_elapsed", linear(1000, 0, 0, false), INFINITY, false, 0 },
        { "negative_zero", linear(1000, 0, 0, false), -0.0, false, 0 },
        { "zero_duration_finishes", linear(0, 0, 0, false), 0, true, 1 },
        { "ease_in_out_mid", Animation { Curve { Curve::Tag::EaseInOut }, 1000, 0, 0, false }, 0.5, false,
            0.5 },
        { "ease_in_out_end", Animation { Curve { Curve::Tag::EaseInOut }, 1000, 0, 0, false }, 1.0, true, 1 },
        { "reverse_second_play", linear(1000, 0, 1, true), 1.25, false, 0.75 },
        { "reverse_done_odd_repeat", linear(1000, 0, 1, true), 2.0, true, 0 },
        { "reverse_done_even_repeat", linear(1000, 0, 2, true), 3.5, true, 1 },
        { "repeat_without_reverse", linear(1000, 0, 2, false), 2.25, false, 0.25 },
        { "forever", linear(1000, 0, REPEAT_FOREVER, false), 1e9 + 0.5, false, 0.5 },
        { "forever_reversing", linear(1000, 0, REPEAT_FOREVER, true), 3.25, false, 0.75 },
    };
    for (const Case& c : cases) {
        auto [finished, progress] = c.animation.sample(c.elapsed);
        EXPECT_EQ(finished, c.finished) << c.name;
        EXPECT_NEAR(progress, c.progress, 1e-9) << c.name;
    }
}

TEST(AnimationSample, SpringRestartsFromRestEachPlay)
{
    Animation a = Animation::spring(0.5, 1.0);
    a.repeat = 1;
    double d = a.duration_ms / 1000.0;
    auto first = a.sample(0.1);
    auto second = a.sample(d + 0.1);
    EXPECT_FALSE(first.first);
    EXPECT_NEAR(first.second, second.second, 1e-9);
    EXPECT_EQ(a.sample(2 * d + 0.01), std::make_pair(true, 1.0));
}

}
