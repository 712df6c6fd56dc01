#include "gtk_tree_fixture.hpp"

#include <gdk/gdkkeysyms.h>

#include <zub/spec/node_updates.hpp>

#include "controls/text_area.hpp"
#include "event_log.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::core::EventKind;
    using zub::spec::TextAreaUpdate;

    class TextAreaTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            log = record_events();
        }
        std::pair<NodeId, GtkWidget*> make(zub::spec::TextAreaProps props)
        {
            NodeId node = append(*zub::core::current_root(), "zub.text_area", std::move(props));
            return { node, widget_for(node) };
        }
        static GtkWidget* placeholder_of(GtkWidget* overlay)
        {
            // The overlay's children: the scrolled window, then the placeholder label.
            GtkWidget* label = gtk_widget_get_last_child(overlay);
            return GTK_IS_LABEL(label) ? label : nullptr;
        }
        std::vector<std::string> texts_changed() const
        {
            std::vector<std::string> out;
            for (const auto& [key, event] : log->events)
                if (event.kind == EventKind::TextChanged)
                    out.push_back(event.as<zub::core::payload::Text>()->text);
            return out;
        }
        static GtkEventController* capture_keys(GtkWidget* view)
        {
            return last_controller_on(view, GTK_TYPE_EVENT_CONTROLLER_KEY, GTK_PHASE_CAPTURE);
        }
        std::shared_ptr<EventLog> log;
    };

    TEST_F(TextAreaTest, TypingReportsTheWholeTextAndThePlaceholderFollowsIt)
    {
        auto [node, overlay] = make({ .text = "", .placeholder = "Notes" });
        ASSERT_TRUE(GTK_IS_OVERLAY(overlay));
        GtkTextView* view = text_area_view(overlay);
        ASSERT_TRUE(view);
        EXPECT_EQ(gtk_text_view_get_wrap_mode(view), GTK_WRAP_WORD_CHAR);
        GtkWidget* placeholder = placeholder_of(overlay);
        ASSERT_TRUE(placeholder);
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(placeholder)), "Notes");
        EXPECT_TRUE(gtk_widget_get_visible(placeholder));
        EXPECT_FALSE(gtk_widget_get_can_target(placeholder));

        GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
        gtk_text_buffer_insert_at_cursor(buffer, "h", -1);
        EXPECT_FALSE(gtk_widget_get_visible(placeholder));
        gtk_text_buffer_insert_at_cursor(buffer, "i\nthere", -1);
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        gtk_text_buffer_delete(buffer, &start, &end);
        EXPECT_TRUE(gtk_widget_get_visible(placeholder));
        EXPECT_EQ(texts_changed(), (std::vector<std::string> { "h", "hi\nthere", "" }));
        for (const auto& [key, event] : log->events)
            EXPECT_EQ(key, node.key());
        EXPECT_EQ(text_area_text(overlay), std::optional<std::string>(""));
    }

    TEST_F(TextAreaTest, TextFromTheCoreIsShownWithoutComingBack)
    {
        auto [node, overlay] = make({ .text = "first", .placeholder = "Notes" });
        GtkWidget* placeholder = placeholder_of(overlay);
        EXPECT_FALSE(gtk_widget_get_visible(placeholder)) << "created with text";
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(text_area_view(overlay));
        int changes = 0;
        g_signal_connect_swapped(buffer, "changed", G_CALLBACK(+[](int* n) { ++*n; }), &changes);

        zub::core::with_tree_update_node(node, TextAreaUpdate::set_text("first"));
        EXPECT_EQ(changes, 0) << "the same text is not set again";
        zub::core::with_tree_update_node(node, TextAreaUpdate::set_text(""));
        EXPECT_TRUE(gtk_widget_get_visible(placeholder));
        zub::core::with_tree_update_node(node, TextAreaUpdate::set_text("second"));
        EXPECT_FALSE(gtk_widget_get_visible(placeholder));
        EXPECT_EQ(text_area_text(overlay), std::optional<std::string>("second"));
        EXPECT_GT(changes, 0);
        EXPECT_TRUE(texts_changed().empty());

        zub::core::with_tree_update_node(node, TextAreaUpdate::set_editable(false));
        EXPECT_FALSE(gtk_text_view_get_editable(text_area_view(overlay)));
        // A user edit after the core's still reports.
        gtk_text_buffer_insert_at_cursor(buffer, "!", -1);
        EXPECT_EQ(texts_changed().size(), 1u);
    }

    TEST_F(TextAreaTest, EnterSubmitsOnlyWhenAskedAndShiftEnterBreaksTheLine)
    {
        auto [node, overlay] = make({ .text = "", .submit_on_enter = true });
        GtkEventController* keys = capture_keys(GTK_WIDGET(text_area_view(overlay)));
        ASSERT_TRUE(keys);
        struct Case {
            const char* name;
            guint keyval;
            GdkModifierType state;
            bool submits;
        };
        const Case cases[] = {
            { "Return", GDK_KEY_Return, GdkModifierType(0), true },
            { "keypad Enter", GDK_KEY_KP_Enter, GdkModifierType(0), true },
            { "Control+Return", GDK_KEY_Return, GDK_CONTROL_MASK, true },
            { "Alt+Return", GDK_KEY_Return, GDK_ALT_MASK, true },
            { "Shift+Return", GDK_KEY_Return, GDK_SHIFT_MASK, false },
            { "Shift+keypad Enter", GDK_KEY_KP_Enter, GDK_SHIFT_MASK, false },
            { "a letter", GDK_KEY_a, GdkModifierType(0), false },
            { "Tab", GDK_KEY_Tab, GdkModifierType(0), false },
        };
        for (const Case& c : cases) {
            log->events.clear();
            gboolean handled = FALSE;
            g_signal_emit_by_name(keys, "key-pressed", c.keyval, 36u, c.state, &handled);
            EXPECT_EQ(bool(handled), c.submits) << c.name;
            EXPECT_EQ(log->count(EventKind::Submitted), c.submits ? 1u : 0u) << c.name;
        }
        EXPECT_EQ(text_area_text(overlay), std::optional<std::string>("")) << "nothing was typed";

        auto [other, plain] = make({ .text = "" });
        EXPECT_FALSE(capture_keys(GTK_WIDGET(text_area_view(plain))))
            << "no submit handling without the flag";
    }

    TEST_F(TextAreaTest, ANonSelectableAreaSelectsNothingAndGetsItsMenuBack)
    {
        auto [node, overlay] = make({ .text = "some words", .selectable = true });
        GtkTextView* view = text_area_view(overlay);
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
        GMenu* extra = g_menu_new();
        g_menu_append(extra, "Extra", "app.extra");
        gtk_text_view_set_extra_menu(view, G_MENU_MODEL(extra));

        auto select_some = [&] {
            GtkTextIter from, to;
            gtk_text_buffer_get_iter_at_offset(buffer, &from, 0);
            gtk_text_buffer_get_iter_at_offset(buffer, &to, 4);
            gtk_text_buffer_select_range(buffer, &from, &to);
        };
        select_some();
        EXPECT_TRUE(gtk_text_buffer_get_has_selection(buffer));

        zub::core::with_tree_update_node(node, TextAreaUpdate::set_selectable(false));
        EXPECT_FALSE(gtk_text_buffer_get_has_selection(buffer)) << "turning selection off collapses it";
        EXPECT_EQ(gtk_text_view_get_extra_menu(view), nullptr);
        select_some();
        EXPECT_FALSE(gtk_text_buffer_get_has_selection(buffer)) << "a drag selection collapses at once";
        g_signal_emit_by_name(view, "select-all", TRUE);
        EXPECT_FALSE(gtk_text_buffer_get_has_selection(buffer)) << "Control+A selects nothing";

        zub::core::with_tree_update_node(node, TextAreaUpdate::set_selectable(true));
        EXPECT_EQ(gtk_text_view_get_extra_menu(view), G_MENU_MODEL(extra));
        g_signal_emit_by_name(view, "select-all", TRUE);
        EXPECT_TRUE(gtk_text_buffer_get_has_selection(buffer));
        EXPECT_EQ(text_area_text(overlay), std::optional<std::string>("some words"))
            << "the text is untouched";
        g_object_unref(extra);
    }

    TEST_F(TextAreaTest, TheHeightStaysWithinTheLineBounds)
    {
        auto [short_node, short_area] = make({ .text = "one", .min_lines = 3, .max_lines = 0 });
        PangoLayout* layout = gtk_widget_create_pango_layout(GTK_WIDGET(text_area_view(short_area)), "Ag");
        int w = 0, line = 0;
        pango_layout_get_pixel_size(layout, &w, &line);
        g_object_unref(layout);
        ASSERT_GT(line, 0);

        zub::core::Size lone = measure_text_area(short_area, 200.0);
        EXPECT_EQ(lone.width, 200.0);
        EXPECT_GE(lone.height, 3.0 * line + 8.0);
        EXPECT_EQ(measure_text_area(short_area, 10.0).width, 120.0) << "never narrower than 120";

        std::string tall;
        for (int i = 0; i < 30; ++i)
            tall += "line\n";
        auto [grow_node, growing] = make({ .text = tall, .min_lines = 3, .max_lines = 0 });
        EXPECT_GT(measure_text_area(growing, 200.0).height, 10.0 * line) << "no maximum: it grows";
        auto [cap_node, capped] = make({ .text = tall, .min_lines = 1, .max_lines = 4 });
        EXPECT_LE(measure_text_area(capped, 200.0).height, 4.0 * line + 8.0);
        auto [empty_node, empty] = make({ .text = "", .min_lines = 1, .max_lines = 4 });
        EXPECT_GE(measure_text_area(empty, 200.0).height, 1.0 * line + 8.0);

        GtkWidget* stranger = gtk_label_new("x");
        g_object_ref_sink(stranger);
        EXPECT_EQ(measure_text_area(stranger, 300.0), (zub::core::Size { 300.0, 44.0 }));
        EXPECT_FALSE(text_area_text(stranger));
        EXPECT_FALSE(update_text_area(stranger, zub::core::PropsValue::make(TextAreaUpdate::set_text("x"))));
        g_object_unref(stranger);
    }

}
}
