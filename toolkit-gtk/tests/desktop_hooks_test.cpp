#include "gtk_tree_fixture.hpp"

#include <algorithm>

#include <adwaita.h>

#include <zub/core/input/cursor.hpp>
#include <zub/gtk/drawing/role_colors.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::Cursor;
    using zub::core::CursorShape;

    TEST(RoleColors, OneRulePerRoleInTheTokensOfTheLibadwaitaInUse)
    {
        std::string named = role_color_style_sheet(false);
        std::string variables = role_color_style_sheet(true);
        EXPECT_EQ(named.rfind("label.zub-role-0 { color: @accent_bg_color; }\n", 0), 0u);
        EXPECT_EQ(variables.rfind("label.zub-role-0 { color: var(--accent-bg-color); }\n", 0), 0u);
        EXPECT_NE(named.find("label.zub-role-15 { color: @warning_color; }\n"), std::string::npos);
        EXPECT_NE(variables.find("label.zub-role-12 { color: alpha(var(--accent-bg-color), 0.3); }\n"),
            std::string::npos);
        EXPECT_EQ(std::count(named.begin(), named.end(), '\n'), std::ptrdiff_t(zub::core::COLOR_ROLE_COUNT));
        EXPECT_EQ(named.find("var("), std::string::npos);
    }

    class DesktopHooks : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            surface = append(*zub::core::current_root(), "zub.container", zub::spec::ContainerProps {});
        }
        NodeId surface {};
        GtkToolkit toolkit;
    };

    TEST_F(DesktopHooks, CursorsByNameWithTheDefaultArrowBehindThem)
    {
        struct Case {
            const char* name;
            Cursor cursor;
            const char* want; // none: the widget has no cursor of its own
        };
        const Case cases[] = {
            { "pointer", Cursor::named(CursorShape::Pointer), "pointer" },
            { "custom name", Cursor::custom("zoom-in"), "zoom-in" },
            { "default clears", Cursor::named(CursorShape::Default), nullptr },
        };
        GtkWidget* widget = widget_for(surface);
        for (const Case& c : cases) {
            zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.set_cursor(surface, c.cursor); });
            GdkCursor* shown = gtk_widget_get_cursor(widget);
            if (!c.want) {
                EXPECT_EQ(shown, nullptr) << c.name;
                continue;
            }
            ASSERT_TRUE(shown) << c.name;
            EXPECT_STREQ(gdk_cursor_get_name(shown), c.want) << c.name;
            GdkCursor* fallback = gdk_cursor_get_fallback(shown);
            ASSERT_TRUE(fallback) << c.name;
            EXPECT_STREQ(gdk_cursor_get_name(fallback), "default") << c.name;
        }
    }

    int child_count(GtkWidget* widget)
    {
        int n = 0;
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
             child = gtk_widget_get_next_sibling(child))
            ++n;
        return n;
    }

    TEST_F(DesktopHooks, AToastGoesToTheToastOverlayAroundTheWidget)
    {
        GtkWidget* overlay = adw_toast_overlay_new();
        GtkWidget* inner = new_fixed_container();
        adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(overlay), inner);
        GtkWidget* other = gtk_window_new();
        gtk_window_set_child(GTK_WINDOW(other), overlay);
        gtk_window_present(GTK_WINDOW(other));
        run_pending();
        int before = child_count(overlay);

        zub::core::NativeView view = adopt_widget(inner);
        toolkit.show_native_toast(view, "Saved");
        run_pending();
        EXPECT_EQ(child_count(overlay), before + 1) << "the toast is shown in the overlay";

        // A widget in a window without an overlay drops the toast quietly.
        zub::log::set_max_level(zub::log::Level::Error);
        zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.show_toast(surface, "Lost"); });
        gtk_window_destroy(GTK_WINDOW(other));
        run_pending();
    }

    TEST_F(DesktopHooks, RoleColoursFollowTheTheme)
    {
        adw_init(); // the theme's named colours
        zub::core::Color text = toolkit.resolve_role_color(zub::core::ColorRole::Foreground);
        zub::core::Color secondary = toolkit.resolve_role_color(zub::core::ColorRole::SecondaryForeground);
        EXPECT_GT(text.alpha, 0.0);
        EXPECT_NEAR(secondary.alpha, text.alpha * 0.55, 0.01) << "role 2 is the text colour at 0.55";
        EXPECT_NEAR(secondary.red, text.red, 0.01);
        EXPECT_EQ(toolkit.resolve_role_color(zub::core::ColorRole(16)), (zub::core::Color { 0, 0, 0, 0 }))
            << "no such role";
    }

#if !GTK_CHECK_VERSION(4, 14, 0)
    TEST_F(DesktopHooks, AnnouncementsAreOnlyNotedWhereGtkCannotSpeakThem)
    {
        zub::log::set_max_level(zub::log::Level::Debug);
        std::string written;
        {
            zub::testing::StderrCapture capture;
            zub::core::with_tree([](zub::core::NativeTree& tree) {
                tree.announce("Secret text", zub::core::Politeness::Assertive);
            });
            written = capture.text();
        }
        EXPECT_NE(written.find("announcement not spoken"), std::string::npos) << written;
        EXPECT_EQ(written.find("Secret text"), std::string::npos) << "the message itself is not logged";
    }
#endif

    struct HoldRun {
        GtkToolkit* toolkit { nullptr };
        bool released { false };
    };
    gboolean release_hold(gpointer data)
    {
        auto* state = static_cast<HoldRun*>(data);
        state->released = true;
        state->toolkit->hold_native_application(false);
        return G_SOURCE_REMOVE;
    }
    void hold_on_activate(GApplication*, gpointer data)
    {
        auto* state = static_cast<HoldRun*>(data);
        state->toolkit->hold_native_application(true);
        state->toolkit->hold_native_application(true); // a second hold takes no second count
        g_timeout_add(30, release_hold, state);
    }

    TEST_F(DesktopHooks, AHeldApplicationRunsWithoutWindowsUntilReleased)
    {
        GtkApplication* application = gtk_application_new("org.zub.HoldTest", G_APPLICATION_NON_UNIQUE);
        HoldRun run { &toolkit, false };
        g_signal_connect(application, "activate", G_CALLBACK(hold_on_activate), &run);
        char name[] = "zub";
        char* argv[] = { name, nullptr };
        int status = g_application_run(G_APPLICATION(application), 1, argv);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(run.released) << "the run ended only after the release";
        g_object_unref(application);
    }

}
}
