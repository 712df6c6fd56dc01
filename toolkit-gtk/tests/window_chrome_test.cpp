#include <gtest/gtest.h>

#include <adwaita.h>

#include <zub/gtk/window_chrome.hpp>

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
            { "everything allowed", DEFAULT_DECORATION_LAYOUT, true, true, true, "menu:minimize,maximize,close" },
            { "only closable", DEFAULT_DECORATION_LAYOUT, true, false, false, "menu:close" },
            { "nothing allowed keeps the colon", DEFAULT_DECORATION_LAYOUT, false, false, false, "menu:" },
            { "buttons on the start side", "close,minimize:menu", false, true, true, "minimize:menu" },
            { "other names always stay", "icon:appmenu,maximize,close", true, true, false, "icon:appmenu,close" },
            { "names are compared exactly", "menu:Close,close", false, true, true, "menu:Close" },
            { "empty names go", "menu:minimize,,close", true, true, true, "menu:minimize,close" },
            { "no colon", "close", false, true, true, "" },
            { "an empty layout", "", true, true, true, "" },
            { "two colons", "a:b:close", false, true, true, "a:b:" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(filter_decoration_layout(c.layout, c.closable, c.minimizable, c.maximizable), c.expected)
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
            EXPECT_EQ(double_click_action(c.setting), c.action) << (c.setting ? std::string(*c.setting) : "unset");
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
        EXPECT_EQ(gtk_window_controls_get_side(GTK_WINDOW_CONTROLS(chrome->window_controls[0])), GTK_PACK_START);
        EXPECT_EQ(gtk_window_controls_get_side(GTK_WINDOW_CONTROLS(chrome->window_controls[1])), GTK_PACK_END);
        set_window_abilities(window, true, false);
        EXPECT_STREQ(gtk_window_controls_get_decoration_layout(GTK_WINDOW_CONTROLS(chrome->window_controls[1])),
            "menu:minimize,close");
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
