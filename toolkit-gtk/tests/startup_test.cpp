#include "gtk_tree_fixture.hpp"

#include <cmath>

#include <zub/gtk/application/startup.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    TEST(Startup, WhenTheProgramSwitchesAnimationsOff)
    {
        struct Case {
            std::optional<std::string_view> script;
            bool reduce_motion;
            bool off;
        };
        const Case cases[] = {
            { "1", false, true },
            { "any text", false, true },
            { "", false, false },
            { "", true, true },
            { std::nullopt, true, true },
            { std::nullopt, false, false },
        };
        for (const Case& c : cases)
            EXPECT_EQ(animations_forced_off(c.script, c.reduce_motion), c.off)
                << (c.script ? std::string(*c.script) : "unset") << " reduce " << c.reduce_motion;
    }

    TEST(Startup, OnlyExactLightOrDarkForcesTheScheme)
    {
        struct Case {
            std::optional<std::string_view> theme;
            std::optional<AdwColorScheme> scheme;
        };
        const Case cases[] = {
            { "light", ADW_COLOR_SCHEME_FORCE_LIGHT },
            { "dark", ADW_COLOR_SCHEME_FORCE_DARK },
            { "Dark", std::nullopt },
            { " dark", std::nullopt },
            { "system", std::nullopt },
            { "", std::nullopt },
            { std::nullopt, std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(forced_color_scheme(c.theme), c.scheme) << (c.theme ? std::string(*c.theme) : "unset");
    }

    class StartupTest : public GtkTreeFixture { };

    TEST_F(StartupTest, AnAutomationRunKeepsAnimationsOffAndThemeNotificationsRestyleOncePerTurn)
    {
        adw_init();
        zub::testing::ScopedEnv script("ZUB_SCRIPT", "1");
        zub::testing::ScopedEnv theme("ZUB_THEME", std::nullopt);
        GtkSettings* settings = gtk_settings_get_default();
        g_object_set(settings, "gtk-enable-animations", TRUE, nullptr);
        prepare_application_startup();
        gboolean animations = TRUE;
        g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
        EXPECT_FALSE(animations);
        EXPECT_FALSE(platform_prefers_reduced_motion()) << "the platform itself still animates";

        // The platform switches animations off and on again: its choice is remembered, GTK's stays off.
        g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
        EXPECT_TRUE(platform_prefers_reduced_motion());
        g_object_set(settings, "gtk-enable-animations", TRUE, nullptr);
        g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
        EXPECT_FALSE(animations) << "reverted at once";
        EXPECT_FALSE(platform_prefers_reduced_motion());

        NodeId root = *zub::core::current_root();
        zub::spec::LabelProps themed { "themed" };
        themed.color = zub::spec::Color::role(zub::spec::ColorRole::SecondaryForeground);
        zub::spec::LabelProps literal { "literal" };
        literal.color = zub::spec::Color::rgba(0.2, 0.4, 0.6, 1.0);
        literal.letter_spacing = 0.5;
        GtkWidget* themed_label = widget_for(append(root, "zub.label", themed));
        GtkWidget* literal_label = widget_for(append(root, "zub.label", literal));
        run_pending();
        int themed_styled = 0, literal_styled = 0;
        g_signal_connect(themed_label, "notify::attributes", G_CALLBACK(count_notify), &themed_styled);
        g_signal_connect(literal_label, "notify::attributes", G_CALLBACK(count_notify), &literal_styled);

        AdwStyleManager* style = adw_style_manager_get_default();
        adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_DARK);
        adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_LIGHT);
        adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_FORCE_DARK);
        run_pending();
        EXPECT_EQ(themed_styled, 1) << "one refresh for the notifications of one turn";
        EXPECT_EQ(literal_styled, 0) << "an explicit colour does not follow the theme";
        adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_DEFAULT);
        run_pending();
        EXPECT_EQ(themed_styled, 2);

        // A font-resolution change restyles every label: spacing is in pixels at the new resolution.
        auto letter_spacing = [&] {
            std::optional<int> found;
            GSList* attributes
                = pango_attr_list_get_attributes(gtk_label_get_attributes(GTK_LABEL(literal_label)));
            for (GSList* item = attributes; item; item = item->next) {
                auto* attribute = static_cast<PangoAttribute*>(item->data);
                if (attribute->klass->type == PANGO_ATTR_LETTER_SPACING)
                    found = reinterpret_cast<PangoAttrInt*>(attribute)->value;
            }
            g_slist_free_full(attributes, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
            return found;
        };
        int dpi = 0;
        g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
        int raised = 192 * 1024;
        g_object_set(settings, "gtk-xft-dpi", raised, nullptr);
        run_pending();
        EXPECT_EQ(letter_spacing(), int(std::lround(0.5 * 13 * 192.0 / 72 * 1024)));
        g_object_set(settings, "gtk-xft-dpi", dpi, nullptr);
        run_pending();
    }

}
}
