#include <zub/core/geometry/color.hpp>
#include <zub/core/geometry/theme_color.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace zub::core;

namespace {

void expect_near(const Color& actual, const Color& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance);
}

bool same_bits(const Color& a, const Color& b) { return std::memcmp(&a, &b, sizeof(Color)) == 0; }

TEST(Colour, ParseTable)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<Color> expected;
    } cases[] = {
        { "three digits", "#f80", Color { 1, 8 / 15.0, 0, 1 } },
        { "four digits, upper case", "#F80C", Color { 1, 8 / 15.0, 0, 0.8 } },
        { "six digits", "#ff8000", Color { 1, 128 / 255.0, 0, 1 } },
        { "eight digits", "#ff800080", Color { 1, 128 / 255.0, 0, 128 / 255.0 } },
        { "hash is optional", "ff8000", Color { 1, 128 / 255.0, 0, 1 } },
        { "123 is hexadecimal", "123", Color { 1 / 15.0, 2 / 15.0, 3 / 15.0, 1 } },
        { "spaced numbers are clamped", "1 2 3", Color { 1, 1, 1, 1 } },
        { "four numbers", "0.2 0.4 0.6 0.5", Color { 0.2, 0.4, 0.6, 0.5 } },
        { "negative clamps to 0", "-1 0.5 2", Color { 0, 0.5, 1, 1 } },
        { "float syntax", "1e-1 +0.5 .25", Color { 0.1, 0.5, 0.25, 1 } },
        { "infinity clamps", "inf 0 -infinity", Color { 1, 0, 0, 1 } },
        { "tabs and newlines separate", "0.1\t0.2\n0.3", Color { 0.1, 0.2, 0.3, 1 } },
        { "surrounding spaces", "   #00ff00  ", Color { 0, 1, 0, 1 } },
        { "unicode spaces trimmed", "\u00a0\u3000#00ff00\u2009", Color { 0, 1, 0, 1 } },
        { "unicode spaces separate", "0.1\u20030.2\u00850.3", Color { 0.1, 0.2, 0.3, 1 } },
        { "five digits", "#00ff0", std::nullopt },
        { "two digits", "ff", std::nullopt },
        { "hash alone", "#", std::nullopt },
        { "empty", "", std::nullopt },
        { "only spaces", "  \t ", std::nullopt },
        { "five numbers", "0.2 0.4 0.6 0.5 0.1", std::nullopt },
        { "two numbers", "0.2 0.4", std::nullopt },
        { "not a number", "0.1 0.2 x", std::nullopt },
        { "hash with numbers", "#1 2 3", std::nullopt },
        { "non-hex digits", "#gg0000", std::nullopt },
        { "hex prefix is not a number", "0x10 0 0", std::nullopt },
        { "NaN is refused", "nan 0 0", std::nullopt },
        { "C nan payload", "nan(1) 0 0", std::nullopt },
        { "double sign", "--1 0 0", std::nullopt },
        { "broken UTF-8", "\xff 0 0", std::nullopt },
        // Ill-formed sequences that would spell white space are not white space.
        { "overlong space", "#fff\xC0\xA0", std::nullopt },
        { "overlong space between numbers",
            "0.1\xC0\xA0"
            "0.2 0.3",
            std::nullopt },
        { "overlong no-break space", "\xC1\x80#fff", std::nullopt },
        { "surrogate before", "\xED\xA0\x80 #fff", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = Color::parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed)
            expect_near(*parsed, *c.expected);
    }
}

TEST(Colour, HexTable)
{
    struct Case {
        const char* name;
        Color color;
        const char* hex;
    } cases[] = {
        { "halves round away from zero", { 1, 0.5, 0, 1 }, "#ff8000" },
        { "translucent", { 1, 0.5, 0, 0.5 }, "#ff800080" },
        { "alpha above 1 is opaque", { 0.2, 0.4, 0.6, 1.5 }, "#336699" },
        { "transparent", { 0.2, 0.4, 0.6, 0 }, "#33669900" },
        { "out of range and NaN", { -0.2, 1.7, NAN, 1 }, "#00ff00" },
        { "NaN alpha", { 0, 0, 0, NAN }, "#00000000" },
        { "just below a half", { 0.5 / 255 - 1e-9, 0, 0, 1 }, "#000000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.color.to_hex(), c.hex);
    }
}

TEST(Colour, TextFormIsShortestAndReadsBack)
{
    EXPECT_EQ((Color { 1, 0.5, 0, 1 }).to_text(), "1 0.5 0 1");
    EXPECT_EQ((Color { 0.1, 1e-7, 0.25, 0.75 }).to_text(), "0.1 0.0000001 0.25 0.75");
    Color samples[] = {
        { 1 / 3.0, 2 / 3.0, 0.1 + 0.2, 1 },
        { 5e-324, 0.999999999999, 0.3, 0.5 },
        { 0, 0, 0, 0 },
    };
    for (const Color& color : samples) {
        SCOPED_TRACE(color.to_text());
        auto back = Color::parse(color.to_text());
        ASSERT_TRUE(back);
        EXPECT_TRUE(same_bits(*back, color));
    }
}

TEST(Colour, ShortestDecimalHasNoExponent)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        { 0.0, "0" },
        { -0.0, "-0" },
        { 1.0, "1" },
        { 100.0, "100" },
        { 1e21, "1000000000000000000000" },
        { 0.5, "0.5" },
        { 123.456, "123.456" },
        { 1e-7, "0.0000001" },
        { -2.5e-3, "-0.0025" },
        { NAN, "NaN" },
        { INFINITY, "inf" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortest_decimal(c.value), c.text) << c.value;
}

TEST(Colour, HslTable)
{
    struct Case {
        const char* name;
        double h, s, l, a;
        Color expected;
    } cases[] = {
        { "red", 0, 1, 0.5, 1, { 1, 0, 0, 1 } },
        { "green", 120, 1, 0.5, 1, { 0, 1, 0, 1 } },
        { "blue", 240, 1, 0.5, 1, { 0, 0, 1, 1 } },
        { "negative hue wraps", -120, 1, 0.5, 1, { 0, 0, 1, 1 } },
        { "hue past two turns", 780, 1, 0.5, 1, { 1, 1, 0, 1 } },
        { "dark slate", 210, 0.5, 0.25, 1, { 0.125, 0.25, 0.375, 1 } },
        { "light tint", 0, 1, 0.75, 1, { 1, 0.5, 0.5, 1 } },
        { "grey without saturation", 77, 0, 0.3, 0.4, { 0.3, 0.3, 0.3, 0.4 } },
        { "saturation clamps", 0, 2, 0.5, 1, { 1, 0, 0, 1 } },
        { "lightness clamps", 0, 1, 1.5, 1, { 1, 1, 1, 1 } },
        { "NaN lightness is 0", 0, 1, NAN, 1, { 0, 0, 0, 1 } },
        { "NaN hue is 0", NAN, 1, 0.5, 1, { 1, 0, 0, 1 } },
        { "alpha unchanged", 0, 1, 0.5, 7, { 1, 0, 0, 7 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_near(Color::from_hsl(c.h, c.s, c.l, c.a), c.expected);
    }
    EXPECT_EQ(Color::from_hsl(-120, 1, 0.5), Color::from_hsl(240, 1, 0.5));
    EXPECT_EQ(Color::from_hsl(30, 1, 0.5).alpha, 1.0);
}

TEST(Colour, HsvTable)
{
    struct Case {
        const char* name;
        double h, s, v, a;
        Color expected;
    } cases[] = {
        { "full turn is red", 360, 1, 1, 1, { 1, 0, 0, 1 } },
        { "yellow", 60, 1, 1, 1, { 1, 1, 0, 1 } },
        { "green", 120, 1, 1, 1, { 0, 1, 0, 1 } },
        { "cyan", 180, 1, 1, 1, { 0, 1, 1, 1 } },
        { "blue", 240, 1, 1, 1, { 0, 0, 1, 1 } },
        { "magenta", 300, 1, 1, 1, { 1, 0, 1, 1 } },
        { "sector 1 mixture", 90, 0.5, 0.8, 1, { 0.6, 0.8, 0.4, 1 } },
        { "sector 5 mixture", 330, 1, 1, 0.5, { 1, 0, 0.5, 0.5 } },
        { "negative hue", -60, 1, 1, 1, { 1, 0, 1, 1 } },
        { "grey", 200, 0, 0.5, 1, { 0.5, 0.5, 0.5, 1 } },
        { "value clamps", 0, 1, 3, 1, { 1, 0, 0, 1 } },
        { "NaN saturation is 0", 0, NAN, 0.5, 1, { 0.5, 0.5, 0.5, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_near(Color::from_hsv(c.h, c.s, c.v, c.a), c.expected);
    }
}

TEST(Colour, OkLabMatchesPublishedValues)
{
    // Reference conversions published with the OKLab definition and in CSS Color 4.
    struct Case {
        const char* name;
        Color color;
        OkLab expected;
    } cases[] = {
        { "white", { 1, 1, 1, 1 }, { 1.0, 0.0, 0.0 } },
        { "black", { 0, 0, 0, 1 }, { 0.0, 0.0, 0.0 } },
        { "red", { 1, 0, 0, 1 }, { 0.62796, 0.22486, 0.12585 } },
        { "lime", { 0, 1, 0, 1 }, { 0.86644, -0.23389, 0.17950 } },
        { "blue", { 0, 0, 1, 1 }, { 0.45201, -0.03246, -0.31153 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OkLab lab = srgb_to_oklab(c.color);
        EXPECT_NEAR(lab.l, c.expected.l, 1e-4);
        EXPECT_NEAR(lab.a, c.expected.a, 1e-4);
        EXPECT_NEAR(lab.b, c.expected.b, 1e-4);
    }
}

TEST(Colour, MixInOkLab)
{
    Color black { 0, 0, 0, 1 };
    Color white { 1, 1, 1, 1 };
    Color grey = Color::mix_oklab(black, white, 0.5);
    EXPECT_NEAR(grey.red, grey.green, 1e-6);
    EXPECT_NEAR(grey.green, grey.blue, 1e-6);
    EXPECT_EQ(grey.alpha, 1.0);
    // Perceptual midpoint: lightness half way, which is far lighter than the sRGB average of 0.5 would
    // be in linear light and darker than it in encoded values.
    EXPECT_NEAR(srgb_to_oklab(grey).l, 0.5, 1e-6);
    EXPECT_NEAR(grey.red, 0.3885, 1e-3);

    // Red to blue stays in gamut at the midpoint: its OKLab value is the midpoint of the endpoints'.
    Color purple = Color::mix_oklab({ 1, 0, 0, 1 }, { 0, 0, 1, 0 }, 0.5);
    OkLab lab = srgb_to_oklab(purple);
    EXPECT_NEAR(lab.l, (0.62796 + 0.45201) / 2, 1e-4);
    EXPECT_NEAR(lab.a, (0.22486 - 0.03246) / 2, 1e-4);
    EXPECT_NEAR(lab.b, (0.12585 - 0.31153) / 2, 1e-4);
    EXPECT_NEAR(purple.alpha, 0.5, 1e-12);

    Color odd { 1.5, -0.25, NAN, 2 };
    EXPECT_TRUE(same_bits(Color::mix_oklab(odd, white, 0.0), odd));
    EXPECT_TRUE(same_bits(Color::mix_oklab(white, odd, 1.0), odd));

    Color teal { 0.1, 0.6, 0.55, 0.8 };
    expect_near(Color::mix_oklab(teal, teal, 0.37), teal, 1e-6);

    // Out-of-gamut results and a NaN fraction end up inside 0..1.
    for (Color mixed : { Color::mix_oklab({ 0, 1, 0, 1 }, { 1, 0, 1, 1 }, 0.5),
             Color::mix_oklab(black, white, NAN), Color::mix_oklab(black, white, 1.7) }) {
        for (double component : { mixed.red, mixed.green, mixed.blue, mixed.alpha }) {
            EXPECT_GE(component, 0.0);
            EXPECT_LE(component, 1.0);
        }
    }
}

ThemePalette palette(bool dark, double shade)
{
    ThemePalette p;
    p.is_dark = dark;
    for (size_t i = 0; i < p.colors.size(); ++i)
        p.colors[i] = { shade, static_cast<double>(i) / 15.0, 1 - shade, 0.9 };
    return p;
}

Color with_alpha(Color c, double alpha)
{
    c.alpha = alpha;
    return c;
}

TEST(ThemeColour, ResolutionTable)
{
    ThemePalette light = palette(false, 0.2);
    ThemePalette dark = palette(true, 0.8);
    Color red { 1, 0, 0, 1 };
    Color blue { 0, 0, 1, 1 };
    struct Case {
        const char* name;
        ThemeColor color;
        Color in_light;
        Color in_dark;
    } cases[] = {
        { "literal stays", red, red, red },
        { "pair picks by appearance", ThemeColor::light_dark(red, blue), red, blue },
        { "role colour", ThemeColor::role(3), light.colors[3], dark.colors[3] },
        { "role alpha replaces, not multiplies", ThemeColor::role(12, 0.5), with_alpha(light.colors[12], 0.5),
            with_alpha(dark.colors[12], 0.5) },
        { "unknown role is transparent", ThemeColor::role(16), { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolve_color_with(c.color, light), c.in_light);
        EXPECT_EQ(resolve_color_with(c.color, dark), c.in_dark);
    }
}

TEST(ThemeColour, Mix)
{
    ThemePalette light = palette(false, 0.2);
    ThemePalette dark = palette(true, 0.8);
    Color teal { 0.1, 0.6, 0.55, 1 };
    Color red { 1, 0, 0, 1 };
    ThemeColor role = ThemeColor::role(5);

    ThemeColor same = ThemeColor::mix(teal, teal, 0.4, light, dark);
    ASSERT_TRUE(same.literal());
    expect_near(*same.literal(), teal, 1e-6);

    ThemeColor literals = ThemeColor::mix(teal, red, 0.25, light, dark);
    ASSERT_TRUE(literals.literal());
    EXPECT_EQ(*literals.literal(), Color::mix_oklab(teal, red, 0.25));

    ThemeColor mixed = ThemeColor::mix(teal, role, 0.5, light, dark);
    auto pair = std::get_if<ThemeColor::LightDark>(&mixed.value());
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->light, Color::mix_oklab(teal, light.colors[5], 0.5));
    EXPECT_EQ(pair->dark, Color::mix_oklab(teal, dark.colors[5], 0.5));
    EXPECT_NE(pair->light, pair->dark);

    ThemeColor pairs = ThemeColor::mix(
        ThemeColor::light_dark(red, teal), ThemeColor::light_dark(teal, red), 0.3, light, dark);
    auto both = std::get_if<ThemeColor::LightDark>(&pairs.value());
    ASSERT_TRUE(both);
    EXPECT_EQ(both->light, Color::mix_oklab(red, teal, 0.3));
    EXPECT_EQ(both->dark, Color::mix_oklab(teal, red, 0.3));

    EXPECT_EQ(ThemeColor::mix(teal, role, 1.0, light, dark), role);
    EXPECT_EQ(ThemeColor::mix(role, teal, 0.0, light, dark), role);
    // NaN is neither end: it mixes (and the mix keeps components in range).
    ThemeColor nan_mix = ThemeColor::mix(teal, role, NAN, light, dark);
    EXPECT_TRUE(std::holds_alternative<ThemeColor::LightDark>(nan_mix.value()));
}

TEST(ThemeColour, TreeRolePaletteAsksEveryRoleInOrder)
{
    struct RecordingTree {
        std::vector<uint8_t> asked;
        Color role_color(ColorRole role)
        {
            asked.push_back(uint8_t(role));
            return { uint8_t(role) / 15.0, 0, 0, 1 };
        }
    } tree;
    std::array<Color, 16> palette = tree_role_palette(tree);
    ASSERT_EQ(tree.asked.size(), 16u);
    for (uint8_t role = 0; role < 16; ++role) {
        EXPECT_EQ(tree.asked[role], role);
        EXPECT_EQ(palette[role].red, role / 15.0);
    }
}

}
