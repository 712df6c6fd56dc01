#include <gtest/gtest.h>

#include <adwaita.h>

#include <zub/core/environment/native_support.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/gtk/windows/window_chrome.hpp>

namespace zub::gtk {
namespace {

    TEST(DecorationLayout, ButtonsTheWindowCannotUseAreDropped)
    {
        struct Case {
            const char* name;
            const char* layout;
            bool closable, minimizable, maximizable;
            const char* expected;
        };
        const Case cases[] = {
            { "everything allowed", DEFAULT_DECORATION_LAYOUT, true, true, true,
                "menu:minimize,maximize,close" },
            { "only closable", DEFAULT_DECORATION_LAYOUT, true, false, false, "menu:close" },
            { "nothing allowed keeps the colon", DEFAULT_DECORATION_LAYOUT, false, false, false, "menu:" },
            { "buttons on the start side", "close,minimize:menu", false, true, true, "minimize:menu" },
            { "other names always stay", "icon:appmenu,maximize,close", true, true, false,
                "icon:appmenu,close" },
            { "names are compared exactly", "menu:Close,close", false, true, true, "menu:Close" },
            { "empty names go", "menu:minimize,,close", true, true, true, "menu:minimize,close" },
            { "no colon", "close", false, true, true, "" },
            { "an empty layout", "", true, true, true, "" },
            { "two colons", "a:b:close", false, true, true, "a:b:" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(
                filter_decoration_layout(c.layout, c.closable, c.minimizable, c.maximizable), c.expected)
                << c.name;
    }

    TEST(DoubleClick, TheDesktopSettingPicksTheAction)
    {
        struct Case {
            std::optional<std::string_view> setting;
            DoubleClickAction action;
        };
        const Case cases[] = {
            { std::nullopt, DoubleClickAction::ToggleMaximize },
            { "toggle-maximize", DoubleClickAction::ToggleMaximize },
            { "minimize", DoubleClickAction::Minimize },
            { "menu", DoubleClickAction::Menu },
            { "lower", DoubleClickAction::None },
            { "none", DoubleClickAction::None },
            { "Minimize", DoubleClickAction::None },
        };
        for (const Case& c : cases)
            EXPECT_EQ(double_click_action(c.setting), c.action)
                << (c.setting ? std::string(*c.setting) : "unset");
    }

    class WindowChromeTest : public ::testing::Test {
    protected:
        static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display"; }
        void SetUp() override
        {
            settings = gtk_settings_get_default();
            g_object_get(settings, "gtk-decoration-layout", &saved, nullptr);
            g_object_set(settings, "gtk-decoration-layout", DEFAULT_DECORATION_LAYOUT, nullptr);
            window = adw_window_new();
            g_object_ref_sink(window);
            content = gtk_fixed_new();
        }
        void TearDown() override
        {
            gtk_window_destroy(GTK_WINDOW(window));
            g_object_unref(window);
            g_object_set(settings, "gtk-decoration-layout", saved, nullptr);
            g_free(saved);
        }
        GtkSettings* settings { nullptr };
        gchar* saved { nullptr };
        GtkWidget* window { nullptr };
        GtkWidget* content { nullptr };
    };

    TEST_F(WindowChromeTest, AHeaderBarAboveTheContentFollowsTheWindowsAbilities)
    {
        GtkWidget* header = adw_header_bar_new();
        build_window_chrome(window, content, header, 0);
        std::optional<WindowChrome> chrome = window_chrome(window);
        ASSERT_TRUE(chrome);
        EXPECT_EQ(chrome->header_bar, header);
        EXPECT_TRUE(gtk_widget_is_ancestor(content, window));
        EXPECT_TRUE(gtk_widget_is_ancestor(header, window));
        EXPECT_STREQ(adw_header_bar_get_decoration_layout(ADW_HEADER_BAR(header)), DEFAULT_DECORATION_LAYOUT);

        set_window_abilities(window, false, false);
        EXPECT_STREQ(adw_header_bar_get_decoration_layout(ADW_HEADER_BAR(header)), "menu:close");
        gtk_window_set_deletable(GTK_WINDOW(window), FALSE);
        refresh_window_controls(window);
        EXPECT_STREQ(adw_header_bar_get_decoration_layout(ADW_HEADER_BAR(header)), "menu:");
    }

    TEST_F(WindowChromeTest, OverlaidControlsSitOverTheContentAtTheHeaderHeight)
    {
        build_window_chrome(window, content, adw_header_bar_new(), 1);
        std::optional<WindowChrome> chrome = window_chrome(window);
        ASSERT_TRUE(chrome);
        EXPECT_EQ(chrome->header_bar, nullptr);
        ASSERT_EQ(chrome->window_controls.size(), 2u);
        EXPECT_GE(chrome->header_height, 1) << "a header that measures 0 counts as 47";
        GtkWidget* overlay = gtk_widget_get_parent(content);
        ASSERT_TRUE(GTK_IS_OVERLAY(overlay));
        for (GtkWidget* controls : chrome->window_controls) {
            GtkWidget* box = gtk_widget_get_parent(controls);
            EXPECT_EQ(gtk_widget_get_parent(box), overlay);
            int height = 0;
            g_object_get(box, "height-request", &height, nullptr);
            EXPECT_EQ(height, chrome->header_height);
            EXPECT_EQ(gtk_widget_get_valign(box), GTK_ALIGN_START);
            EXPECT_STREQ(gtk_window_controls_get_decoration_layout(GTK_WINDOW_CONTROLS(controls)),
                DEFAULT_DECORATION_LAYOUT);
        }
        EXPECT_EQ(
            gtk_window_controls_get_side(GTK_WINDOW_CONTROLS(chrome->window_controls[0])), GTK_PACK_START);
        EXPECT_EQ(
            gtk_window_controls_get_side(GTK_WINDOW_CONTROLS(chrome->window_controls[1])), GTK_PACK_END);
        set_window_abilities(window, true, false);
        EXPECT_STREQ(
            gtk_window_controls_get_decoration_layout(GTK_WINDOW_CONTROLS(chrome->window_controls[1])),
            "menu:minimize,close");
    }

    TEST_F(WindowChromeTest, OverlaidControlBoxesTakeTheFallbackHeightWhenTheHeaderMeasuresNothing)
    {
        GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0); // natural height 0
        build_window_chrome(window, content, header, 1);
        std::optional<WindowChrome> chrome = window_chrome(window);
        ASSERT_TRUE(chrome);
        EXPECT_EQ(chrome->header_height, FALLBACK_HEADER_HEIGHT);
        ASSERT_EQ(chrome->window_controls.size(), 2u);
        for (GtkWidget* controls : chrome->window_controls) {
            int height = 0;
            g_object_get(gtk_widget_get_parent(controls), "height-request", &height, nullptr);
            EXPECT_EQ(height, 47);
        }
    }

    // A window of its own for each build, so that one row's options cannot leak into the next.
    struct OwnWindow {
        GtkWidget* window { nullptr };
        OwnWindow()
            : window(adw_window_new())
        {
            g_object_ref_sink(window);
        }
        ~OwnWindow()
        {
            gtk_window_destroy(GTK_WINDOW(window));
            g_object_unref(window);
        }
        OwnWindow(const OwnWindow&) = delete;
        OwnWindow& operator=(const OwnWindow&) = delete;
    };

    zub::core::WindowChromeOptions chrome_options(uint8_t title_bar_style, bool decorated, bool resizable,
        uint8_t background, std::optional<zub::core::Size> min = {})
    {
        zub::core::WindowChromeOptions options;
        options.title_bar_style = title_bar_style;
        options.decorated = decorated;
        options.resizable = resizable;
        options.background_style = background;
        options.min_size = min;
        return options;
    }

    TEST_F(WindowChromeTest, TheOptionsSetDecorationsResizingAndBackground)
    {
        struct Case {
            const char* name;
            zub::core::WindowChromeOptions options;
            bool header_shown, decorated, resizable, transparent;
        };
        const Case cases[] = {
            { "defaults", {}, true, true, true, false },
            { "undecorated", chrome_options(0, false, true, 0), true, false, true, false },
            { "fixed size", chrome_options(0, true, false, 0), true, true, false, false },
            { "transparent", chrome_options(2, true, true, 4), false, true, true, true },
            { "other background styles stay opaque", chrome_options(0, true, true, 3), true, true, true,
                false },
            { "controls over the content, undecorated", chrome_options(1, false, false, 0), false, false,
                false, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            OwnWindow own;
            GtkWidget* header = adw_header_bar_new();
            build_window_chrome(own.window, gtk_fixed_new(), header, c.options);
            ASSERT_TRUE(window_chrome(own.window));
            EXPECT_EQ(window_chrome(own.window)->header_bar, c.header_shown ? header : nullptr);
            EXPECT_EQ(bool(gtk_window_get_decorated(GTK_WINDOW(own.window))), c.decorated);
            EXPECT_EQ(bool(gtk_window_get_resizable(GTK_WINDOW(own.window))), c.resizable);
            EXPECT_EQ(bool(gtk_widget_has_css_class(own.window, TRANSPARENT_WINDOW_CLASS)), c.transparent);
            int width = 0, height = 0;
            gtk_widget_get_size_request(own.window, &width, &height);
            EXPECT_EQ(width, -1) << "no minimum size was asked for";
            EXPECT_EQ(height, -1);
        }
    }

    TEST_F(WindowChromeTest, TransparentWindowsShareOneStyleSheet)
    {
        OwnWindow first, second, plain;
        build_window_chrome(
            first.window, gtk_fixed_new(), adw_header_bar_new(), chrome_options(0, true, true, 4));
        GtkCssProvider* installed = transparent_window_css();
        ASSERT_TRUE(installed);
        char* sheet = gtk_css_provider_to_string(installed);
        std::string text = sheet;
        g_free(sheet);
        EXPECT_NE(text.find("window.zub-transparent"), std::string::npos) << text;
        EXPECT_NE(text.find("background"), std::string::npos) << text;

        build_window_chrome(
            second.window, gtk_fixed_new(), adw_header_bar_new(), chrome_options(2, true, true, 4));
        build_window_chrome(
            plain.window, gtk_fixed_new(), adw_header_bar_new(), zub::core::WindowChromeOptions {});
        EXPECT_EQ(transparent_window_css(), installed)
            << "the second transparent window installs nothing new";
        EXPECT_TRUE(gtk_widget_has_css_class(first.window, TRANSPARENT_WINDOW_CLASS));
        EXPECT_TRUE(gtk_widget_has_css_class(second.window, TRANSPARENT_WINDOW_CLASS));
        EXPECT_FALSE(gtk_widget_has_css_class(plain.window, TRANSPARENT_WINDOW_CLASS));
    }

    // The capture-phase primary click gestures and the motion controllers on a widget.
    std::pair<std::vector<GtkEventController*>, std::vector<GtkEventController*>> edge_controllers(
        GtkWidget* widget)
    {
        std::vector<GtkEventController*> presses, motions;
        GListModel* controllers = gtk_widget_observe_controllers(widget);
        for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
            auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
            if (GTK_IS_GESTURE_CLICK(controller)
                && gtk_event_controller_get_propagation_phase(controller) == GTK_PHASE_CAPTURE
                && gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(controller)) == GDK_BUTTON_PRIMARY)
                presses.push_back(controller);
            if (GTK_IS_EVENT_CONTROLLER_MOTION(controller))
                motions.push_back(controller);
            g_object_unref(controller);
        }
        g_object_unref(controllers);
        return { presses, motions };
    }

    TEST_F(WindowChromeTest, AnUndecoratedWindowResizesByItsBorders)
    {
        OwnWindow decorated, undecorated;
        build_window_chrome(
            decorated.window, gtk_fixed_new(), adw_header_bar_new(), zub::core::WindowChromeOptions {});
        build_window_chrome(
            undecorated.window, gtk_fixed_new(), adw_header_bar_new(), chrome_options(0, false, true, 0));
        auto [plain_presses, plain_motions] = edge_controllers(decorated.window);
        auto [presses, motions] = edge_controllers(undecorated.window);
        EXPECT_EQ(presses.size(), plain_presses.size() + 1);
        ASSERT_EQ(motions.size(), plain_motions.size() + 1);

        // The pointer in the top-left band shows the corner's resize cursor (the border controller
        // is the one added last, which the list gives first; the window's own need a surface).
        g_signal_emit_by_name(motions.front(), "motion", 2.0, 2.0);
        GdkCursor* cursor = gtk_widget_get_cursor(undecorated.window);
        ASSERT_TRUE(cursor);
        EXPECT_STREQ(gdk_cursor_get_name(cursor), "nw-resize");
    }

    TEST_F(WindowChromeTest, AMinimumSizeAddsTheFrameAndOnlyAShownHeaderBar)
    {
        const zub::core::Size minimum { 320, 200 };
        OwnWindow with_header, without_header;
        build_window_chrome(with_header.window, gtk_fixed_new(), adw_header_bar_new(),
            chrome_options(0, true, true, 0, minimum));
        build_window_chrome(without_header.window, gtk_fixed_new(), adw_header_bar_new(),
            chrome_options(2, true, true, 0, minimum));
        GtkWidget* header = window_chrome(with_header.window)->header_bar;
        ASSERT_TRUE(header);
        int header_natural = 0;
        gtk_widget_measure(header, GTK_ORIENTATION_VERTICAL, -1, nullptr, &header_natural, nullptr, nullptr);
        ASSERT_GT(header_natural, 0);

        int width = 0, height = 0;
        gtk_widget_get_size_request(with_header.window, &width, &height);
        WindowSize frame = window_frame_size(with_header.window);
        EXPECT_EQ(width, 320 + frame.width);
        EXPECT_EQ(height, 200 + header_natural + frame.height);
        gtk_widget_get_size_request(without_header.window, &width, &height);
        frame = window_frame_size(without_header.window);
        EXPECT_EQ(width, 320 + frame.width);
        EXPECT_EQ(height, 200 + frame.height);
    }

    TEST(TransparentWindows, SupportFollowsTheDisplaysCompositingAndAlpha)
    {
        ASSERT_TRUE(gtk_init_check());
        GdkDisplay* display = gdk_display_get_default();
        ASSERT_TRUE(display);
        bool supported = gdk_display_is_composited(display) && gdk_display_is_rgba(display);
        EXPECT_EQ(transparent_windows_supported(), supported);
        GtkToolkit toolkit;
        EXPECT_EQ(toolkit.native_support(zub::core::Cap::TransparentWindow),
            supported ? zub::core::Support::Native : zub::core::Support::Unsupported);
    }

    TEST_F(WindowChromeTest, AnyOtherStyleShowsTheContentAlone)
    {
        build_window_chrome(window, content, adw_header_bar_new(), 2);
        EXPECT_EQ(adw_window_get_content(ADW_WINDOW(window)), content);
        ASSERT_TRUE(window_chrome(window));
        EXPECT_TRUE(window_chrome(window)->window_controls.empty());
        EXPECT_EQ(window_chrome(window)->header_bar, nullptr);
    }

}
}
