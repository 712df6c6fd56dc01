#include "application_fixture.hpp"

#include <zub/core/windows/windows.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/gtk/windows/secondary_window.hpp>
#include <zub/gtk/windows/window_chrome.hpp>

#include "event_log.hpp"
#include "windows/window_shell.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::core::WindowCommand;
    using zub::core::WindowState;

    TEST(WindowStateValueTest, MinimizeWinsOverFullscreenWhichWinsOverMaximized)
    {
        struct Case {
            const char* name;
            bool requested, minimized, fullscreen, maximized;
            WindowState expected;
        };
        const Case cases[] = {
            { "nothing", false, false, false, false, WindowState::Normal },
            { "maximized", false, false, false, true, WindowState::Maximized },
            { "fullscreen over maximized", false, false, true, true, WindowState::Fullscreen },
            { "reported minimized", false, true, true, true, WindowState::Minimized },
            { "asked to minimize, nothing reported", true, false, false, false, WindowState::Minimized },
            { "asked to minimize while maximized", true, false, false, true, WindowState::Minimized },
        };
        for (const Case& c : cases)
            EXPECT_EQ(
                window_state_value(c.requested, c.minimized, c.fullscreen, c.maximized), uint8_t(c.expected))
                << c.name;
    }

    TEST(ResizeEdgeTest, BandsAreSixPixelsWideAndRowsComeFirst)
    {
        struct Case {
            const char* name;
            double x, y, width, height;
            const char* cursor; // null: no edge
        };
        const Case cases[] = {
            { "top-left corner", 2, 2, 300, 200, "nw-resize" },
            { "top-right corner", 297, 5, 300, 200, "ne-resize" },
            { "top edge", 150, 0, 300, 200, "n-resize" },
            { "bottom-left corner", 0, 199, 300, 200, "sw-resize" },
            { "bottom-right corner", 299, 197, 300, 200, "se-resize" },
            { "bottom edge", 150, 196, 300, 200, "s-resize" },
            { "left edge", 5.9, 100, 300, 200, "w-resize" },
            { "right edge, 3 px inside", 297, 100, 300, 200, "e-resize" },
            { "exactly 6 from the left is inside", 6, 100, 300, 200, nullptr },
            { "exactly 6 from the right is inside", 294, 100, 300, 200, nullptr },
            { "middle", 150, 100, 300, 200, nullptr },
            { "narrow window: west wins", 5, 100, 10, 200, "w-resize" },
            { "narrow window, top: north-west wins", 5, 1, 10, 200, "nw-resize" },
        };
        for (const Case& c : cases) {
            std::optional<GdkSurfaceEdge> edge = resize_edge_at(c.x, c.y, c.width, c.height);
            if (!c.cursor) {
                EXPECT_FALSE(edge.has_value()) << c.name;
                continue;
            }
            ASSERT_TRUE(edge.has_value()) << c.name;
            EXPECT_STREQ(resize_cursor_name(*edge), c.cursor) << c.name;
        }
    }

    // A window of a running application, opened by the core, like the application's own windows.
    class WindowShellTest : public ApplicationFixture {
    protected:
        NodeId open_window(double width = 320, double height = 240)
        {
            zub::core::WindowConfig config;
            config.title = "Shell";
            config.width = width;
            config.height = height;
            NodeId root = zub::core::WindowRegistry::open(config, {});
            run_pending();
            return root;
        }
        GtkWindow* native_window(NodeId root) { return GTK_WINDOW(secondary_window_of(widget_for(root))); }

        static void wait_until_allocated(GtkWidget* widget)
        {
            for (int i = 0; i < 200 && gtk_widget_get_width(widget) == 0; ++i) {
                g_main_context_iteration(nullptr, TRUE);
                run_pending();
            }
        }
    };

    TEST_F(WindowShellTest, AMinimizeTheCoreAsksForIsReportedUntilTheCoreAsksForNormalAgain)
    {
        NodeId root = open_window();
        GtkWindow* window = native_window(root);
        ASSERT_TRUE(window);
        std::shared_ptr<WindowStateRecord> record = window_state_record(GTK_WIDGET(window));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->node_key, root.key());

        // The test display has no window manager: nothing confirms the minimize.
        zub::core::WindowRegistry::set_window_state(root, WindowState::Minimized);
        run_pending();
        EXPECT_EQ(record->state, uint32_t(WindowState::Minimized));
        EXPECT_EQ(record->minimize_requested, 1u);
        EXPECT_EQ(zub::core::WindowRegistry::window_state(root).get_untracked(), WindowState::Minimized)
            << "the report reached the core";

        zub::core::WindowRegistry::set_window_state(root, WindowState::Normal);
        run_pending();
        EXPECT_EQ(record->minimize_requested, 0u);
        EXPECT_EQ(record->state, uint32_t(WindowState::Normal));
        EXPECT_EQ(zub::core::WindowRegistry::window_state(root).get_untracked(), WindowState::Normal);
    }

    TEST_F(WindowShellTest, AStateIsSentOnlyWhenItChangesUnlessForced)
    {
        NodeId root = open_window();
        GtkWidget* window = GTK_WIDGET(native_window(root));
        ASSERT_TRUE(window);
        auto log = record_events();
        update_window_state(window, false);
        EXPECT_EQ(log->count(EventKind::WindowState), 0u) << "normal was already the last state";
        update_window_state(window, true);
        ASSERT_EQ(log->count(EventKind::WindowState), 1u);
        EXPECT_EQ(log->events.back().first, root.key());
        EXPECT_EQ(log->events.back().second.byte(), uint8_t(WindowState::Normal));

        // The records of windows that are gone are dropped, and a new window at the same address
        // never finds them.
        gtk_window_destroy(GTK_WINDOW(window));
        run_pending();
        EXPECT_FALSE(window_state_record(window));
        update_window_state(window, true);
        EXPECT_EQ(log->count(EventKind::WindowState), 1u);
    }

    TEST_F(WindowShellTest, AttributeChangesReachTheWindow)
    {
        NodeId root = open_window();
        GtkWindow* window = native_window(root);
        ASSERT_TRUE(window);
        GtkWidget* widget = GTK_WIDGET(window);
        int header = window_header_height(widget);
        EXPECT_GT(header, 0) << "the window has a header bar";
        WindowSize frame = window_frame_size(widget);

        // The core's frame command sets the content size; the header bar comes on top.
        zub::core::with_tree([&](zub::core::NativeTree& tree) {
            tree.set_window_state(root,
                WindowCommand::set_frame(zub::core::WindowOrigin { 10, 20 }, zub::core::Size { 500, 400 }));
        });
        int width = 0, height = 0;
        gtk_window_get_default_size(window, &width, &height);
        EXPECT_EQ(width, 500 + frame.width);
        EXPECT_EQ(height, 400 + header + frame.height);

        apply_window_attribute(window, { WindowAttribute::MinimumSize { std::make_pair(200.0, 150.0) } });
        gtk_widget_get_size_request(widget, &width, &height);
        EXPECT_EQ(width, 200 + frame.width);
        EXPECT_EQ(height, 150 + header + frame.height);
        apply_window_attribute(window, { WindowAttribute::MinimumSize { std::nullopt } });
        gtk_widget_get_size_request(widget, &width, &height);
        EXPECT_EQ(width, -1) << "no minimum clears the request";
        EXPECT_EQ(height, -1);

        apply_window_attribute(window, { WindowAttribute::Resizable { false } });
        EXPECT_FALSE(gtk_window_get_resizable(window));

        std::optional<WindowChrome> chrome = window_chrome(widget);
        ASSERT_TRUE(chrome && chrome->header_bar);
        // The layout setting is the display's: it is put back as it was, never left unset (a
        // header bar built later would then split a null layout).
        gchar* saved_layout = nullptr;
        g_object_get(gtk_settings_get_default(), "gtk-decoration-layout", &saved_layout, nullptr);
        g_object_set(
            gtk_settings_get_default(), "gtk-decoration-layout", "menu:minimize,maximize,close", nullptr);
        auto layout = [&] {
            return std::string(adw_header_bar_get_decoration_layout(ADW_HEADER_BAR(chrome->header_bar)));
        };
        apply_window_attribute(window, { WindowAttribute::Minimizable { false } });
        EXPECT_EQ(layout(), "menu:maximize,close");
        apply_window_attribute(window, { WindowAttribute::Maximizable { false } });
        EXPECT_EQ(layout(), "menu:close") << "the earlier minimizable flag is kept";
        apply_window_attribute(window, { WindowAttribute::Closable { false } });
        EXPECT_FALSE(gtk_window_get_deletable(window));
        EXPECT_EQ(layout(), "menu:");
        apply_window_attribute(window, { WindowAttribute::Minimizable { true } });
        EXPECT_EQ(layout(), "menu:minimize");

        apply_window_attribute(window, { WindowAttribute::Visible { false } });
        EXPECT_FALSE(gtk_widget_get_visible(widget));
        apply_window_attribute(window, { WindowAttribute::Visible { true } });
        EXPECT_TRUE(gtk_widget_get_visible(widget));
        g_object_set(gtk_settings_get_default(), "gtk-decoration-layout", saved_layout, nullptr);
        g_free(saved_layout);
    }

    size_t controllers_of_type(GtkWidget* widget, GType type) { return controllers_on(widget, type).size(); }

    TEST_F(WindowShellTest, ADragRegionHasOnePairOfControllersUntilItIsTurnedOff)
    {
        NodeId region = append(zub::core::with_tree([](zub::core::NativeTree& tree) { return tree.root(); }),
            "zub.label", zub::spec::LabelProps { "Drag me" });
        GtkWidget* widget = widget_for(region);
        ASSERT_TRUE(widget);
        size_t drags_before = controllers_of_type(widget, GTK_TYPE_GESTURE_DRAG);
        size_t clicks_before = controllers_of_type(widget, GTK_TYPE_GESTURE_CLICK);

        zub::core::with_tree([&](zub::core::NativeTree& tree) {
            tree.window_drag_region(region, true);
            tree.window_drag_region(region, true);
        });
        EXPECT_EQ(drag_region_controller_count(widget), 2u);
        EXPECT_EQ(controllers_of_type(widget, GTK_TYPE_GESTURE_DRAG), drags_before + 1);
        EXPECT_EQ(controllers_of_type(widget, GTK_TYPE_GESTURE_CLICK), clicks_before + 1);

        zub::core::with_tree([&](zub::core::NativeTree& tree) { tree.window_drag_region(region, false); });
        EXPECT_EQ(drag_region_controller_count(widget), 0u);
        EXPECT_EQ(controllers_of_type(widget, GTK_TYPE_GESTURE_DRAG), drags_before);
        EXPECT_EQ(controllers_of_type(widget, GTK_TYPE_GESTURE_CLICK), clicks_before);
    }

    TEST_F(WindowShellTest, PressesOnADragRegionActLikeTheTitleBars)
    {
        GtkWidget* inside = gtk_label_new("in the window");
        gtk_fixed_put(GTK_FIXED(content), inside, 0, 0);
        struct Case {
            const char* name;
            unsigned button;
            int presses;
            bool claimed;
        };
        const Case cases[] = {
            { "single primary press does nothing", GDK_BUTTON_PRIMARY, 1, false },
            { "double primary press runs the title-bar action", GDK_BUTTON_PRIMARY, 2, true },
            { "triple primary press does nothing", GDK_BUTTON_PRIMARY, 3, false },
            { "secondary press opens the window menu", GDK_BUTTON_SECONDARY, 1, true },
            { "middle press does nothing", GDK_BUTTON_MIDDLE, 1, false },
        };
        // "none" keeps the double-click from changing the test window.
        g_object_set(gtk_settings_get_default(), "gtk-titlebar-double-click", "none", nullptr);
        for (const Case& c : cases)
            EXPECT_EQ(drag_region_pressed(inside, c.button, c.presses, nullptr), c.claimed) << c.name;
        GtkWidget* outside = g_object_ref_sink(gtk_label_new("in no window"));
        EXPECT_FALSE(drag_region_pressed(outside, GDK_BUTTON_SECONDARY, 1, nullptr))
            << "no window, nothing to do";
        g_object_unref(outside);
        g_object_set(gtk_settings_get_default(), "gtk-titlebar-double-click", nullptr, nullptr);
    }

    TEST_F(WindowShellTest, TheBordersOfAnUndecoratedWindowShowResizeCursors)
    {
        GtkWindow* undecorated = GTK_WINDOW(gtk_window_new());
        gtk_window_set_default_size(undecorated, 300, 200);
        make_window_undecorated(undecorated);
        EXPECT_FALSE(gtk_window_get_decorated(undecorated));
        gtk_window_present(undecorated);
        wait_until_allocated(GTK_WIDGET(undecorated));
        int width = gtk_widget_get_width(GTK_WIDGET(undecorated));
        int height = gtk_widget_get_height(GTK_WIDGET(undecorated));
        ASSERT_GT(width, 12);
        std::vector<GtkEventController*> motions
            = controllers_on(GTK_WIDGET(undecorated), GTK_TYPE_EVENT_CONTROLLER_MOTION);
        ASSERT_FALSE(motions.empty());
        GtkEventController* motion = motions.front();
        auto cursor = [&]() -> std::string {
            GdkCursor* shown = gtk_widget_get_cursor(GTK_WIDGET(undecorated));
            return shown ? gdk_cursor_get_name(shown) : "";
        };
        auto move = [&](double x, double y) { g_signal_emit_by_name(motion, "motion", x, y); };

        move(width - 3, height / 2.0);
        EXPECT_EQ(cursor(), "e-resize");
        move(2, 2);
        EXPECT_EQ(cursor(), "nw-resize");
        move(width / 2.0, height / 2.0);
        EXPECT_EQ(cursor(), "") << "back in the middle: the default cursor";
        // Someone else's cursor is left alone once the resize cursor has been taken back.
        gtk_widget_set_cursor_from_name(GTK_WIDGET(undecorated), "pointer");
        move(width / 2.0 + 1, height / 2.0);
        EXPECT_EQ(cursor(), "pointer");

        gtk_widget_set_cursor(GTK_WIDGET(undecorated), nullptr);
        gtk_window_set_resizable(undecorated, FALSE);
        move(width - 3, height / 2.0);
        EXPECT_EQ(cursor(), "") << "a window that cannot be resized shows no resize cursor";
        gtk_window_destroy(undecorated);
    }

}
}
