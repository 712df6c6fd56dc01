#include <zub/core/environment/identity.hpp>
#include <zub/core/environment/memory_profile.hpp>
#include <zub/reactive/log.hpp>
#include <zub/testing/own_process.hpp>
#include <zub/testing/support.hpp>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace zub::core;
using namespace std::chrono_literals;
using zub::testing::ScopedEnv;
using zub::testing::StderrCapture;

namespace {

TEST(Identity, Uptime)
{
    struct Case {
        long long seconds;
        const char* text;
    } cases[] = {
        { 0, "00:00:00" },
        { 3, "00:00:03" },
        { 307, "00:05:07" },
        { 3599, "00:59:59" },
        { 3600, "01:00:00" },
        { 86399, "23:59:59" },
        { 450000, "125:00:00" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_uptime(std::chrono::seconds(c.seconds)), c.text) << c.seconds;
}

TEST(Identity, ExitSummary)
{
    const auto launched = std::chrono::steady_clock::time_point(100s);
    const auto now = launched + 3500ms;
    using S = std::optional<std::string>;
    struct Case {
        const char* name;
        std::optional<AppIdentity> identity;
        S environment_version;
        std::optional<uint64_t> memory;
        S report;
        const char* line;
    } cases[] = {
        { "name_and_version", AppIdentity { "Vitrello", "0.6.1", launched }, std::nullopt, 85'230'000,
            std::nullopt, "Clean exit for Vitrello v0.6.1 (release) after 00:00:03. Memory usage: 85.23 MB" },
        { "recorded_version_wins", AppIdentity { "Vitrello", "0.6.1", launched }, "2.0", 1'000'000,
            std::nullopt, "Clean exit for Vitrello v0.6.1 (release) after 00:00:03. Memory usage: 1.00 MB" },
        { "environment_version_without_recorded_one", AppIdentity { "Vitrello", std::nullopt, launched },
            "2.0", 1'000'000, std::nullopt,
            "Clean exit for Vitrello v2.0 (release) after 00:00:03. Memory usage: 1.00 MB" },
        { "recorded_empty_version_means_none", AppIdentity { "Vitrello", "", launched }, "2.0", 1'000'000,
            std::nullopt, "Clean exit for Vitrello (release) after 00:00:03. Memory usage: 1.00 MB" },
        { "empty_environment_version", AppIdentity { "Vitrello", std::nullopt, launched }, "", 1'000'000,
            std::nullopt, "Clean exit for Vitrello (release) after 00:00:03. Memory usage: 1.00 MB" },
        { "empty_name", AppIdentity { "", std::nullopt, launched }, std::nullopt, std::nullopt, std::nullopt,
            "Clean exit for the app (release) after 00:00:03. Memory usage: unknown" },
        { "never_recorded", std::nullopt, "2.0", 2'500'000, std::nullopt,
            "Clean exit for the app v2.0 (release) after an unknown time. Memory usage: 2.50 MB" },
        { "with_profile", AppIdentity { "Zub", "1", launched }, std::nullopt, 2'000'000,
            "Memory profile: min …",
            "Clean exit for Zub v1 (release) after 00:00:03. Memory usage: 2.00 MB. Memory profile: min …" },
    };
    for (const Case& c : cases) {
        ExitSummaryInputs inputs { c.identity, now, c.environment_version, c.memory, c.report };
        EXPECT_EQ(format_exit_summary(inputs), c.line) << c.name;
    }
}

// The process-wide profile starts at most once, so the whole road is one test, in a process of
// its own.
TEST(Identity, RecordingStartsTheProfileAndTheSummaryReportsIt)
{
    zub::testing::run_in_own_process([&] {
        zub::log::init_logging();
        {
            ScopedEnv profile("ZUB_MEMORY_PROFILE", "true");
            record_app_identity("First", std::nullopt);
            EXPECT_EQ(finish_memory_profile(1), std::nullopt) << "only exactly 1 turns the profile on";
        }
        ScopedEnv profile("ZUB_MEMORY_PROFILE", "1");
        ScopedEnv version("ZUB_APP_VERSION", std::nullopt);
        record_app_identity("Vitrello", "0.6.1");
        std::optional<AppIdentity> identity = app_identity();
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->name, "Vitrello");
        EXPECT_EQ(identity->version, "0.6.1");

        // Below Info nothing is logged and the profile keeps running.
        zub::log::set_max_level(zub::log::Level::Warn);
        {
            StderrCapture capture;
            log_exit_summary();
            capture.restore();
            EXPECT_EQ(capture.text(), "");
        }

        zub::log::set_max_level(zub::log::Level::Info);
        StderrCapture capture;
        log_exit_summary();
        capture.restore();
        const std::string text = capture.text();
        EXPECT_EQ(text.rfind(
                      "INFO  zub_core::lifecycle: Clean exit for Vitrello v0.6.1 (release) after 00:00:0", 0),
            0u)
            << text;
        EXPECT_NE(text.find(" MB. Memory profile: min "), std::string::npos) << text;
        EXPECT_NE(text.find("(2 samples; 1s interval)\n"), std::string::npos) << text;
    });
}

}

namespace {

// The claim is once per process, and any earlier test that reaches the exit phase takes it; so the
// race runs in a process of its own, which exits 0 only when exactly one thread won.
TEST(IdentityDeathTest, ProcessExitIsClaimedOnce)
{
    EXPECT_EXIT(
        {
            std::atomic<int> winners { 0 };
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i)
                threads.emplace_back([&] { winners += claim_process_exit() ? 1 : 0; });
            for (std::thread& t : threads)
                t.join();
            bool second = claim_process_exit();
            std::_Exit(winners.load() == 1 && !second ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}
