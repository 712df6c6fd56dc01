#include <zub/core/size_class.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace zub::core;

namespace {

using C = WindowSizeClass;

TEST(SizeClasses, Thresholds)
{
    struct Case {
        double width, height;
        C w, h;
    } cases[] = {
        { 599.9, 479.9, C::Compact, C::Compact },
        { 600, 480, C::Medium, C::Medium },
        { 839.9, 899.9, C::Medium, C::Medium },
        { 840, 900, C::Expanded, C::Expanded },
        { 1199.9, 2000, C::Expanded, C::Expanded },
        { 1200, 0, C::Large, C::Compact },
        { 1599.9, -5, C::Large, C::Compact },
        { 1600, 900, C::ExtraLarge, C::Expanded },
        { 1e9, 1e9, C::ExtraLarge, C::Expanded },
        { NAN, NAN, C::Compact, C::Compact },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SizeClasses classes = size_classes_for_size(c.width, c.height);
        EXPECT_EQ(classes.width, c.w);
        EXPECT_EQ(classes.height, c.h);
    }
}

TEST(SizeClasses, MeasurementsReachEffectiveOnlyWhenTheyCrossAThreshold)
{
    SizeClassState state;
    EXPECT_FALSE(state.effective());
    EXPECT_TRUE(state.record_measurement(size_classes_for_size(800, 600)));
    EXPECT_EQ(state.effective(), (SizeClasses { C::Medium, C::Medium }));
    // 830 is still medium: measured is written again, effective untouched, no flush.
    EXPECT_FALSE(state.record_measurement(size_classes_for_size(830, 600)));
    EXPECT_EQ(state.measured(), (SizeClasses { C::Medium, C::Medium }));
    EXPECT_TRUE(state.record_measurement(size_classes_for_size(900, 600)));
    EXPECT_EQ(state.effective(), (SizeClasses { C::Expanded, C::Medium }));
}

TEST(SizeClasses, ForcingOverridesMeasurementsUntilCleared)
{
    SizeClassState state;
    state.record_measurement(size_classes_for_size(800, 600));
    SizeClasses compact { C::Compact, C::Compact };
    EXPECT_TRUE(state.force(compact));
    EXPECT_FALSE(state.force(compact));
    EXPECT_FALSE(state.record_measurement(size_classes_for_size(2000, 1000)));
    EXPECT_EQ(state.effective(), compact);
    EXPECT_EQ(state.measured(), (SizeClasses { C::ExtraLarge, C::Expanded }));
    EXPECT_TRUE(state.clear_forced());
    EXPECT_FALSE(state.forced());
    EXPECT_EQ(state.effective(), (SizeClasses { C::ExtraLarge, C::Expanded }));
    // Clearing again when effective already equals measured asks for no flush.
    EXPECT_FALSE(state.clear_forced());
}

TEST(SizeClasses, ClearingBeforeAnyMeasurementKeepsTheForcedClasses)
{
    SizeClassState state;
    SizeClasses large { C::Large, C::Expanded };
    EXPECT_TRUE(state.force(large));
    EXPECT_FALSE(state.clear_forced());
    EXPECT_EQ(state.effective(), large);
    EXPECT_FALSE(state.forced());
    // The next measurement reaches effective again.
    EXPECT_TRUE(state.record_measurement(size_classes_for_size(100, 100)));
    EXPECT_EQ(state.effective(), (SizeClasses { C::Compact, C::Compact }));
}

}
