#include <zub/core/windows/lifecycle_phase.hpp>
#include <zub/reactive/format.hpp>
#include <zub/reactive/log.hpp>
#include <zub/testing/own_process.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

using namespace zub::core;

namespace {

TEST(LifecyclePhase, ValuesNamesAndDeliveryWithoutTree)
{
    struct Case {
        uint8_t value;
        const char* name;
        bool delivered;
    } cases[] = {
        { 0, "WillLaunch", true },
        { 1, "DidLaunch", true },
        { 2, "DidBecomeActive", true },
        { 3, "WillResignActive", true },
        { 4, "WillEnterForeground", false },
        { 5, "DidEnterBackground", false },
        { 6, "DidReceiveMemoryWarning", false },
        { 7, "WillTerminate", true },
        { 8, "DidExit", true },
    };
    ASSERT_EQ(std::size(all_lifecycle_phases), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        LifecyclePhase phase = all_lifecycle_phases[i];
        EXPECT_EQ(static_cast<uint8_t>(phase), c.value);
        EXPECT_EQ(lifecycle_phase_name(phase), c.name);
        EXPECT_EQ(lifecycle_phase_from_value(c.value), phase);
        EXPECT_EQ(lifecycle_phase_delivered_without_tree(phase), c.delivered);
        EXPECT_EQ(zub::format("lifecycle: {}", phase), std::string("lifecycle: ") + c.name);
    }
}

TEST(LifecyclePhase, BytesAboveDidExitAreNoPhase)
{
    for (int value : { 9, 10, 64, 255 })
        EXPECT_EQ(lifecycle_phase_from_value(static_cast<uint8_t>(value)), std::nullopt) << value;
}

}

namespace {

TEST(LifecyclePhase, UndeliverablePhaseWarnsOncePerPhase)
{
    zub::testing::run_in_own_process([&] {
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        zub::testing::StderrCapture capture;
        check_lifecycle_supported(LifecyclePhase::DidEnterBackground);
        check_lifecycle_supported(LifecyclePhase::DidEnterBackground);
        check_lifecycle_supported(LifecyclePhase::WillLaunch);
        check_lifecycle_supported(LifecyclePhase::DidBecomeActive);
        check_lifecycle_supported(LifecyclePhase::DidReceiveMemoryWarning);
        capture.restore();
        zub::log::set_max_level(zub::log::Level::Info);
        EXPECT_EQ(capture.text(),
            "WARN  zub_core::lifecycle: an `on_lifecycle(DidEnterBackground)` handler was registered, but "
            "this "
            "backend "
            "never delivers that phase, so it will not run. Guard it with `zub::lifecycle_supported(..)` or "
            "a "
            "`zub::require_lifecycle!(..)` compile-time check (docs/lifecycle.md).\n"
            "WARN  zub_core::lifecycle: an `on_lifecycle(DidReceiveMemoryWarning)` handler was registered, "
            "but "
            "this "
            "backend never delivers that phase, so it will not run. Guard it with "
            "`zub::lifecycle_supported(..)` "
            "or a "
            "`zub::require_lifecycle!(..)` compile-time check (docs/lifecycle.md).\n");
    });
}

TEST(LifecyclePhase, UndeliverablePhaseWarningIsSilentBelowWarn)
{
    zub::log::init_logging();
    zub::log::set_max_level(zub::log::Level::Error);
    zub::testing::StderrCapture capture;
    check_lifecycle_supported(LifecyclePhase::WillEnterForeground);
    capture.restore();
    zub::log::set_max_level(zub::log::Level::Info);
    EXPECT_EQ(capture.text(), "");
}

}
