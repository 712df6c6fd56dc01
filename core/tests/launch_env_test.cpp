#include <zub/core/environment/launch_env.hpp>
#include <zub/testing/own_process.hpp>
#include <zub/testing/support.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <zub/reactive/panic.hpp>

#include <gtest/gtest.h>

using namespace zub::core;
using zub::testing::ScopedEnv;

namespace {

TEST(LaunchEnv, ReduceMotionFromEnvironmentValues)
{
    using V = std::optional<std::string_view>;
    struct Case {
        const char* name;
        V test_fast;
        V reduce_motion;
        bool expected;
    } cases[] = {
        { "neither", std::nullopt, std::nullopt, false },
        { "reduce_motion_one", std::nullopt, "1", true },
        { "test_fast_one", "1", std::nullopt, true },
        { "test_fast_zero_reduce_motion_one", "0", "1", true },
        { "test_fast_one_reduce_motion_zero", "1", "0", true },
        { "true_is_not_one", std::nullopt, "true", false },
        { "yes_is_not_one", "yes", "yes", false },
        { "ten_is_not_one", std::nullopt, "10", false },
        { "padded_one_is_not_one", " 1", "1 ", false },
        { "empty", "", "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(environment_reduce_motion_from(c.test_fast, c.reduce_motion), c.expected) << c.name;
}

TEST(LaunchEnv, EnvironmentReduceMotionIsFixedAfterFirstUse)
{
    bool first = environment_reduce_motion();
    ScopedEnv fast("ZUB_TEST_FAST", first ? "0" : "1");
    ScopedEnv motion("ZUB_REDUCE_MOTION", first ? "0" : "1");
    EXPECT_EQ(environment_reduce_motion(), first);
    // Without a platform answer the effective value is the environment's.
    EXPECT_EQ(reduce_motion(), first);
}

// Each case runs on a fresh thread, whose decision starts undecided.
bool decision_on_new_thread(std::optional<std::string> locale, std::optional<bool> recorded = std::nullopt)
{
    ScopedEnv env("ZUB_LOCALE", std::move(locale));
    bool result = false;
    std::thread([&] {
        if (recorded)
            set_right_to_left(*recorded);
        result = locale_is_right_to_left();
    }).join();
    return result;
}

TEST(LaunchEnv, RightToLeftDecisionFromLocale)
{
    EXPECT_TRUE(decision_on_new_thread("ar_EG.UTF-8"));
    EXPECT_FALSE(decision_on_new_thread("ckb"));
    EXPECT_TRUE(decision_on_new_thread("HE"));
    EXPECT_FALSE(decision_on_new_thread(std::nullopt));
    EXPECT_FALSE(decision_on_new_thread("ar\xFF"));
    // A recorded decision holds over the environment.
    EXPECT_FALSE(decision_on_new_thread("ar", false));
    EXPECT_TRUE(decision_on_new_thread("en", true));
}

TEST(LaunchEnv, RightToLeftDecisionIsKeptOnceMade)
{
    std::thread([] {
        bool first;
        {
            ScopedEnv env("ZUB_LOCALE", "he");
            first = locale_is_right_to_left();
        }
        ScopedEnv env("ZUB_LOCALE", "en");
        EXPECT_TRUE(first);
        EXPECT_TRUE(locale_is_right_to_left());
        set_right_to_left(false);
        EXPECT_FALSE(locale_is_right_to_left());
    }).join();
}

TEST(LaunchEnv, WindowSizeParsing)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<WindowSize> size;
    } cases[] = {
        { "plain", "800x600", WindowSize { 800, 600 } },
        { "blanks_around_numbers", " 800 x 600 ", WindowSize { 800, 600 } },
        { "tabs_and_no_break_space",
            "\t800\xC2\xA0x\xE2\x80\x83"
            "600\n",
            WindowSize { 800, 600 } },
        { "exponent", "1.5e3x900", WindowSize { 1500, 900 } },
        { "fractions", "640.5x480.25", WindowSize { 640.5, 480.25 } },
        { "plus_sign", "+800x+600", WindowSize { 800, 600 } },
        { "uppercase_separator", "800X600", std::nullopt },
        { "no_separator", "800", std::nullopt },
        { "no_width", "x600", std::nullopt },
        { "no_height", "800x", std::nullopt },
        { "zero_width", "0x600", std::nullopt },
        { "negative_width", "-1x600", std::nullopt },
        { "zero_height", "800x0", std::nullopt },
        { "nan_width", "NaNx600", std::nullopt },
        { "infinite_width", "infx600", std::nullopt },
        { "overflowing_width", "1e400x600", std::nullopt },
        { "third_part", "800x600x2", std::nullopt },
        { "words", "widexhigh", std::nullopt },
        { "inner_blank", "8 00x600", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_window_size(c.text), c.size) << c.name;
}

TEST(LaunchEnv, WindowSizeFromEnvironment)
{
    {
        ScopedEnv env("ZUB_WINDOW", " 1024 x 768 ");
        EXPECT_EQ(window_size_from_environment(), (WindowSize { 1024, 768 }));
    }
    {
        ScopedEnv env("ZUB_WINDOW", std::nullopt);
        EXPECT_EQ(window_size_from_environment(), std::nullopt);
    }
    {
        ScopedEnv env("ZUB_WINDOW", "800\xFFx600");
        EXPECT_EQ(window_size_from_environment(), std::nullopt);
    }
}

TEST(LaunchEnv, PlatformAndToolkitNamesAreSetOnce)
{
    record_platform_name("linux-gtk");
    record_platform_name("other");
    record_toolkit_name("gtk");
    record_toolkit_name("mock");
    EXPECT_EQ(platform_name(), "linux-gtk");
    EXPECT_EQ(toolkit_name(), "gtk");
}

}

namespace {

int first_observer_calls = 0;
int second_observer_calls = 0;

TEST(LaunchEnv, PanicObserverIsInstalledOnce)
{
    zub::testing::run_in_own_process([&] {
        notify_panic_observer(); // nothing installed yet: nothing happens
        set_panic_observer([] { ++first_observer_calls; });
        set_panic_observer([] { ++second_observer_calls; });
        notify_panic_observer();
        notify_panic_observer();
        EXPECT_EQ(first_observer_calls, 2);
        EXPECT_EQ(second_observer_calls, 0);
    });
}

TEST(LaunchEnvDeathTest, ExitHandlerRunsTheExitStepAtExit)
{
    EXPECT_EXIT(
        {
            register_exit_handler([] { std::fputs("exit step ran\n", stderr); });
            register_exit_handler([] { std::fputs("second step ran\n", stderr); });
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "^exit step ran\n$");
}

TEST(LaunchEnvDeathTest, PanicInTheExitStepAborts)
{
    EXPECT_EXIT(
        {
            register_exit_handler([] { zub::panic("hooks are gone"); });
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "zub: the process-exit step panicked: hooks are gone");
}

}
