// What the agent reads from its environment and the texts its replies are made of.

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <zub/script/agent.hpp>
#include <zub/script/bridge.hpp>
#include <zub/script/memory.hpp>
#include <zub/script_protocol/step.hpp>

namespace zub::script {
namespace {

    TEST(AgentSettings, PortsAreOptionalPlusAndDigitsUpTo65535)
    {
        struct Case {
            const char* text;
            std::optional<uint16_t> port;
        } cases[] = {
            { "8080", 8080 },
            { "+8080", 8080 },
            { "0", 0 },
            { "65535", 65535 },
            { "00042", 42 },
            { "65536", std::nullopt },
            { "-1", std::nullopt },
            { "", std::nullopt },
            { "+", std::nullopt },
            { " 8080", std::nullopt },
            { "8080 ", std::nullopt },
            { "80a", std::nullopt },
            { "++80", std::nullopt },
            { "99999999999999999999", std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(agent::parse_port(c.text), c.port) << '"' << c.text << '"';
    }

    TEST(AgentSettings, TokensAreEqualOnlyWithEqualLengthsAndBytes)
    {
        struct Case {
            std::string presented, expected;
            bool equal;
        } cases[] = {
            { "s3cret", "s3cret", true },
            { "", "", true },
            { "s3cret", "s3creT", false },
            { "s3cre", "s3cret", false },
            { "s3cret", "s3cre", false },
            { "", "x", false },
            { std::string("a\0b", 3), std::string("a\0c", 3), false },
            { std::string("ab\0", 3), "ab", false },
        };
        for (const Case& c : cases)
            EXPECT_EQ(agent::tokens_equal(c.presented, c.expected), c.equal)
                << '"' << c.presented << "\" vs \"" << c.expected << '"';
    }

    // The comparison has no early exit: a token differing in its first byte takes as long as one
    // differing in its last. Timed over many rounds, the two stay within a generous factor.
    TEST(AgentSettings, TokenComparisonTakesAsLongWhereverTheDifferenceLies)
    {
        std::string expected(4096, 'k');
        std::string first = expected, last = expected;
        first.front() = 'x';
        last.back() = 'x';
        auto time = [&](const std::string& presented) {
            auto start = std::chrono::steady_clock::now();
            bool any = false;
            for (int i = 0; i < 2000; ++i)
                any |= agent::tokens_equal(presented, expected);
            EXPECT_FALSE(any);
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        // Rounds of the two alternate and each keeps its fastest, so that a stretch in which the
        // machine is busy slows both alike instead of one.
        double early = std::numeric_limits<double>::infinity(), late = early;
        for (int round = 0; round < 15; ++round) {
            early = std::min(early, time(first));
            late = std::min(late, time(last));
        }
        EXPECT_GT(early, late / 3) << "a difference in the first byte ended the comparison early";
    }

    TEST(AgentSettings, MainThreadTimeoutIsAFinitePositiveNumberElseThirty)
    {
        struct Case {
            std::optional<std::string> value;
            double secs;
        } cases[] = {
            { std::nullopt, 30 },
            { "45", 45 },
            { "2.5", 2.5 },
            { "0.25", 0.25 },
            { "abc", 30 },
            { "0", 30 },
            { "-3", 30 },
            { "NaN", 30 },
            { "inf", 30 },
            { "", 30 },
            { "12s", 30 },
        };
        for (const Case& c : cases)
            EXPECT_EQ(agent::main_thread_timeout_secs(c.value), c.secs) << c.value.value_or("(unset)");
    }

    Step decoded(const char* text)
    {
        auto step = decode_step(text);
        EXPECT_TRUE(step.is_ok()) << text << ": " << (step.is_ok() ? "" : step.error());
        return step.value();
    }

    TEST(AgentSettings, StepBudgetIsTheStepsOwnTimeoutForTheVerbsThatHaveOne)
    {
        struct Case {
            const char* step;
            double secs;
        } cases[] = {
            { R"({"op":"tap","id":"a"})", 5 },
            { R"({"op":"wait_for","id":"a"})", 5 },
            { R"({"op":"wait_for","id":"a","timeout_secs":60})", 60 },
            { R"({"op":"wait_for","id":"a","timeout_secs":0})", 5 },
            { R"({"op":"wait_for","id":"a","timeout_secs":-2})", 5 },
            { R"({"op":"assert_text","id":"a","text":"x","timeout_secs":7.5})", 7.5 },
            { R"({"op":"screenshot","name":"n","timeout_secs":12})", 12 },
            { R"({"op":"run_tests","timeout_secs":90})", 90 },
            { R"({"op":"wait_for","id":"a","timeout_secs":1e300})", agent::LONGEST_WAIT_SECS },
        };
        for (const Case& c : cases)
            EXPECT_EQ(agent::step_budget_secs(decoded(c.step)), c.secs) << c.step;
    }

    // An attempt waits for the larger of the step's budget and the main-thread time-out, whichever
    // of the two the environment or the step makes larger.
    TEST(AgentSettings, AnAttemptWaitsForTheLargerOfTheBudgetAndTheMainThreadTimeout)
    {
        struct Case {
            const char* step;
            std::optional<std::string> main_timeout;
            double wait;
        } cases[] = {
            { R"({"op":"tap","id":"a"})", "2.5", 5 },
            { R"({"op":"tap","id":"a"})", "45", 45 },
            { R"({"op":"tap","id":"a"})", "abc", 30 },
            { R"({"op":"tap","id":"a"})", "inf", 30 },
            { R"({"op":"wait_for","id":"a","timeout_secs":60})", "2.5", 60 },
            { R"({"op":"wait_for","id":"a","timeout_secs":60})", "90", 90 },
            { R"({"op":"wait_for","id":"a","timeout_secs":1e300})", std::nullopt, agent::LONGEST_WAIT_SECS },
        };
        for (const Case& c : cases) {
            agent::BridgeTiming timing { agent::step_budget_secs(decoded(c.step)),
                agent::main_thread_timeout_secs(c.main_timeout) };
            EXPECT_EQ(agent::attempt_wait_secs(timing), c.wait)
                << c.step << " with " << c.main_timeout.value_or("(unset)");
        }
    }

    TEST(AgentSettings, TheStalledReplyNamesTheWaitInWholeSeconds)
    {
        Reply reply = agent::stalled_reply(30);
        EXPECT_FALSE(reply.ok);
        EXPECT_FALSE(reply.retryable);
        EXPECT_TRUE(reply.main_thread_stalled);
        EXPECT_EQ(reply.error,
            "main thread did not respond within 30s — raise ZUB_SCRIPT_MAIN_TIMEOUT_SECS if "
            "this machine is just slow");
        EXPECT_EQ(agent::stalled_reply(44.6).error->substr(0, 38), "main thread did not respond within 45s");
    }

    TEST(AgentSettings, SequenceNumbersCountUpByOne)
    {
        uint32_t first = agent::next_step_sequence();
        EXPECT_GE(first, 1u);
        EXPECT_EQ(agent::next_step_sequence(), first + 1);
    }

    TEST(MemoryReport, SizeTextsHaveTwoDecimalMegabytesAndTheByteCount)
    {
        EXPECT_EQ(memory_size_text(123456789), "123.46 MB (123456789 bytes)");
        EXPECT_EQ(memory_size_text(0), "0.00 MB (0 bytes)");
        // The double nearest 1.005 lies below the tie.
        EXPECT_EQ(memory_size_text(1005000), "1.00 MB (1005000 bytes)");
        EXPECT_EQ(memory_size_text(std::nullopt), "unavailable");
    }

    TEST(MemoryReport, ALimitFailsOnlyWhenTheMeasurementExceedsIt)
    {
        struct Case {
            std::optional<uint64_t> measured, limit;
            bool ok;
            std::string text;
        } cases[] = {
            { 104857600, std::nullopt, true, "Memory usage: 104.86 MB (104857600 bytes) [resident_set]" },
            { 104857600, 104857600, true,
                "Memory usage: 104.86 MB (104857600 bytes) [resident_set]; limit 104.86 MB (104857600 "
                "bytes)" },
            { 104857600, 104857599, false,
                "Memory usage: 104.86 MB (104857600 bytes) [resident_set]; limit 104.86 MB (104857599 "
                "bytes); "
                "exceeds limit" },
            { std::nullopt, 5000000, false,
                "Memory usage: unavailable [resident_set]; limit 5.00 MB (5000000 bytes); cannot measure "
                "current "
                "app memory" },
        };
        for (const Case& c : cases) {
            Reply reply = memory_reply(c.measured, c.limit);
            EXPECT_EQ(reply.ok, c.ok) << c.text;
            ASSERT_TRUE(reply.data);
            std::string line;
            ASSERT_TRUE(write_reply(reply, line).is_ok());
            if (c.ok) {
                EXPECT_FALSE(reply.error);
                EXPECT_EQ((*reply.data)["message"], c.text);
            } else {
                EXPECT_EQ(reply.error, c.text);
            }
            EXPECT_EQ((*reply.data)["metric"], "resident_set");
            EXPECT_EQ((*reply.data)["bytes"], c.measured ? Json(*c.measured) : Json(nullptr));
            EXPECT_EQ((*reply.data)["limit_bytes"], c.limit ? Json(*c.limit) : Json(nullptr));
        }
    }

}
}
