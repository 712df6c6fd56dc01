#include "event_log.hpp"
#include "gtk_tree_fixture.hpp"

#include <chrono>
#include <functional>
#include <string>

#include <zub/spec/native_controls.hpp>
#include <zub/spec/node_updates.hpp>

#include "controls/text_area.hpp"

// Every control whose value the program sets: the program's change reaches the widget and is not
// reported back as the user's, while the user's own change through the widget is reported once.
namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using std::chrono::milliseconds;
    using zub::core::EventKind;

    // The first widget of `type` under `widget` (itself included); null when there is none.
    GtkWidget* first_of(GtkWidget* widget, GType type)
    {
        std::vector<GtkWidget*> found = widgets_of_type(widget, type);
        return found.empty() ? nullptr : found.front();
    }

    std::string editable_text(GtkWidget* widget) { return gtk_editable_get_text(GTK_EDITABLE(widget)); }

    // Typing at the end of an editable, as the keyboard does through its text widget.
    void type_at_end(GtkWidget* editable, const char* text)
    {
        int position = -1;
        gtk_editable_insert_text(GTK_EDITABLE(editable), text, -1, &position);
    }

    std::string buffer_text(GtkWidget* text_area)
    {
        std::optional<std::string> text = text_area_text(text_area);
        return text.value_or("<no text area>");
    }

    struct ControlCase {
        const char* name;
        std::function<NodeId(NodeId parent)> make;
        // The program's change, made through the node tree, and whether the widget shows it.
        std::function<void(NodeId node)> program;
        std::function<bool(GtkWidget* widget)> shows_program;
        // The user's change, made through the widget as a click, a key or typing does.
        std::function<void(GtkWidget* widget)> user;
        EventKind reported;
        // How long a report the widget owes may take to come (a search entry waits for typing to
        // pause); the test waits this long for an echo that must not come.
        milliseconds late_by { 0 };
    };

    class ProgramChanges : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            log = record_events();
        }
        template <class P> static NodeId add(NodeId parent, std::string_view kind, P props)
        {
            PropsValue boxed = PropsValue::make(std::move(props));
            zub::core::NewNode node;
            node.kind = kind;
            node.props = &boxed;
            node.create_native = true;
            return zub::core::append_new_node(parent, std::move(node));
        }
        template <class U> static std::function<void(NodeId)> update_with(U change)
        {
            return [change](NodeId node) { zub::core::with_tree_update_node(node, change); };
        }
        // Runs GTK until nothing is pending, and on for `late_by` unless an event arrives first.
        void settle(milliseconds late_by)
        {
            run_pending();
            if (late_by.count() > 0)
                run_until([&] { return !log->events.empty(); }, late_by);
        }
        std::shared_ptr<EventLog> log;
    };

    TEST_F(ProgramChanges, NoControlReportsTheProgramsChangeAndEachReportsTheUsersOnce)
    {
        using zub::spec::PickerChange;
        using zub::spec::PickerProps;
        const milliseconds search_delay { 3 * 150 };
        auto picker = [](uint8_t style) {
            return [style](NodeId parent) {
                return add(parent, "zub.picker", PickerProps { { "One", "Two", "Three" }, 0, true, style });
            };
        };
        auto active_option = [](GType button_type, int index) {
            return [button_type, index](GtkWidget* widget) {
                std::vector<GtkWidget*> buttons = widgets_of_type(widget, button_type);
                if (size_t(index) >= buttons.size())
                    return false;
                return button_type == GTK_TYPE_CHECK_BUTTON
                    ? bool(gtk_check_button_get_active(GTK_CHECK_BUTTON(buttons[size_t(index)])))
                    : bool(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(buttons[size_t(index)])));
            };
        };
        // A click, Space or Enter on an option button, through GTK's activation of it.
        auto activate_option = [](GType button_type, int index) {
            return [button_type, index](GtkWidget* widget) {
                std::vector<GtkWidget*> buttons = widgets_of_type(widget, button_type);
                ASSERT_GT(buttons.size(), size_t(index));
                ASSERT_TRUE(gtk_widget_activate(buttons[size_t(index)]));
            };
        };
        // The Up key on a spin button.
        auto step_up = [](GtkWidget* widget) {
            GtkWidget* spin = first_of(widget, GTK_TYPE_SPIN_BUTTON);
            ASSERT_TRUE(spin);
            g_signal_emit_by_name(spin, "change-value", GTK_SCROLL_STEP_UP);
        };
        const zub::spec::CalendarDate program_date { 2024, 3, 9 };
        const zub::core::Color program_color { 0, 0, 1, 1 };

        const ControlCase cases[] = {
            { "switch",
                [](NodeId parent) {
                    return add(parent, "zub.toggle", zub::spec::ToggleProps { false, true });
                },
                update_with(zub::spec::ToggleUpdate { zub::spec::ToggleUpdate::Tag::On, true }),
                [](GtkWidget* w) { return bool(gtk_switch_get_active(GTK_SWITCH(w))); },
                [](GtkWidget* w) { ASSERT_TRUE(gtk_widget_activate(w)); }, EventKind::Toggled },
            { "slider",
                [](NodeId parent) {
                    return add(parent, "zub.slider", zub::spec::SliderProps { 0.5, 0.0, 1.0 });
                },
                update_with(zub::spec::SliderUpdate::with_value(0.8)),
                [](GtkWidget* w) { return gtk_range_get_value(GTK_RANGE(w)) == 0.8; },
                [](GtkWidget* w) { g_signal_emit_by_name(w, "move-slider", GTK_SCROLL_STEP_FORWARD); },
                EventKind::ValueChanged },
            { "text field",
                [](NodeId parent) {
                    return add(parent, "zub.text_field", zub::spec::TextFieldProps { "draft" });
                },
                update_with(zub::spec::TextFieldUpdate::with_text("program")),
                [](GtkWidget* w) { return editable_text(w) == "program"; },
                [](GtkWidget* w) { type_at_end(w, "!"); }, EventKind::TextChanged },
            { "text field, typed by automation",
                [](NodeId parent) {
                    return add(parent, "zub.text_field", zub::spec::TextFieldProps { "draft" });
                },
                [](NodeId node) { zub::core::with_tree_set_input_text(node, "automated"); },
                [](GtkWidget* w) { return editable_text(w) == "automated"; },
                [](GtkWidget* w) { type_at_end(w, "!"); }, EventKind::TextChanged },
            { "text area",
                [](NodeId parent) {
                    return add(parent, "zub.text_area", zub::spec::TextAreaProps { "draft" });
                },
                update_with(zub::spec::TextAreaUpdate::set_text("program")),
                [](GtkWidget* w) { return buffer_text(w) == "program"; },
                [](GtkWidget* w) {
                    GtkTextView* view = text_area_view(w);
                    ASSERT_TRUE(view);
                    gtk_text_buffer_insert_interactive_at_cursor(
                        gtk_text_view_get_buffer(view), "!", -1, TRUE);
                },
                EventKind::TextChanged },
            { "text area, typed by automation",
                [](NodeId parent) {
                    return add(parent, "zub.text_area", zub::spec::TextAreaProps { "draft" });
                },
                [](NodeId node) { zub::core::with_tree_set_input_text(node, "automated"); },
                [](GtkWidget* w) { return buffer_text(w) == "automated"; },
                [](GtkWidget* w) {
                    GtkTextView* view = text_area_view(w);
                    ASSERT_TRUE(view);
                    gtk_text_buffer_insert_interactive_at_cursor(
                        gtk_text_view_get_buffer(view), "!", -1, TRUE);
                },
                EventKind::TextChanged },
            { "segmented picker", picker(1), update_with(PickerChange::select(2)),
                active_option(GTK_TYPE_TOGGLE_BUTTON, 2), activate_option(GTK_TYPE_TOGGLE_BUTTON, 1),
                EventKind::Selected },
            { "inline picker", picker(2), update_with(PickerChange::select(2)),
                active_option(GTK_TYPE_CHECK_BUTTON, 2), activate_option(GTK_TYPE_CHECK_BUTTON, 1),
                EventKind::Selected },
            // Choosing a row of the drop-down's list sets its selection, as here.
            { "menu picker", picker(0), update_with(PickerChange::select(2)),
                [](GtkWidget* w) { return gtk_drop_down_get_selected(GTK_DROP_DOWN(w)) == 2; },
                [](GtkWidget* w) { gtk_drop_down_set_selected(GTK_DROP_DOWN(w), 1); }, EventKind::Selected },
            { "stepper",
                [](NodeId parent) {
                    return add(parent, zub::spec::STEPPER_KIND, zub::spec::StepperProps { 2, 0, 10, 1, 0 });
                },
                update_with(7.0),
                [](GtkWidget* w) { return gtk_spin_button_get_value(GTK_SPIN_BUTTON(w)) == 7.0; }, step_up,
                EventKind::Named },
            { "time picker",
                [](NodeId parent) {
                    return add(parent, zub::spec::TIME_PICKER_KIND, zub::spec::TimeProps { 0, 0, 9, 30, 0 });
                },
                update_with(zub::spec::TimeOfDay { 17, 45, 0 }),
                [](GtkWidget* w) {
                    GtkWidget* hours = first_of(w, GTK_TYPE_SPIN_BUTTON);
                    return hours && gtk_spin_button_get_value(GTK_SPIN_BUTTON(hours)) == 17.0;
                },
                step_up, EventKind::Named },
            // A click on a day of the calendar selects it, as here.
            { "date picker",
                [](NodeId parent) {
                    return add(parent, zub::spec::DATE_PICKER_KIND,
                        zub::spec::DateProps { {}, {}, { 2024, 1, 15 }, zub::spec::DATE_STYLE_INLINE });
                },
                update_with(program_date),
                [](GtkWidget* w) {
                    GDateTime* shown = gtk_calendar_get_date(GTK_CALENDAR(w));
                    bool ninth
                        = g_date_time_get_day_of_month(shown) == 9 && g_date_time_get_month(shown) == 3;
                    g_date_time_unref(shown);
                    return ninth;
                },
                [](GtkWidget* w) {
                    GDateTime* day = g_date_time_new_local(2024, 3, 20, 0, 0, 0.0);
                    gtk_calendar_select_day(GTK_CALENDAR(w), day);
                    g_date_time_unref(day);
                },
                EventKind::Named },
            // The chooser's answer sets the button's colour, as here.
            { "colour picker",
                [](NodeId parent) {
                    return add(parent, zub::spec::COLOR_PICKER_KIND,
                        zub::spec::ColorProps { "", { 1, 0, 0, 1 }, false });
                },
                update_with(program_color),
                [](GtkWidget* w) {
                    GdkRGBA shown {};
                    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(w), &shown);
                    return shown.red == 0.0f && shown.blue == 1.0f;
                },
                [](GtkWidget* w) {
                    GdkRGBA green { 0, 1, 0, 1 };
                    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(w), &green);
                },
                EventKind::Named },
            { "combo box",
                [](NodeId parent) {
                    return add(
                        parent, zub::spec::COMBO_BOX_KIND, zub::spec::ComboProps { { "a", "b" }, "draft" });
                },
                update_with(zub::spec::ComboUpdate::text("program")),
                [](GtkWidget* w) {
                    GtkWidget* entry = first_of(w, GTK_TYPE_ENTRY);
                    return entry && editable_text(entry) == "program";
                },
                [](GtkWidget* w) {
                    GtkWidget* entry = first_of(w, GTK_TYPE_ENTRY);
                    ASSERT_TRUE(entry);
                    type_at_end(entry, "!");
                },
                EventKind::TextChanged },
            { "search field",
                [](NodeId parent) {
                    return add(parent, zub::spec::SEARCH_FIELD_KIND, zub::spec::SearchProps { "draft" });
                },
                update_with(std::string("program")),
                [](GtkWidget* w) { return editable_text(w) == "program"; },
                [](GtkWidget* w) { type_at_end(w, "!"); }, EventKind::TextChanged, search_delay },
        };

        for (const ControlCase& c : cases) {
            SCOPED_TRACE(c.name);
            NodeId node = c.make(root());
            GtkWidget* widget = widget_for(node);
            ASSERT_TRUE(widget);
            settle(c.late_by);
            EXPECT_TRUE(log->events.empty()) << "creation reports nothing";
            log->events.clear();

            c.program(node);
            EXPECT_TRUE(c.shows_program(widget)) << "the program's change reached the widget";
            settle(c.late_by);
            EXPECT_TRUE(log->events.empty()) << "the program's change is not reported back";
            log->events.clear();

            c.user(widget);
            EXPECT_TRUE(run_until([&] { return !log->events.empty(); }, std::chrono::seconds(10)))
                << "the user's change is reported";
            settle(c.late_by);
            ASSERT_EQ(log->events.size(), 1u) << "reported once";
            EXPECT_EQ(log->events[0].first, node.key());
            EXPECT_EQ(log->events[0].second.kind, c.reported);
            log->events.clear();
        }
    }

}
}
