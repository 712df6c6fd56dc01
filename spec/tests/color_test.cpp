#include <zub/spec/color.hpp>
#include <zub/spec/value_equality.hpp>
#include <zub/testing/support.hpp>

#include <cmath>
#include <gtest/gtest.h>
#include <thread>

using namespace zub::spec;
using zub::testing::ScopedEnv;

namespace {

Rgba rgb255(int r, int g, int b, double a) { return Rgba { r / 255.0, g / 255.0, b / 255.0, a }; }

TEST(ThemePalette, FollowsZubThemeExactlyWhileNoOverrideIsSet)
{
    struct Case {
        const char* name;
        std::optional<std::string> theme;
        bool dark;
    } cases[] = {
        { "unset", std::nullopt, false },
        { "dark", "dark", true },
        { "capitalised", "Dark", false },
        { "light", "light", false },
        { "padded", " dark", false },
        { "empty", "", false },
    };
    // The override is per thread: run the cases on a fresh thread that has none.
    std::thread([&] {
        for (const Case& c : cases) {
            ScopedEnv env("ZUB_THEME", c.theme);
            EXPECT_EQ(theme_palette().is_dark, c.dark) << c.name;
            EXPECT_EQ(theme_palette()[ColorRole::Accent], builtin_palette(c.dark)[ColorRole::Accent])
                << c.name;
        }
    }).join();
}

TEST(ThemePalette, OverrideWinsOverTheEnvironment)
{
    std::thread([] {
        ScopedEnv env("ZUB_THEME", "dark");
        Palette custom = builtin_palette(false);
        custom.entries[0] = Rgba { 0.1, 0.2, 0.3, 1 };
        set_palette_override(custom);
        EXPECT_FALSE(theme_palette().is_dark);
        EXPECT_EQ(theme_palette()[ColorRole::Accent], (Rgba { 0.1, 0.2, 0.3, 1 }));
        // (light, dark): the light slot is the override, the dark slot the built-in one.
        auto [light, dark] = theme_palettes();
        EXPECT_EQ(light[ColorRole::Accent], (Rgba { 0.1, 0.2, 0.3, 1 }));
        EXPECT_TRUE(dark.is_dark);
        Palette custom_dark = builtin_palette(true);
        custom_dark.entries[1] = Rgba { 0.5, 0.5, 0.5, 1 };
        set_palette_override(custom_dark);
        auto [light2, dark2] = theme_palettes();
        EXPECT_FALSE(light2.is_dark);
        EXPECT_EQ(dark2[ColorRole::Foreground], (Rgba { 0.5, 0.5, 0.5, 1 }));
    }).join();
}

TEST(BuiltinPalette, SpotValues)
{
    struct Case {
        ColorRole role;
        bool dark;
        Rgba value;
    } cases[] = {
        { ColorRole::Accent, false, rgb255(10, 102, 255, 1.0) },
        { ColorRole::Accent, true, rgb255(63, 131, 255, 1.0) },
        { ColorRole::Separator, false, rgb255(60, 60, 67, 0.29) },
        { ColorRole::Separator, true, rgb255(84, 84, 88, 0.6) },
        { ColorRole::Fill, true, rgb255(120, 120, 128, 0.36) },
        { ColorRole::Selection, true, rgb255(63, 131, 255, 0.35) },
        { ColorRole::Warning, false, rgb255(255, 149, 0, 1.0) },
        { ColorRole::Warning, true, rgb255(255, 159, 10, 1.0) },
        { ColorRole::SunkenBackground, true, rgb255(22, 22, 24, 1.0) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(builtin_palette(c.dark)[c.role], c.value) << static_cast<int>(c.role) << " dark=" << c.dark;
}

TEST(ResolveColor, RulesPerVariant)
{
    const Palette& light = builtin_palette(false);
    const Palette& dark = builtin_palette(true);
    Rgba a { 1, 0, 0, 1 }, b { 0, 0, 1, 0.5 };
    struct Case {
        const char* name;
        Color color;
        const Palette& palette;
        Rgba expected;
    } cases[] = {
        { "literal", Color::rgba(0.2, 0.3, 0.4, 0.5), dark, Rgba { 0.2, 0.3, 0.4, 0.5 } },
        { "adaptive_light", Color::adaptive(a, b), light, a },
        { "adaptive_dark", Color::adaptive(a, b), dark, b },
        { "role_opacity_replaces_alpha", Color::role(ColorRole::Selection, 1.0), light,
            rgb255(10, 102, 255, 1.0) },
        { "role_without_opacity", Color::role(ColorRole::Selection), light, rgb255(10, 102, 255, 0.25) },
        { "role_dark", Color::role(ColorRole::Foreground, 0.5), dark, rgb255(245, 245, 247, 0.5) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve_color_with(c.color, c.palette), c.expected) << c.name;
}

TEST(ResolveColor, AdaptivePairGivesLightThenDarkWhateverIsInForce)
{
    Rgba a { 1, 1, 0, 1 }, b { 0, 1, 1, 1 };
    for (bool dark_in_force : { false, true }) {
        std::thread([&] {
            set_palette_override(builtin_palette(dark_in_force));
            auto [light, dark] = theme_palettes();
            auto pair = resolve_color_pair(Color::adaptive(a, b), light, dark);
            EXPECT_EQ(pair.first, a);
            EXPECT_EQ(pair.second, b);
        }).join();
    }
}

TEST(ColorEquality, TagAndComponents)
{
    double nan = std::nan("");
    Rgba x { 1, 0, 0, 1 };
    Rgba y { 1, 0, 0, 0.5 };
    struct Case {
        const char* name;
        Color a, b;
        bool equal;
    } cases[] = {
        { "same literal", Color::rgba(0.1, 0.2, 0.3, 1), Color::rgba(0.1, 0.2, 0.3, 1), true },
        { "alpha differs", Color::rgba(0.1, 0.2, 0.3, 1), Color::rgba(0.1, 0.2, 0.3, 0.9), false },
        { "each channel counts", Color::rgba(0.1, 0.2, 0.3, 1), Color::rgba(0.1, 0.2, 0.4, 1), false },
        { "NaN literal", Color::rgba(nan, 0, 0, 1), Color::rgba(nan, 0, 0, 1), false },
        { "zero and minus zero", Color::rgba(0.0, 0, 0, 1), Color::rgba(-0.0, 0, 0, 1), true },
        { "same pair", Color::adaptive(x, y), Color::adaptive(x, y), true },
        { "dark side differs", Color::adaptive(x, y), Color::adaptive(x, x), false },
        { "light side differs", Color::adaptive(y, y), Color::adaptive(x, y), false },
        { "NaN in a pair", Color::adaptive(x, { nan, 0, 0, 1 }), Color::adaptive(x, { nan, 0, 0, 1 }),
            false },
        { "literal against its pair", Color::rgba(x), Color::adaptive(x, x), false },
        { "roles without opacity", Color::role(ColorRole::Fill), Color::role(ColorRole::Fill), true },
        { "opacity absent and present", Color::role(ColorRole::Fill), Color::role(ColorRole::Fill, 1.0),
            false },
        { "opacity present and absent", Color::role(ColorRole::Fill, 1.0), Color::role(ColorRole::Fill),
            false },
        { "same opacity", Color::role(ColorRole::Fill, 0.5), Color::role(ColorRole::Fill, 0.5), true },
        { "other opacity", Color::role(ColorRole::Fill, 0.5), Color::role(ColorRole::Fill, 0.25), false },
        { "NaN opacity", Color::role(ColorRole::Fill, nan), Color::role(ColorRole::Fill, nan), false },
        { "other role", Color::role(ColorRole::Fill), Color::role(ColorRole::Accent), false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colour_eq(c.a, c.b), c.equal) << c.name;
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
    }
}

TEST(ContrastingForeground, PicksTheBetterOfBlackAndWhite)
{
    const Rgba black { 0, 0, 0, 1 }, white { 1, 1, 1, 1 };
    struct Case {
        const char* name;
        Rgba background;
        Rgba expected;
    } cases[] = {
        { "white", white, black },
        { "black", black, white },
        { "light_accent", rgb255(10, 102, 255, 1.0), white },
        { "yellow", Rgba { 1, 1, 0, 1 }, black },
        { "transparent_white_ignores_alpha", Rgba { 1, 1, 1, 0 }, black },
        { "out_of_range_clamped", Rgba { 5, 5, 5, 1 }, black },
        { "negative_clamped", Rgba { -3, -3, -3, 1 }, white },
        // Mid grey near the crossover (L ≈ 0.179): 0.46 is just below, 0.47 just above.
        { "grey_046", Rgba { 0.46, 0.46, 0.46, 1 }, white },
        { "grey_047", Rgba { 0.47, 0.47, 0.47, 1 }, black },
    };
    for (const Case& c : cases)
        EXPECT_EQ(contrasting_foreground(c.background), c.expected) << c.name;
}

TEST(GradientStopStrings, OffsetAndPackedColour)
{
    std::thread([] {
        set_palette_override(builtin_palette(false));
        struct Case {
            const char* name;
            GradientStop stop;
            const char* expected;
        } cases[] = {
            { "red_half", { 0.5, Color::rgba(1, 0, 0, 1) }, "0.5,ffff0000" },
            { "alpha_over_one", { 0.25, Color::rgba(0, 0, 1, 1.2) }, "0.25,ff0000ff" },
            { "offset_one", { 1.0, Color::rgba(0, 1, 0, 1) }, "1,ff00ff00" },
            { "offset_zero", { 0.0, Color::rgba(0, 0, 0, 0) }, "0,00000000" },
            { "truncates_half", { 0.1, Color::rgba(0.5, 0.5, 0.5, 0.5) }, "0.1,7f7f7f7f" },
            { "nan_and_negative", { 0.3, Color::rgba(std::nan(""), -1, 0, 1) }, "0.3,ff000000" },
            { "role_resolved", { 0.75, Color::role(ColorRole::Accent) }, "0.75,ff0a66ff" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(gradient_stop_strings({ c.stop }).at(0), c.expected) << c.name;
    }).join();
}

TEST(NumberStrings, ShortestRoundTripWithoutExponent)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        { 0.0, "0" },
        { 1.0, "1" },
        { -2.25, "-2.25" },
        { 0.1, "0.1" },
        { 1e21, "1000000000000000000000" },
        { 1e-7, "0.0000001" },
        { 123456.789, "123456.789" },
        { 1.0 / 3.0, "0.3333333333333333" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortest_decimal(c.value), c.text);
        EXPECT_EQ(std::stod(shortest_decimal(c.value)), c.value);
    }
    EXPECT_EQ(number_strings({ 1.5, 2 }), (std::vector<std::string> { "1.5", "2" }));
}

}
