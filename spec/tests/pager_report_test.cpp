#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <zub/spec/pager.hpp>

namespace zub::spec {
namespace {

    TEST(PagerReports, NumbersAreUnsignedDecimalsWithOneOptionalPlus)
    {
        struct Case {
            const char* word;
            std::optional<uint64_t> value;
        };
        const Case cases[] = {
            { "7", 7 },
            { "+7", 7 },
            { "0042", 42 },
            { "18446744073709551615", std::numeric_limits<uint64_t>::max() },
            { "18446744073709551616", std::nullopt }, // overflow
            { "99999999999999999999", std::nullopt },
            { "+", std::nullopt },
            { "-", std::nullopt },
            { "-7", std::nullopt },
            { "++7", std::nullopt },
            { "7a", std::nullopt },
            { "", std::nullopt },
            { "3.0", std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(parse_report_number(c.word), c.value) << c.word;
    }

    TEST(PagerReports, PositionsAreFiniteDecimals)
    {
        struct Case {
            const char* word;
            std::optional<double> value;
        };
        const Case cases[] = {
            { "1.5", 1.5 },
            { "+1.5", 1.5 },
            { "-0.25", -0.25 },
            { "2", 2.0 },
            { "1e1", 10.0 },
            { "inf", std::nullopt },
            { "-inf", std::nullopt },
            { "nan", std::nullopt },
            { "NaN", std::nullopt },
            { "1e999", std::nullopt }, // out of range
            { "+-1", std::nullopt },
            { "1.5x", std::nullopt },
            { "", std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(parse_report_position(c.word), c.value) << c.word;
    }

    TEST(PagerReports, ReportsSplitAtUnicodeWhiteSpace)
    {
        using Kind = PagerReport::Kind;
        struct Case {
            const char* name;
            std::string text;
            std::optional<Kind> kind;
            uint64_t epoch;
            std::optional<std::string> argument;
        };
        const Case cases[] = {
            { "settle with a key", "settle 3 42", Kind::Settle, 3, "42" },
            { "begin", "begin 3", Kind::Begin, 3, std::nullopt },
            { "progress", "progress 3 1.5", Kind::Progress, 3, "1.5" },
            { "extra words are ignored", "settle 3 42 and more", Kind::Settle, 3, "42" },
            { "runs of spaces, tabs and newlines", "  settle\t\t3 \n 42\r\n", Kind::Settle, 3, "42" },
            { "no-break space", "settle\u00a03\u00a042", Kind::Settle, 3, "42" },
            { "ideographic space and line separator", "begin\u30007\u2028", Kind::Begin, 7, std::nullopt },
            { "epoch with a plus", "begin +7", Kind::Begin, 7, std::nullopt },
            { "unknown first word", "jump 3 1", Kind::Other, 3, "1" },
            { "one word", "settle", std::nullopt, 0, std::nullopt },
            { "empty", "", std::nullopt, 0, std::nullopt },
            { "negative epoch", "settle -3 42", std::nullopt, 0, std::nullopt },
            { "epoch with a letter", "settle 3x 42", std::nullopt, 0, std::nullopt },
            { "a zero-width space is no white space", "settle\u200b3 42 7", Kind::Other, 42, "7" },
        };
        for (const Case& c : cases) {
            std::optional<PagerReport> report = parse_pager_report(c.text);
            ASSERT_EQ(report.has_value(), c.kind.has_value()) << c.name;
            if (!report)
                continue;
            EXPECT_EQ(report->kind, *c.kind) << c.name;
            EXPECT_EQ(report->epoch, c.epoch) << c.name;
            EXPECT_EQ(
                report->argument ? std::optional<std::string>(*report->argument) : std::nullopt, c.argument)
                << c.name;
        }
    }

    TEST(PagerReports, WrittenReportsReadBack)
    {
        EXPECT_EQ(pager_begin_report(3), "begin 3");
        EXPECT_EQ(pager_progress_report(3, 1.25), "progress 3 1.25");
        EXPECT_EQ(pager_progress_report(3, 2.0), "progress 3 2");
        EXPECT_EQ(pager_settle_report(18446744073709551615u, 42), "settle 18446744073709551615 42");
        for (double at : { 0.1, 1.0 / 3.0, 2.5, 1e-7 }) {
            std::string text = pager_progress_report(9, at);
            std::optional<PagerReport> report = parse_pager_report(text);
            ASSERT_TRUE(report && report->argument);
            EXPECT_EQ(parse_report_position(*report->argument), at);
        }
    }

}
}
