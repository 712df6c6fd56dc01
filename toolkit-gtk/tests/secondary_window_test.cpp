#include "application_fixture.hpp"

#include <zub/core/windows/windows.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/gtk/windows/secondary_window.hpp>
#include <zub/gtk/windows/window_chrome.hpp>

#include "event_log.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::core::NativeEvent;

    class SecondaryWindowTest : public ApplicationFixture { };

    TEST_F(SecondaryWindowTest, AWindowOpensWithItsContentAndClosingItRemovesItsRoot)
    {
        zub::core::WindowConfig config;
        config.title = "Inspector";
        config.width = 320;
        config.height = 240;
        NodeId label_node;
        NodeId root = zub::core::WindowRegistry::open(config, [&](NodeId parent) {
            label_node = append(parent, "zub.label", zub::spec::LabelProps { "In the second window" });
        });
        run_pending();
        ASSERT_EQ(secondary_window_count(), 1u);
        GtkWidget* content = widget_for(root);
        GtkWidget* window = secondary_window_of(content);
        ASSERT_TRUE(GTK_IS_WINDOW(window));
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Inspector");
        EXPECT_EQ(gtk_window_get_application(GTK_WINDOW(window)), GTK_APPLICATION(application));
        EXPECT_TRUE(gtk_widget_get_visible(window));
        EXPECT_EQ(gtk_widget_get_root(widget_for(label_node)), GTK_ROOT(window))
            << "the content is in the window";
        int width = 0, height = 0;
        gtk_window_get_default_size(GTK_WINDOW(window), &width, &height);
        EXPECT_EQ(width, 320 + window_frame_size(window).width) << "the content gets the width asked for";
        EXPECT_GT(height, 240) << "the header bar comes on top of the content";

        zub::core::WindowRegistry::close(root);
        run_pending();
        EXPECT_EQ(secondary_window_count(), 0u);
        EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, root))
            << "the close request removed the window's root";
        EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, label_node));
    }

    TEST_F(SecondaryWindowTest, TheConfiguredChromeFramesTheWindowAndItsSizeReports)
    {
        struct Case {
            const char* name;
            zub::core::WindowChromeOptions chrome;
            bool header_shown, decorated, resizable, transparent;
        };
        zub::core::WindowChromeOptions bare;
        bare.title_bar_style = 2;
        bare.decorated = false;
        bare.resizable = false;
        bare.background_style = zub::core::WindowChromeOptions::TRANSPARENT_BACKGROUND;
        bare.min_size = zub::core::Size { 300, 150 };
        zub::core::WindowChromeOptions overlaid;
        overlaid.title_bar_style = 1;
        overlaid.min_size = zub::core::Size { 200, 100 };
        const Case cases[] = {
            { "defaults", {}, true, true, true, false },
            { "content alone, undecorated, fixed, transparent", bare, false, false, false, true },
            { "controls over the content", overlaid, false, true, true, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::core::WindowConfig config;
            config.width = 320;
            config.height = 240;
            config.chrome = c.chrome;
            NodeId root = zub::core::WindowRegistry::open(config, {});
            run_pending();
            GtkWidget* window = secondary_window_of(widget_for(root));
            ASSERT_TRUE(GTK_IS_WINDOW(window));
            EXPECT_EQ(bool(gtk_window_get_decorated(GTK_WINDOW(window))), c.decorated);
            EXPECT_EQ(bool(gtk_window_get_resizable(GTK_WINDOW(window))), c.resizable);
            EXPECT_EQ(bool(gtk_widget_has_css_class(window, TRANSPARENT_WINDOW_CLASS)), c.transparent);
            ASSERT_TRUE(window_chrome(window));
            EXPECT_EQ(window_chrome(window)->header_bar != nullptr, c.header_shown);

            WindowSize frame = window_frame_size(window);
            int header = 0;
            if (c.header_shown)
                gtk_widget_measure(window_chrome(window)->header_bar, GTK_ORIENTATION_VERTICAL, -1, nullptr,
                    &header, nullptr, nullptr);
            int width = 0, height = 0;
            gtk_widget_get_size_request(window, &width, &height);
            if (c.chrome.min_size) {
                EXPECT_EQ(width, int(c.chrome.min_size->width) + frame.width);
                EXPECT_EQ(height, int(c.chrome.min_size->height) + header + frame.height);
            } else {
                EXPECT_EQ(width, -1);
                EXPECT_EQ(height, -1);
            }
            gtk_window_get_default_size(GTK_WINDOW(window), &width, &height);
            EXPECT_EQ(width, 320 + frame.width);
            if (c.header_shown)
                EXPECT_GT(height, 240 + frame.height) << "the header bar comes on top of the content";
            else
                EXPECT_EQ(height, 240 + frame.height)
                    << "without a header bar the content is the whole window";

            // A new window size reaches the root as the content's size: less a header bar only when
            // one is shown.
            auto log = record_events();
            gtk_window_set_default_size(GTK_WINDOW(window), 400 + frame.width, 260 + header + frame.height);
            run_pending();
            auto resized = log->of_kind(EventKind::WindowResized);
            ASSERT_EQ(resized.size(), 1u);
            EXPECT_EQ(resized[0].first, root.key());
            EXPECT_EQ(resized[0].second,
                (NativeEvent { EventKind::WindowResized, zub::core::payload::Point { 400, 260 } }));
            install_event_sink(core_event_sink());
            zub::core::WindowRegistry::close(root);
            run_pending();
        }
    }

    TEST_F(SecondaryWindowTest, AUserCloseRemovesTheWindowsRoot)
    {
        NodeId root = zub::core::WindowRegistry::open(zub::core::WindowConfig {}, {});
        GtkWidget* window = secondary_window_of(widget_for(root));
        ASSERT_TRUE(window);
        // The window manager's close button asks through "close-request", as GTK does.
        gtk_window_close(GTK_WINDOW(window));
        run_pending();
        EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, root));
        EXPECT_EQ(secondary_window_count(), 0u);
    }

    TEST_F(SecondaryWindowTest, ReleasingTheRootDestroysItsWindowAndWithoutAnApplicationNoneOpens)
    {
        NodeId root = zub::core::WindowRegistry::open(zub::core::WindowConfig {}, {});
        ASSERT_EQ(secondary_window_count(), 1u);
        zub::core::WindowRegistry::remove(root);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        run_pending();
        EXPECT_EQ(secondary_window_count(), 0u);
        EXPECT_EQ(gtk_application_get_windows(GTK_APPLICATION(application)), nullptr);

        g_application_set_default(nullptr);
        GtkToolkit toolkit;
        zub::core::WindowDescription description;
        EXPECT_FALSE(toolkit.open_native_window(9, description, false))
            << "the core then emulates the window";
    }

}
}
