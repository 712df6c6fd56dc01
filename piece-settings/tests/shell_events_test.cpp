#include <zub/piece_settings/shell_events.hpp>

#include <adwaita.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sink_fixture.hpp"

namespace zub::piece_settings {
namespace {

    using test::run_pending;

    using ShellEvents = test::SinkFixture;

    GtkWidget* page_named(const char* name)
    {
        GtkWidget* page = adw_preferences_page_new();
        adw_preferences_page_set_name(ADW_PREFERENCES_PAGE(page), name);
        return page;
    }

    TEST_F(ShellEvents, DialogPageChangesSendTheVisiblePageExceptWhileApplying)
    {
        GtkWidget* dialog = adw_preferences_window_new();
        adw_preferences_window_add(
            ADW_PREFERENCES_WINDOW(dialog), ADW_PREFERENCES_PAGE(page_named("appearance")));
        adw_preferences_window_add(
            ADW_PREFERENCES_WINDOW(dialog), ADW_PREFERENCES_PAGE(page_named("language")));
        auto state = std::make_shared<SettingsPanelState>(dialog, false);
        std::weak_ptr<SettingsPanelState> watch = state;
        connect_visible_page(dialog, state, 7);
        sink->seen.clear();

        adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(dialog), "language");
        EXPECT_EQ(sink->seen, std::vector<std::string> { "7 zub-piece-settings:select=language" });

        // Two notifications for the same page send two events.
        g_object_notify(G_OBJECT(dialog), "visible-page");
        EXPECT_EQ(sink->seen.size(), 2u);
        EXPECT_EQ(sink->seen.back(), "7 zub-piece-settings:select=language");

        state->applying = true;
        adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(dialog), "appearance");
        EXPECT_EQ(sink->seen.size(), 2u) << "the renderer's own change sends nothing";
        state->applying = false;
        adw_preferences_window_set_visible_page_name(ADW_PREFERENCES_WINDOW(dialog), "language");
        EXPECT_EQ(sink->seen.size(), 3u);

        state.reset();
        EXPECT_FALSE(watch.expired()) << "the connection keeps the panel state";
        gtk_window_destroy(GTK_WINDOW(dialog));
        run_pending();
        EXPECT_TRUE(watch.expired()) << "destroying the dialog gives the state up";
    }

    TEST_F(ShellEvents, EmbeddedStackChangesSendTheVisibleChildName)
    {
        GtkWidget* stack = adw_view_stack_new();
        g_object_ref_sink(stack);
        adw_view_stack_add_named(ADW_VIEW_STACK(stack), gtk_label_new("a"), "about");
        adw_view_stack_add_named(ADW_VIEW_STACK(stack), gtk_label_new("b"), "language");
        auto state = std::make_shared<SettingsPanelState>(stack, true);
        connect_visible_child_name(stack, state, 9);
        sink->seen.clear();
        adw_view_stack_set_visible_child_name(ADW_VIEW_STACK(stack), "language");
        EXPECT_EQ(sink->seen, std::vector<std::string> { "9 zub-piece-settings:select=language" });
        EXPECT_EQ(state->visible_page_name(), "language");
        g_object_unref(stack);
        EXPECT_EQ(state->visible_page_name(), std::nullopt) << "a shell that is gone has no page";
    }

    TEST_F(ShellEvents, ActivatedRowsSendTheirIdsInDecimal)
    {
        const uint64_t ids[] = { 0, 42, UINT64_MAX };
        std::vector<GtkWidget*> rows;
        for (uint64_t id : ids) {
            GtkWidget* row = adw_action_row_new();
            g_object_ref_sink(row);
            gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), TRUE);
            connect_row_activated(row, 5, id);
            rows.push_back(row);
        }
        for (GtkWidget* row : rows)
            g_signal_emit_by_name(row, "activated");
        EXPECT_EQ(sink->seen,
            (std::vector<std::string> { "5 zub-piece-settings:row=0", "5 zub-piece-settings:row=42",
                "5 zub-piece-settings:row=18446744073709551615" }));
        for (GtkWidget* row : rows)
            g_object_unref(row);
    }

}
}
