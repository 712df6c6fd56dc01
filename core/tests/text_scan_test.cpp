#include "text/text_scan.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace zub::core::text;

namespace {

TEST(TextScan, Utf8Validity)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        { "ascii", "main\t120", true },
        { "two_byte", "caf\xC3\xA9", true },
        { "four_byte", "\xF0\x9F\x98\x80", true },
        { "lone_continuation", "\x80", false },
        { "truncated", "\xE2\x82", false },
        { "overlong_slash", "\xC0\xAF", false },
        { "surrogate", "\xED\xA0\x80", false },
        { "beyond_unicode", "\xF4\x90\x80\x80", false },
        { "latin1_byte", "\xE9t\xE9", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.name;
}

TEST(TextScan, TrimsUnicodeWhiteSpaceOnly)
{
    struct Case {
        const char* name;
        std::string input;
        std::string trimmed;
    } cases[] = {
        { "ascii_blanks", " \t800 \n", "800" },
        { "no_break_space",
            "\xC2\xA0"
            "800"
            "\xC2\xA0",
            "800" },
        { "ideographic_space",
            "\xE3\x80\x80"
            "600",
            "600" },
        { "inner_space_kept", " 8 0 ", "8 0" },
        { "only_space", " \xE2\x80\x83 ", "" },
        { "zero_width_space_is_not_white",
            "\xE2\x80\x8B"
            "1",
            "\xE2\x80\x8B"
            "1" },
        { "trailing_multibyte_letter", " \xC3\xA9", "\xC3\xA9" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(trim_unicode_whitespace(c.input), c.trimmed) << c.name;
}

TEST(TextScan, DecimalNumbers)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        { "800", 800 },
        { "-7", -7 },
        { "+12.5", 12.5 },
        { "1.5e3", 1500 },
        { "2E-2", 0.02 },
        { ".5", 0.5 },
        { "5.", 5 },
        { "-0", -0.0 },
        { "", std::nullopt },
        { ".", std::nullopt },
        { "+", std::nullopt },
        { "e5", std::nullopt },
        { "1e", std::nullopt },
        { "1e+", std::nullopt },
        { " 1", std::nullopt },
        { "1 ", std::nullopt },
        { "NaN", std::nullopt },
        { "inf", std::nullopt },
        { "0x10", std::nullopt },
        { "1,5", std::nullopt },
        { "--1", std::nullopt },
        { "1e400", std::nullopt },
    };
    for (const Case& c : cases) {
        std::optional<double> got = parse_decimal(c.text);
        ASSERT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
        if (got) {
            EXPECT_EQ(*got, *c.value) << c.text;
            EXPECT_EQ(std::signbit(*got), std::signbit(*c.value)) << c.text;
        }
    }
}

TEST(TextScan, ShortestDecimalWithoutExponentReadsBack)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        { 1000, "1000" },
        { 612.5, "612.5" },
        { -7, "-7" },
        { 0.1, "0.1" },
        { 1e21, "1000000000000000000000" },
        { 1.5e-7, "0.00000015" },
        { 120, "120" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_shortest_decimal(c.value), c.text);

    for (double value : { 1.0 / 3.0, 123456.789, std::numeric_limits<double>::max(),
             std::numeric_limits<double>::denorm_min(), -2.5e-300 }) {
        std::string text = format_shortest_decimal(value);
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        EXPECT_EQ(parse_decimal(text), value) << text;
    }
}

}
