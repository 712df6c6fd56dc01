#include <cmath>
#include <limits>

#include <adwaita.h>
#include <gtest/gtest.h>

#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/main_window.hpp>

namespace zub::gtk {
namespace {

    TEST(MainWindow, DefaultSizeIsContentPlusHeaderWithSaturation)
    {
        constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
        struct Case {
            const char* name;
            double width, height;
            int header;
            WindowSize expected;
        } cases[] = {
            { "measured header", 800, 600, 46, { 800, 646 } },
            { "unmeasured header counts 47", 800, 600, 0, { 800, 647 } },
            { "fractions truncate", 800.9, 600.5, 47, { 800, 647 } },
            { "NaN width", std::nan(""), 720, 47, { 0, 767 } },
            { "huge width saturates", 3e9, 100, 47, { MAX, 147 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(main_window_default_size(c.width, c.height, c.header), c.expected);
        }
    }

    TEST(MainWindow, HeaderBarThenToastOverlayAroundTheContent)
    {
        ASSERT_TRUE(gtk_init_check());
        adw_init();
        AdwApplication* app = adw_application_new("org.zub.WindowTest", G_APPLICATION_NON_UNIQUE);
        ASSERT_TRUE(g_application_register(G_APPLICATION(app), nullptr, nullptr));
        AppWindowParts parts = create_app_window(GTK_APPLICATION(app), "Gallery", 640, 480);
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(parts.window)), "Gallery");
        EXPECT_TRUE(is_fixed_container(parts.content));
        EXPECT_EQ(gtk_widget_get_parent(parts.content), parts.toast_overlay);
        GtkWidget* frame = gtk_widget_get_parent(parts.header_bar);
        EXPECT_EQ(gtk_widget_get_parent(parts.toast_overlay), frame);
        EXPECT_EQ(gtk_widget_get_first_child(frame), parts.header_bar);
        int width = 0, height = 0;
        gtk_window_get_default_size(GTK_WINDOW(parts.window), &width, &height);
        WindowSize border = window_frame_size(parts.window);
        EXPECT_EQ(width, 640 + border.width) << "the content gets the width asked for";
        EXPECT_GT(height, 480 + border.height);
        gtk_window_destroy(GTK_WINDOW(parts.window));
        g_object_unref(app);
    }

}
}
