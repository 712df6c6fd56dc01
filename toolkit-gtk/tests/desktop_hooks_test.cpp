#include "gtk_tree_fixture.hpp"
#include "private_gdk_display.hpp"

#include <algorithm>

#include <adwaita.h>

#include <zub/core/environment/launch_env.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/core/environment/urls.hpp>
#include <zub/core/input/cursor.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/gtk/application/uri_launcher.hpp>
#include <zub/gtk/drawing/role_colors.hpp>
#include <zub/gtk/windows/window_chrome.hpp>
#include <zub/testing/processes.hpp>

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

    // Links go to the URI launcher (here the test's own, in place of the desktop's); a scheme the
    // desktop may not open never reaches it and answers false, as does a link no handler took.
    TEST_F(DesktopHooks, OpenUrlHandsAllowedLinksToTheLauncherAndRefusesOtherSchemes)
    {
        struct Case {
            const char* url;
            bool launcher_takes;
            bool reaches_launcher;
            bool answer;
        };
        const Case cases[] = {
            { "https://example.org/a?b=c", true, true, true },
            { "HTTP://example.org/", true, true, true },
            { "mailto:someone@example.org", true, true, true },
            { "https://example.org/nobody-takes-it", false, true, false },
            { "javascript:alert(1)", true, false, false },
            { "file:///etc/passwd", true, false, false },
            { "zubtest-other://x", true, false, false },
            { "no scheme at all", true, false, false },
        };
        std::vector<std::string> launched;
        bool takes = true;
        UriLauncher previous = set_uri_launcher([&](const std::string& uri) {
            launched.push_back(uri);
            return takes;
        });
        for (const Case& c : cases) {
            SCOPED_TRACE(c.url);
            launched.clear();
            takes = c.launcher_takes;
            EXPECT_EQ(zub::core::open_url(c.url), c.answer);
            EXPECT_EQ(launched,
                c.reaches_launcher ? std::vector<std::string> { c.url } : std::vector<std::string> {});
        }
        set_uri_launcher(std::move(previous));
    }

    // Without a launcher of the test's, GIO looks up the desktop's handler for the scheme: one that
    // no application handles is not opened, and the core hears so.
    TEST_F(DesktopHooks, TheDesktopLauncherAnswersFalseForASchemeNoApplicationHandles)
    {
        zub::core::set_application_url_scheme("zub-nohandler-test");
        EXPECT_FALSE(zub::core::open_url("zub-nohandler-test://settings"));
        EXPECT_FALSE(toolkit.open_native_url(std::string_view("https://example.org/\0x", 22)))
            << "a link with a NUL byte is not handed on";
        zub::core::set_application_url_scheme("");
    }

    // Every code below 256 gets the support table's answer, the run-time ones from this display
    // (and, for the status item, from a session bus that cannot be reached).
    TEST_F(DesktopHooks, NativeSupportAnswersEveryFeatureFromTheSupportTable)
    {
        using zub::core::Cap;
        using zub::core::Support;
        zub::testing::ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zub-bus");
        zub::core::RuntimeCapabilities probed;
        probed.announce = announce_function_available();
        probed.transparent_window = transparent_windows_supported();
        probed.status_item = false;
        for (int code = 0; code < 256; ++code) {
            Support want = zub::core::native_support_answer(uint8_t(code), probed);
            EXPECT_EQ(toolkit.native_support(Cap(code)), want) << "code " << code;
        }
        struct Spot {
            Cap feature;
            Support want;
        } spots[] = {
            { Cap::Snapshot, Support::Native },
            { Cap::SearchField, Support::Native },
            { Cap::HitSlop, Support::Native },
            { Cap::Monitors, Support::Native },
            { Cap::ScrollPhases, Support::Native },
            { Cap::DateTimePicker, Support::Emulated },
            { Cap::ListSections, Support::Emulated },
            { Cap::DragFilePromises, Support::Unsupported },
            { Cap::PagerProgress, Support::Unsupported },
            { Cap(104), Support::Unsupported },
            { Cap(255), Support::Unsupported },
        };
        for (const Spot& spot : spots)
            EXPECT_EQ(toolkit.native_support(spot.feature), spot.want) << int(spot.feature);
#if !GTK_CHECK_VERSION(4, 14, 0)
        EXPECT_EQ(toolkit.native_support(Cap::Announce), Support::Unsupported) << "this GTK cannot announce";
#endif
        // Through the tree, as pages ask.
        EXPECT_EQ(zub::core::with_tree(
                      [](zub::core::NativeTree& tree) { return tree.native_support(Cap::Toolbar); }),
            Support::Native);
    }

    // The monitors are those of the display, in its order, the first one primary. (This display has
    // as many as its X server reports; Xvfb's single output gives one.)
    TEST_F(DesktopHooks, MonitorsAreTheDisplaysWithTheFirstPrimary)
    {
        GListModel* list = gdk_display_get_monitors(gdk_display_get_default());
        std::vector<zub::core::Monitor> monitors = toolkit.native_monitors();
        ASSERT_EQ(monitors.size(), size_t(g_list_model_get_n_items(list)));
        ASSERT_FALSE(monitors.empty());
        for (size_t i = 0; i < monitors.size(); ++i) {
            auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(list, guint(i)));
            GdkRectangle geometry {};
            gdk_monitor_get_geometry(monitor, &geometry);
            const char* connector = gdk_monitor_get_connector(monitor);
            EXPECT_EQ(monitors[i].id, connector ? std::string(connector) : std::to_string(i));
            EXPECT_EQ(monitors[i].geometry,
                (zub::core::Rect { double(geometry.x), double(geometry.y), double(geometry.width),
                    double(geometry.height) }));
            EXPECT_EQ(monitors[i].work_area, monitors[i].geometry);
            EXPECT_EQ(monitors[i].scale_factor, double(gdk_monitor_get_scale_factor(monitor)));
            EXPECT_EQ(monitors[i].primary, i == 0);
            g_object_unref(monitor);
        }
        // The core's list is the backend's.
        EXPECT_EQ(zub::core::monitors_or_fallback(), monitors);
    }

    // The modifier keys held on the keyboard now, in the core's modifier set: Shift 1, Control 2
    // and 8 (the primary modifier and control), Alt 4; Super has no bit and hides no other key.
    TEST_F(DesktopHooks, TheModifierKeysHeldNowAreTheCoresModifierSet)
    {
        PrivateGdkDisplay x;
        ASSERT_TRUE(x.display()) << "no private X server";
        GdkDisplayManager* manager = gdk_display_manager_get();
        GdkDisplay* shared = gdk_display_get_default();
        gdk_display_manager_set_default_display(manager, x.display());

        struct Case {
            const char* name;
            std::vector<const char*> keys;
            uint8_t want;
        };
        const Case cases[] = {
            { "shift", { "shift" }, 1 },
            { "control", { "ctrl" }, 2 | 8 },
            { "alt", { "alt" }, 4 },
            { "shift and control", { "shift", "ctrl" }, 1 | 2 | 8 },
            { "shift with super", { "shift", "super" }, 1 },
        };
        const auto held = [&] { return toolkit.current_modifier_keys(); };
        EXPECT_EQ(held(), 0) << "nothing held yet";
        for (const Case& c : cases) {
            for (const char* key : c.keys)
                ASSERT_EQ(x.xdotool({ "keydown", key }), 0) << c.name;
            EXPECT_TRUE(run_until([&] { return held() == c.want; }, std::chrono::seconds(10)))
                << c.name << ": " << int(held());
            // The core asks the tree, which asks the backend.
            EXPECT_EQ(zub::core::current_modifiers(), c.want) << c.name;
            for (const char* key : c.keys)
                ASSERT_EQ(x.xdotool({ "keyup", key }), 0) << c.name;
            EXPECT_TRUE(run_until([&] { return held() == 0; }, std::chrono::seconds(10)))
                << c.name << " released: " << int(held());
        }
        gdk_display_manager_set_default_display(manager, shared);
    }

    // A list without monitors (no display, or items of another type) gives none: the core then
    // falls back to one monitor the size of the root.
    TEST_F(DesktopHooks, WithoutMonitorsTheCoreFallsBackToTheRootsSize)
    {
        GListStore* store = g_list_store_new(G_TYPE_OBJECT);
        GObject* other = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
        g_list_store_append(store, other);
        EXPECT_TRUE(monitors_of(G_LIST_MODEL(store)).empty());
        EXPECT_TRUE(monitors_of(nullptr).empty());
        g_object_unref(other);
        g_object_unref(store);
    }

}
}
