#include <zub/core/environment/memory_profile.hpp>

#include <atomic>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using namespace zub::core;
using namespace std::chrono_literals;

namespace {

TEST(MemoryProfile, ParseStatm)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<uint64_t> bytes;
    } cases[] = {
        { "typical", "12345 2000 300 10 0 500 0\n", 2000ull * 4096 },
        { "plus_sign", "1 +3 0", 3ull * 4096 },
        { "tabs_and_leading_space", "  7\t\t5\n", 5ull * 4096 },
        { "only_one_field", "12345\n", std::nullopt },
        { "empty", "", std::nullopt },
        { "letter_in_field", "1 2a 3", std::nullopt },
        { "negative", "1 -2 3", std::nullopt },
        { "sign_alone", "1 + 3", std::nullopt },
        { "double_sign", "1 ++2 3", std::nullopt },
        { "pages_overflow", "1 99999999999999999999 3", std::nullopt },
        { "bytes_overflow", "1 18446744073709551615 3", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_statm(c.text, 4096), c.bytes) << c.name;
    EXPECT_EQ(parse_statm("1 3 0", 16384), 3ull * 16384);
}

TEST(MemoryProfile, ReadsThisProcessResidentMemory)
{
    std::optional<uint64_t> bytes = read_statm();
    ASSERT_TRUE(bytes.has_value());
    // A running test binary holds at least a few hundred kilobytes and is a whole number of pages.
    EXPECT_GT(*bytes, 100'000u);
    EXPECT_EQ(*bytes % static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)), 0u);
}

TEST(MemoryProfile, Megabytes)
{
    EXPECT_EQ(format_megabytes(85'230'000), "85.23 MB");
    EXPECT_EQ(format_megabytes(1'234'567), "1.23 MB");
    EXPECT_EQ(format_megabytes(0), "0.00 MB");
    EXPECT_EQ(format_megabytes(7'000'000'000), "7000.00 MB");
    EXPECT_EQ(format_megabytes(std::nullopt), "unknown");
}

// A sampler that hands out the given values, then repeats the last one.
MemoryProfile::Sampler samples(std::vector<std::optional<uint64_t>> values)
{
    auto index = std::make_shared<std::atomic<size_t>>(0);
    return [values = std::move(values), index] {
        size_t i = index->fetch_add(1);
        return values[std::min(i, values.size() - 1)];
    };
}

TEST(MemoryProfile, StartAndFinishWithinOneInterval)
{
    MemoryProfile profile(samples({ 20'000'000 }), 1h);
    EXPECT_EQ(profile.finish(1), std::nullopt) << "never started";
    EXPECT_TRUE(profile.start());
    EXPECT_FALSE(profile.start());
    std::optional<std::string> report = profile.finish(30'000'000);
    EXPECT_EQ(report,
        "Memory profile: min 20.00 MB, max 30.00 MB, avg 25.00 MB, end 30.00 MB (2 samples; 1s interval)");
    // A second finish adds nothing.
    EXPECT_EQ(profile.finish(90'000'000), report);
}

TEST(MemoryProfile, SamplerThreadAddsSamplesUntilFinished)
{
    auto calls = std::make_shared<std::atomic<int>>(0);
    MemoryProfile profile(
        [calls]() -> std::optional<uint64_t> {
            int n = calls->fetch_add(1);
            return n == 0 ? 10'000'000u : 40'000'000u;
        },
        5ms);
    ASSERT_TRUE(profile.start());
    for (int i = 0; i < 400 && calls->load() < 3; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE(calls->load(), 3);
    std::optional<std::string> report = profile.finish(25'000'000);
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("min 10.00 MB, max 40.00 MB"), std::string::npos) << *report;
    EXPECT_NE(report->find("end 25.00 MB"), std::string::npos) << *report;
    int after_finish = calls->load();
    std::this_thread::sleep_for(30ms);
    EXPECT_LE(calls->load(), after_finish + 1) << "the sampler stops at its next wake";
    EXPECT_EQ(profile.finish(1), report);
}

TEST(MemoryProfile, MissingSamplesReadUnknown)
{
    MemoryProfile profile(samples({ std::nullopt }), 1h);
    ASSERT_TRUE(profile.start());
    EXPECT_EQ(profile.finish(std::nullopt),
        "Memory profile: min unknown, max unknown, avg unknown, end unknown (0 samples; 1s interval)");

    MemoryProfile partly(samples({ std::nullopt }), 1h);
    ASSERT_TRUE(partly.start());
    EXPECT_EQ(partly.finish(3'000'000),
        "Memory profile: min 3.00 MB, max 3.00 MB, avg 3.00 MB, end 3.00 MB (1 samples; 1s interval)");
}

TEST(MemoryProfile, AverageOfHugeSamplesDoesNotOverflow)
{
    const uint64_t big = 18'000'000'000'000'000'000u;
    MemoryProfile profile(samples({ big }), 1h);
    ASSERT_TRUE(profile.start());
    std::optional<std::string> report = profile.finish(big);
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("avg 18000000000000.00 MB"), std::string::npos) << *report;
}

}
