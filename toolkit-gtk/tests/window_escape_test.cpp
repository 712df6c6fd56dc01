#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

#include <zub/core/windows/windows.hpp>
#include <zub/gtk/windows/window_escape.hpp>

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;

    class WindowEscape : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            log = record_events();
        }
        void TearDown() override
        {
            for (GtkWidget* cover : made)
                if (cover) {
                    remove_shown_cover(cover);
                    g_object_unref(cover);
                }
            GtkTreeFixture::TearDown();
        }
        GtkWidget* cover()
        {
            GtkWidget* widget = new_fixed_container();
            g_object_ref_sink(widget);
            made.push_back(widget);
            return widget;
        }
        std::shared_ptr<EventLog> log;
        std::vector<GtkWidget*> made;
    };

    TEST_F(WindowEscape, EscapeGoesBackOnTheTopmostCoverOnlyWhenItMayBeDismissed)
    {
        const auto none = GdkModifierType(0);
        EXPECT_FALSE(escape_to_cover(GDK_KEY_Escape, none)) << "no covers";

        GtkWidget* sheet = cover();
        GtkWidget* alert = cover();
        push_shown_cover(sheet, 11, true);
        EXPECT_FALSE(escape_to_cover(GDK_KEY_a, none)) << "only Escape";
        EXPECT_TRUE(escape_to_cover(GDK_KEY_Escape, none));
        ASSERT_EQ(log->events.size(), 1u);
        EXPECT_EQ(log->events[0].first, 11u);
        EXPECT_EQ(log->events[0].second.kind, EventKind::SystemBack);

        push_shown_cover(alert, 12, false);
        EXPECT_FALSE(escape_to_cover(GDK_KEY_Escape, none)) << "the cover on top does not go with Escape";
        EXPECT_EQ(log->events.size(), 1u);

        push_shown_cover(sheet, 11, true);
        EXPECT_EQ(topmost_cover_node(), std::optional<uint64_t>(11))
            << "showing a cover again brings it to the top";
        remove_shown_cover(sheet);
        EXPECT_EQ(topmost_cover_node(), std::optional<uint64_t>(12));

        // A cover widget that goes without being removed leaves the stack with it.
        remove_shown_cover(alert);
        push_shown_cover(sheet, 11, true);
        made[0] = nullptr;
        g_object_unref(sheet);
        EXPECT_EQ(topmost_cover_node(), std::nullopt);
        EXPECT_FALSE(escape_to_cover(GDK_KEY_Escape, none));
    }

    TEST_F(WindowEscape, TheWindowsCaptureControllerServesEscape)
    {
        install_window_escape(window);
        GtkEventController* keys = nullptr;
        for (GtkEventController* controller : controllers_on(window))
            if (g_strcmp0(gtk_event_controller_get_name(controller), WINDOW_ESCAPE_CONTROLLER) == 0) {
                EXPECT_TRUE(GTK_IS_EVENT_CONTROLLER_KEY(controller));
                EXPECT_EQ(gtk_event_controller_get_propagation_phase(controller), GTK_PHASE_CAPTURE)
                    << "Escape is taken before the focused widget sees it";
                keys = controller;
            }
        ASSERT_TRUE(keys);
        push_shown_cover(cover(), 21, true);
        gboolean handled = FALSE;
        g_signal_emit_by_name(
            keys, "key-pressed", guint(GDK_KEY_Escape), guint(9), GdkModifierType(0), &handled);
        EXPECT_TRUE(handled);
        g_signal_emit_by_name(
            keys, "key-pressed", guint(GDK_KEY_Return), guint(36), GdkModifierType(0), &handled);
        EXPECT_FALSE(handled);
        ASSERT_EQ(log->events.size(), 1u);
        EXPECT_EQ(log->events[0].first, 21u);
    }

    GtkEventController* escape_controller(GtkWidget* window)
    {
        GtkEventController* found = nullptr;
        for (GtkEventController* controller : controllers_on(window))
            if (g_strcmp0(gtk_event_controller_get_name(controller), WINDOW_ESCAPE_CONTROLLER) == 0)
                found = controller;
        return found;
    }

    // Cover nodes realised by the backend join the stack while shown and leave it when hidden or
    // removed, so the window's Escape reaches the topmost cover that Escape may dismiss.
    TEST_F(WindowEscape, ShownCoverNodesTakeTheWindowsEscape)
    {
        install_window_escape(window);
        GtkEventController* keys = escape_controller(window);
        ASSERT_TRUE(keys);
        auto press_escape = [&] {
            gboolean handled = FALSE;
            g_signal_emit_by_name(
                keys, "key-pressed", guint(GDK_KEY_Escape), guint(9), GdkModifierType(0), &handled);
            return bool(handled);
        };
        NodeId root = *zub::core::current_root();
        NodeId plain = append(root, "zub.cover", zub::core::CoverProps { 0, 0, 0 });
        NodeId hidden = append(root, "zub.cover", zub::core::CoverProps { 0, 1, 0 });
        EXPECT_EQ(topmost_cover_node(), std::optional<uint64_t>(plain.key()))
            << "a cover made hidden is not shown";
        EXPECT_TRUE(press_escape());
        ASSERT_EQ(log->events.size(), 1u);
        EXPECT_EQ(log->events[0].first, plain.key());
        EXPECT_EQ(log->events[0].second.kind, EventKind::SystemBack);

        // A sheet on top holds Escape back; hiding it hands Escape to the cover below again.
        NodeId sheet = append(root, "zub.cover", zub::core::CoverProps { 1, 0, 0 });
        EXPECT_EQ(topmost_cover_node(), std::optional<uint64_t>(sheet.key()));
        EXPECT_FALSE(press_escape());
        zub::core::with_tree_update_node(sheet, zub::core::CoverProps { 1, 1, 0 });
        EXPECT_EQ(topmost_cover_node(), std::optional<uint64_t>(plain.key()));

        // Showing the hidden cover puts it on top; removing covers takes them out.
        zub::core::with_tree_update_node(hidden, zub::core::CoverProps { 0, 0, 0 });
        EXPECT_EQ(topmost_cover_node(), std::optional<uint64_t>(hidden.key()));
        GtkWidget* kept = GTK_WIDGET(g_object_ref(widget_for(hidden)));
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, hidden);
        zub::core::with_tree_call(
            &zub::core::NativeTree::flush_layout); // removed nodes give their widgets back after layout
        EXPECT_EQ(topmost_cover_node(), std::optional<uint64_t>(plain.key()))
            << "a removed cover leaves the stack even while its widget is still alive";
        g_object_unref(kept);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, plain);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, sheet);
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        EXPECT_EQ(topmost_cover_node(), std::nullopt);
        log->events.clear();
        EXPECT_FALSE(press_escape());
        EXPECT_TRUE(log->events.empty());
    }

}
}
