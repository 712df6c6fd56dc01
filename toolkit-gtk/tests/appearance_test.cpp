// The desktop's appearance and text rendering as the core reads them through the GTK backend:
// the font resolution as a text scale, Pango measurements, the font families, dark mode and the
// refreshes that follow the desktop's notifications.

#include "gtk_tree_fixture.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include <adwaita.h>

#include <zub/core/environment/appearance.hpp>
#include <zub/gtk/application/appearance.hpp>
#include <zub/gtk/application/startup.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/color.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    TEST(TextScaleFromDpi, Table)
    {
        struct Case {
            const char* name;
            int setting;
            double scale;
        };
        const Case cases[] = {
            { "96 dots per inch", 98304, 1.0 },
            { "144 dots per inch", 147456, 1.5 },
            { "72 dots per inch", 73728, 0.75 },
            { "unset (0) counts as 96", 0, 1.0 },
            { "negative counts as 96", -1, 1.0 },
            { "the smallest positive value", 1, 1.0 / 1024 / 96 },
            { "the largest value", INT_MAX, double(INT_MAX) / 1024 / 96 },
        };
        for (const Case& c : cases)
            EXPECT_DOUBLE_EQ(text_scale_from_dpi_setting(c.setting), c.scale) << c.name;
    }

    double luminance(const zub::core::Color& c)
    {
        return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
    }

    class AppearanceTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            adw_init();
            settings = gtk_settings_get_default();
            g_object_get(settings, "gtk-xft-dpi", &saved_dpi, nullptr);
        }
        void TearDown() override
        {
            g_object_set(settings, "gtk-xft-dpi", saved_dpi, nullptr);
            adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
            run_pending();
            GtkTreeFixture::TearDown();
        }
        GtkSettings* settings { nullptr };
        int saved_dpi { 0 };
    };

    TEST_F(AppearanceTest, AFontResolutionChangeReachesTextScaleReaders)
    {
        zub::testing::ScopedEnv script("ZUB_SCRIPT", std::nullopt);
        zub::testing::ScopedEnv theme("ZUB_THEME", std::nullopt);
        prepare_application_startup();
        g_object_set(settings, "gtk-xft-dpi", 98304, nullptr);
        run_pending();
        std::vector<double> seen;
        // The effect reads `seen`, so it must end with the test: the fixture's own restore of the
        // resolution comes later.
        zub::reactive::ScopeKey scope = zub::reactive::Scope::new_root();
        zub::reactive::with_scope(scope,
            [&] { zub::reactive::Effect::create_plain([&] { seen.push_back(zub::core::text_scale()); }); });
        g_object_set(settings, "gtk-xft-dpi", 147456, nullptr);
        EXPECT_EQ(seen, std::vector<double> { 1.0 })
            << "told from an idle callback, not inside the notification";
        run_pending();
        EXPECT_EQ(seen, (std::vector<double> { 1.0, 1.5 }));
        zub::reactive::Scope::dispose(scope);
    }

    TEST_F(AppearanceTest, PangoMeasuresTextAndTheCoreCachesIt)
    {
        zub::core::TextFontKey regular { "DejaVu Sans", uint8_t(3), 0 };
        zub::core::TextFontKey bold { "DejaVu Sans", uint8_t(6), 0 };
        zub::core::TextMetrics small = zub::core::measure_text("Wide words", regular, 12.0);
        EXPECT_GT(small.width, 0);
        EXPECT_GT(small.height, 0);
        EXPECT_GT(small.baseline, 0);
        EXPECT_LE(small.baseline, small.height);
        EXPECT_GT(small.cap_height, 0);
        EXPECT_LT(small.cap_height, small.baseline)
            << "a capital stands on the baseline, below the line's top";
        EXPECT_NE(small, zub::core::estimate_text_size("Wide words", 12.0))
            << "Pango's answer, not the estimate";

        zub::core::TextMetrics large = zub::core::measure_text("Wide words", regular, 24.0);
        EXPECT_NEAR(large.width / small.width, 2.0, 0.2) << "the size is the font's absolute size";
        EXPECT_GT(zub::core::measure_text("Wide words", bold, 12.0).width, small.width);

        zub::core::MeasureCacheStats before = zub::core::measure_cache_stats();
        EXPECT_EQ(zub::core::measure_text("Wide words", regular, 12.0), small);
        zub::core::MeasureCacheStats after = zub::core::measure_cache_stats();
        EXPECT_EQ(after.hits, before.hits + 1);
        EXPECT_EQ(after.misses, before.misses);
    }

    TEST_F(AppearanceTest, TheFontFamiliesAreThePlatformsSortedWithNamedFaces)
    {
        auto [families, count] = zub::core::font_families();
        ASSERT_GT(count, 0u);
        bool dejavu = false;
        for (size_t i = 0; i < count; ++i) {
            const zub::core::FontFamily& family = (*families)[i];
            if (i > 0) {
                EXPECT_LE(g_ascii_strcasecmp((*families)[i - 1].name.c_str(), family.name.c_str()), 0)
                    << family.name;
            }
            for (const zub::core::FontFace& face : family.faces) {
                EXPECT_FALSE(face.name.empty()) << family.name;
                EXPECT_LE(face.weight, 8) << family.name;
            }
            if (family.name == "DejaVu Sans") {
                dejavu = true;
                bool has_bold = false;
                for (const zub::core::FontFace& face : family.faces)
                    has_bold = has_bold || (face.weight == 6 && !face.italic);
                EXPECT_TRUE(has_bold) << "DejaVu Sans Bold is a face of weight Bold";
            }
        }
        EXPECT_TRUE(dejavu);
    }

    TEST_F(AppearanceTest, ForcingASchemeAndTheThemeRefreshMoveTheCoresAppearance)
    {
        zub::testing::ScopedEnv theme("ZUB_THEME", std::nullopt);
        std::vector<bool> dark_seen;
        zub::core::set_color_scheme(zub::core::ColorScheme::Light);
        zub::reactive::ScopeKey scope = zub::reactive::Scope::new_root();
        zub::reactive::with_scope(scope,
            [&] { zub::reactive::Effect::create_plain([&] { dark_seen.push_back(zub::core::is_dark()); }); });
        zub::core::set_color_scheme(zub::core::ColorScheme::Dark);
        run_pending();
        EXPECT_EQ(dark_seen, (std::vector<bool> { false, true }));
        GtkToolkit toolkit;
        zub::core::ThemePalette dark = zub::core::current_palette();
        EXPECT_TRUE(dark.is_dark);
        for (uint8_t role = 0; role < dark.colors.size(); ++role)
            EXPECT_EQ(dark.colors[role], toolkit.resolve_role_color(zub::core::ColorRole(role)))
                << "role " << int(role) << " is the theme's";
        EXPECT_GT(luminance(dark.colors[1]), luminance(dark.colors[3]))
            << "dark theme: light text on a dark window";
        EXPECT_TRUE(zub::spec::theme_palette().is_dark)
            << "theme colours now resolve against the dark palette";
        zub::spec::Palette spec_dark = zub::spec::theme_palette();
        for (size_t role = 0; role < std::min(dark.colors.size(), spec_dark.entries.size()); ++role)
            EXPECT_DOUBLE_EQ(spec_dark.entries[role].red, dark.colors[role].red) << "role " << role;

        // The desktop (here: someone else) switches back; the theme refresh tells the core.
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_LIGHT);
        refresh_theme();
        run_pending();
        EXPECT_EQ(dark_seen, (std::vector<bool> { false, true, false }));
        EXPECT_FALSE(zub::spec::theme_palette().is_dark);
        zub::core::ThemePalette light = zub::core::current_palette();
        EXPECT_LT(luminance(light.colors[1]), luminance(light.colors[3]))
            << "light theme: dark text on a light window";
        EXPECT_NE(light.colors, dark.colors);
        zub::reactive::Scope::dispose(scope);
    }

}
}
