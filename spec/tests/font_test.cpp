#include <zub/spec/font.hpp>
#include <zub/spec/styled_text.hpp>

#include <gtest/gtest.h>

using namespace zub::spec;

namespace {

TEST(FontWeight, FromNumericRoundsToTheNearestHundred)
{
    struct Case {
        uint16_t value;
        FontWeight expected;
    } cases[] = {
        { 0, FontWeight::UltraLight },
        { 100, FontWeight::UltraLight },
        { 149, FontWeight::UltraLight },
        { 150, FontWeight::Thin },
        { 349, FontWeight::Light },
        { 350, FontWeight::Regular },
        { 400, FontWeight::Regular },
        { 649, FontWeight::Semibold },
        { 650, FontWeight::Bold },
        { 899, FontWeight::Black },
        { 900, FontWeight::Black },
        { 1000, FontWeight::Black },
        { 65535, FontWeight::Black },
    };
    for (const Case& c : cases)
        EXPECT_EQ(font_weight_from_numeric(c.value), c.expected) << c.value;
}

TEST(FontWeight, NumericAndDisplayNames)
{
    struct Case {
        FontWeight weight;
        uint16_t numeric;
        const char* name;
    } cases[] = {
        { FontWeight::UltraLight, 100, "Ultra Light" },
        { FontWeight::Thin, 200, "Thin" },
        { FontWeight::Light, 300, "Light" },
        { FontWeight::Regular, 400, "Regular" },
        { FontWeight::Medium, 500, "Medium" },
        { FontWeight::Semibold, 600, "Semibold" },
        { FontWeight::Bold, 700, "Bold" },
        { FontWeight::Heavy, 800, "Heavy" },
        { FontWeight::Black, 900, "Black" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numeric_weight(c.weight), c.numeric);
        EXPECT_EQ(font_weight_display_name(c.weight, false), c.name);
        EXPECT_EQ(font_weight_display_name(c.weight, true), std::string(c.name) + " Italic");
        EXPECT_EQ(font_weight_from_numeric(c.numeric), c.weight);
    }
}

TEST(FontQuery, NumericWeightIsZeroWithoutAWeight)
{
    EXPECT_EQ(FontQuery {}.numeric_weight(), 0);
    EXPECT_EQ((FontQuery { std::nullopt, true, FontWeight::Semibold }.numeric_weight()), 600);
}

TEST(FontFeatures, FixedOrderWhateverTheFlags)
{
    struct Case {
        const char* name;
        bool tnum, smcp, onum;
        std::vector<std::string_view> expected;
    } cases[] = {
        { "none", false, false, false, {} },
        { "small_caps_and_tabular", true, true, false, { "tnum", "smcp" } },
        { "all", true, true, true, { "tnum", "smcp", "onum" } },
        { "old_style_only", false, false, true, { "onum" } },
    };
    for (const Case& c : cases) {
        TextAttributes a;
        a.old_style_numerals = c.onum;
        a.small_caps = c.smcp;
        a.tabular_numerals = c.tnum;
        a.italic = true;
        a.monospace = true;
        EXPECT_EQ(font_features(a), c.expected) << c.name;
    }
}

TEST(EstimateTextSize, CountsCodePointsNotBytes)
{
    struct Case {
        const char* name;
        std::string text;
        double size;
        TextMetrics expected;
    } cases[] = {
        { "five_letters_one_two_byte", "h\xc3\xa9llo", 10.0, { 0, 0, 30, 12, 30, 12, 9, 7 } },
        { "empty", "", 10.0, { 0, 0, 0, 12, 0, 12, 9, 7 } },
        { "newline_is_one_line", "a\nb", 20.0, { 0, 0, 36, 24, 36, 24, 18, 14 } },
        { "four_byte_char", "\xf0\x9f\x98\x80", 5.0, { 0, 0, 3, 6, 3, 6, 4.5, 3.5 } },
    };
    for (const Case& c : cases) {
        TextMetrics m = estimate_text_size(c.text, c.size);
        EXPECT_DOUBLE_EQ(m.width, c.expected.width) << c.name;
        EXPECT_DOUBLE_EQ(m.ink_width, c.expected.ink_width) << c.name;
        EXPECT_DOUBLE_EQ(m.height, c.expected.height) << c.name;
        EXPECT_DOUBLE_EQ(m.ink_height, c.expected.ink_height) << c.name;
        EXPECT_DOUBLE_EQ(m.baseline, c.expected.baseline) << c.name;
        EXPECT_DOUBLE_EQ(m.cap_height, c.expected.cap_height) << c.name;
        EXPECT_EQ(m.ink_x, 0);
        EXPECT_EQ(m.ink_y, 0);
    }
}

TEST(FontEquality, SizeAndFamilyMatterOnlyForTheirTags)
{
    EXPECT_EQ(Font::style(Font::Body), (Font { Font::Body, 12, "ignored" }));
    EXPECT_NE(Font::style(Font::Body), Font::style(Font::Title));
    EXPECT_EQ(Font::system(12), Font::system(12));
    EXPECT_NE(Font::system(12), Font::system(13));
    EXPECT_EQ(Font::named("Sans", 14), Font::named("Sans", 14));
    EXPECT_NE(Font::named("Sans", 14), Font::named("Serif", 14));
    EXPECT_NE(Font::named("Sans", 14), Font::system(14));
}

}
