#include "application_fixture.hpp"

#include <zub/core/windows.hpp>
#include <zub/gtk/main_window.hpp>
#include <zub/gtk/secondary_window.hpp>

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
        EXPECT_EQ(gtk_widget_get_root(widget_for(label_node)), GTK_ROOT(window)) << "the content is in the window";
        int width = 0, height = 0;
        gtk_window_get_default_size(GTK_WINDOW(window), &width, &height);
        EXPECT_EQ(width, 320 + window_frame_size(window).width) << "the content gets the width asked for";
        EXPECT_GT(height, 240) << "the header bar comes on top of the content";

        zub::core::WindowRegistry::close(root);
        run_pending();
        EXPECT_EQ(secondary_window_count(), 0u);
        EXPECT_FALSE(zub::core::with_tree_contains(root)) << "the close request removed the window's root";
        EXPECT_FALSE(zub::core::with_tree_contains(label_node));
    }

    TEST_F(SecondaryWindowTest, AUserCloseRemovesTheWindowsRoot)
    {
        NodeId root = zub::core::WindowRegistry::open(zub::core::WindowConfig {}, {});
        GtkWidget* window = secondary_window_of(widget_for(root));
        ASSERT_TRUE(window);
        // The window manager's close button asks through "close-request", as GTK does.
        gtk_window_close(GTK_WINDOW(window));
        run_pending();
        EXPECT_FALSE(zub::core::with_tree_contains(root));
        EXPECT_EQ(secondary_window_count(), 0u);
    }

    TEST_F(SecondaryWindowTest, ReleasingTheRootDestroysItsWindowAndWithoutAnApplicationNoneOpens)
    {
        NodeId root = zub::core::WindowRegistry::open(zub::core::WindowConfig {}, {});
        ASSERT_EQ(secondary_window_count(), 1u);
        zub::core::WindowRegistry::remove(root);
        zub::core::with_tree_flush_layout();
        run_pending();
        EXPECT_EQ(secondary_window_count(), 0u);
        EXPECT_EQ(gtk_application_get_windows(GTK_APPLICATION(application)), nullptr);

        g_application_set_default(nullptr);
        GtkToolkit toolkit;
        zub::core::WindowDescription description;
        EXPECT_FALSE(toolkit.open_native_window(9, description, false)) << "the core then emulates the window";
    }

}
}
