#include "atspi_reader.hpp"
#include "gtk_tree_fixture.hpp"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/task.hpp"
#include <zub/core/layout/stack_layout.hpp>
#include <zub/model/runtime.hpp>
#include <zub/model/undo.hpp>
#include <zub/pieces/color_picker.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/date_time.hpp>
#include <zub/pieces/inputs.hpp>
#include <zub/pieces/picker.hpp>
#include <zub/pieces/record_text_field.hpp>
#include <zub/pieces/record_toggle.hpp>
#include <zub/pieces/stepper.hpp>
#include <zub/reactive/effect.hpp>

#include "controls/native_controls.hpp"
#include <zub/pieces/callbacks.hpp>

// The input pieces on real widgets: what the user does through each widget reaches the bound
// value once, a write of the program reaches the widget and is not reported back, and an assistive
// technology reads each control's name and value over AT-SPI.
namespace zub::gtk::input_pieces {
namespace {

    using namespace zub::gtk::test;
    using namespace std::chrono_literals;
    using zub::pieces::CalendarDate;
    using zub::pieces::TimeOfDay;
    using zub::reactive::Signal;

    GtkWidget* first_of(GtkWidget* widget, GType type)
    {
        std::vector<GtkWidget*> found = widgets_of_type(widget, type);
        return found.empty() ? nullptr : found.front();
    }

    void type_at_end(GtkWidget* editable, const char* text)
    {
        int position = -1;
        gtk_editable_insert_text(GTK_EDITABLE(editable), text, -1, &position);
    }

    std::string editable_text(GtkWidget* widget) { return gtk_editable_get_text(GTK_EDITABLE(widget)); }

    // How often a signal was written (equal writes included), counted by an effect.
    template <class T> std::shared_ptr<int> count_writes(zub::reactive::ScopeKey scope, Signal<T> signal)
    {
        auto count = std::make_shared<int>(-1);
        zub::reactive::with_scope(scope, [&] {
            zub::reactive::Effect::create_plain([signal, count] {
                (void)signal.get();
                ++*count;
            });
        });
        return count;
    }

    // Prints, for the application whose process id is argv[1], one line per accessible node:
    // "role<TAB>name<TAB>text<TAB>value<TAB>checked<TAB>depth" (checked or pressed; the depth
    // below the application, so that the lines after a node and deeper are inside it), once a node named
    // argv[2] shows up; exits 3 after printing what it saw when none does.
    constexpr const char* CONTROLS_READER = R"(
import sys, time
import pyatspi
pid, wanted = int(sys.argv[1]), sys.argv[2]
def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return ""
def value_of(node):
    try:
        return "%g" % node.queryValue().currentValue
    except Exception:
        return ""
def walk(node, out, depth):
    if node is None or depth > 64:
        return
    try:
        state = node.getState()
        checked = state.contains(pyatspi.STATE_CHECKED) or state.contains(pyatspi.STATE_PRESSED)
        out.append("\t".join([node.getRoleName(), node.name or "", text_of(node), value_of(node),
                              "checked" if checked else "unchecked", str(depth)]))
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        walk(node.getChildAtIndex(i), out, depth + 1)
deadline = time.time() + 45
out = []
while time.time() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        out = []
        walk(app, out, 0)
        if any(line.split("\t")[1] == wanted for line in out):
            print("\n".join(out))
            sys.exit(0)
    time.sleep(0.1)
print("\n".join(out))
sys.exit(3)
)";

    std::vector<std::string> tab_fields(const std::string& line)
    {
        std::vector<std::string> fields;
        for (size_t from = 0;;) {
            size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos)
                return fields;
            from = tab + 1;
        }
    }

    // The reader's rows of the node named `name` and of everything inside it, in the reader's order.
    std::vector<std::vector<std::string>> accessible_subtree(
        const std::string& output, const std::string& name)
    {
        std::vector<std::vector<std::string>> rows;
        int depth = -1;
        for (const std::string& line : output_lines(output)) {
            std::vector<std::string> fields = tab_fields(line);
            if (fields.size() != 6)
                continue;
            int at = std::atoi(fields[5].c_str());
            if (depth >= 0 && at <= depth)
                break;
            if (depth < 0 && fields[1] == name)
                depth = at;
            if (depth >= 0)
                rows.push_back(std::move(fields));
        }
        return rows;
    }

    // The reader's row of the node named `name`: role, name, text, value, checked, depth.
    std::optional<std::vector<std::string>> accessible_named(
        const std::string& output, const std::string& name)
    {
        for (const std::string& line : output_lines(output)) {
            std::vector<std::string> fields = tab_fields(line);
            if (fields.size() == 6 && fields[1] == name)
                return fields;
        }
        return std::nullopt;
    }

    class InputPiecesOnGtk : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            scope = zub::reactive::Scope::new_root();
        }
        void TearDown() override
        {
            zub::reactive::Scope::dispose(scope);
            GtkTreeFixture::TearDown();
        }
        // Builds the piece in the test's scope under a column at the root, laid out and shown.
        template <class P> NodeId build(P piece)
        {
            NodeId node = zub::reactive::with_scope(scope, [&] {
                if (!inputs)
                    inputs = append(root(), "zub.container", zub::spec::ContainerProps {},
                        std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 4.0 }));
                return zub::pieces::build_piece(zub::pieces::boxed(std::move(piece)), *inputs);
            });
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            run_pending();
            return node;
        }
        template <class T> Signal<T> signal(T value) { return Signal<T>::create_in(std::move(value), scope); }
        // Runs GTK until `done` holds, for at most two seconds.
        bool settle_until(const std::function<bool()>& done) { return run_until(done, 2s); }

        zub::reactive::ScopeKey scope;
        std::optional<NodeId> inputs;
    };

    TEST_F(InputPiecesOnGtk, TypingEnterAToggleASliderDragAndAColourReachTheirValues)
    {
        Signal<std::string> name = signal<std::string>("");
        int submits = 0;
        NodeId field_node = build(zub::pieces::text_field(name).max_length(3).on_submit([&] { ++submits; }));
        GtkWidget* field = widget_for(field_node);
        ASSERT_TRUE(field);
        type_at_end(field, "a");
        type_at_end(field, "b");
        run_pending();
        EXPECT_EQ(name.get_untracked(), "ab");
        type_at_end(field, "cd");
        run_pending();
        EXPECT_EQ(name.get_untracked(), "abc") << "cut to three characters";
        EXPECT_EQ(editable_text(field), "abc") << "the entry shows the cut text";
        g_signal_emit_by_name(field, "activate");
        run_pending();
        EXPECT_EQ(submits, 1) << "Enter submits";
        zub::reactive::with_scope(scope, [&] { name.set("xy"); });
        run_pending();
        EXPECT_EQ(editable_text(field), "xy") << "a write from elsewhere replaces the text";

        Signal<bool> on = signal(false);
        std::shared_ptr<int> flips = count_writes(scope, on);
        NodeId toggle_node = build(zub::pieces::Toggle(on));
        GtkWidget* toggle = widget_for(toggle_node);
        ASSERT_TRUE(GTK_IS_SWITCH(toggle));
        ASSERT_TRUE(gtk_widget_activate(toggle));
        EXPECT_TRUE(settle_until([&] { return on.get_untracked(); })) << "the switch's flip, once it ends";
        EXPECT_EQ(*flips, 1);

        Signal<double> volume = signal(0.0);
        NodeId slider_node = build(zub::pieces::Slider(volume, 0, 10).step(0.5));
        GtkWidget* scale = widget_for(slider_node);
        ASSERT_TRUE(GTK_IS_RANGE(scale));
        // A drag moves the scale through its "change-value" jumps.
        gboolean handled = FALSE;
        g_signal_emit_by_name(scale, "change-value", GTK_SCROLL_JUMP, 3.26, &handled);
        run_pending();
        EXPECT_EQ(volume.get_untracked(), 3.5) << "snapped to the step";
        g_signal_emit_by_name(scale, "change-value", GTK_SCROLL_JUMP, 3.24, &handled);
        run_pending();
        EXPECT_EQ(volume.get_untracked(), 3.0);

        Signal<zub::core::Color> tint = signal(zub::core::Color { 0, 0, 1, 1 });
        std::shared_ptr<int> picks = count_writes(scope, tint);
        NodeId colour_node
            = build(zub::pieces::ColorPicker(tint).style(zub::pieces::ColorPickerStyle::Native));
        GtkWidget* colour = widget_for(colour_node);
        ASSERT_TRUE(GTK_IS_COLOR_CHOOSER(colour));
        GdkRGBA red { 1, 0, 0, 1 };
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(colour), &red);
        run_pending();
        EXPECT_EQ(tint.get_untracked(), (zub::core::Color { 1, 0, 0, 1 }));
        EXPECT_EQ(*picks, 1);
        zub::reactive::with_scope(scope, [&] { tint.set(zub::core::Color { 0, 1, 0, 1 }); });
        run_pending();
        GdkRGBA shown {};
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(colour), &shown);
        EXPECT_EQ(shown.green, 1.0f);
        EXPECT_EQ(*picks, 2) << "the program's write, and no echo of it";
    }

    TEST_F(InputPiecesOnGtk, TypingIntoAFieldOverARecordIsOneChangeAndOneUndoStepOnEnter)
    {
        std::shared_ptr<zub::model::UndoStack> history = zub::model::UndoStack::install(100);
        auto tasks = zub::model::Store<vitrello::Task>::create(
            zub::model::StoreData<vitrello::Task>::from_records({ { 1, "Task 1", false } }));
        history->register_store(tasks);
        auto changes = std::make_shared<std::vector<std::string>>();
        uint64_t listener
            = zub::model::add_change_listener([changes](const zub::model::ChangeRecord& record) {
                  const std::string* before = record.before.get<std::string>();
                  const std::string* after = record.after.get<std::string>();
                  changes->push_back(std::string(record.label) + " " + (before ? *before : "?") + " -> "
                      + (after ? *after : "?"));
              });
        auto title = [&] { return tasks.get(zub::model::Key(1))->title; };

        NodeId node = build(zub::pieces::record_text_field(vitrello::task_title(tasks, zub::model::Key(1))));
        GtkWidget* field = widget_for(node);
        ASSERT_TRUE(GTK_IS_EDITABLE(field));
        EXPECT_EQ(editable_text(field), "Task 1");
        gtk_editable_set_text(GTK_EDITABLE(field), "");
        type_at_end(field, "M");
        type_at_end(field, "ow");
        run_pending();
        EXPECT_EQ(title(), "Mow") << "every keystroke reaches the record";
        EXPECT_TRUE(changes->empty()) << "silently";
        EXPECT_EQ(editable_text(field), "Mow");
        g_signal_emit_by_name(field, "activate");
        run_pending();
        EXPECT_EQ(*changes, (std::vector<std::string> { "title Task 1 -> Mow" })) << "the whole edit";
        EXPECT_EQ(history->undo_count(), 1u);

        ASSERT_TRUE(history->undo());
        run_pending();
        EXPECT_EQ(title(), "Task 1");
        EXPECT_EQ(editable_text(field), "Task 1") << "the undo reaches the entry";
        zub::model::remove_change_listener(listener);
    }

    TEST_F(InputPiecesOnGtk, FlippingASwitchOverARecordsFlagIsOneChangeAndAnUndoFlipsItBack)
    {
        std::shared_ptr<zub::model::UndoStack> history = zub::model::UndoStack::install(100);
        auto tasks = zub::model::Store<vitrello::Task>::create(
            zub::model::StoreData<vitrello::Task>::from_records({ { 1, "Task 1", false } }));
        history->register_store(tasks);
        auto changes = std::make_shared<std::vector<std::string>>();
        uint64_t listener
            = zub::model::add_change_listener([changes](const zub::model::ChangeRecord& record) {
                  const bool* before = record.before.get<bool>();
                  const bool* after = record.after.get<bool>();
                  auto text = [](const bool* flag) { return flag ? (*flag ? "on" : "off") : "?"; };
                  changes->push_back(std::string(record.label) + " " + text(before) + " -> " + text(after));
              });
        auto done = [&] { return tasks.get(zub::model::Key(1))->done; };

        NodeId node = build(zub::pieces::record_toggle(vitrello::task_done(tasks, zub::model::Key(1))));
        GtkWidget* toggle = widget_for(node);
        ASSERT_TRUE(GTK_IS_SWITCH(toggle));
        EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(toggle)));
        ASSERT_TRUE(gtk_widget_activate(toggle));
        EXPECT_TRUE(settle_until([&] { return done(); })) << "the user's flip reaches the record";
        run_pending();
        EXPECT_EQ(*changes, (std::vector<std::string> { "done off -> on" }));
        EXPECT_EQ(history->undo_count(), 1u);
        EXPECT_TRUE(gtk_switch_get_active(GTK_SWITCH(toggle)));

        ASSERT_TRUE(history->undo());
        EXPECT_TRUE(settle_until([&] { return !gtk_switch_get_active(GTK_SWITCH(toggle)); }))
            << "the undo reaches the switch";
        run_pending();
        EXPECT_FALSE(done());
        ASSERT_EQ(changes->size(), 2u) << "the undo's own change, and nothing written after it";
        EXPECT_EQ(changes->back().rfind("done ", 0), 0u) << changes->back();
        EXPECT_EQ(history->undo_count(), 0u);
        EXPECT_EQ(history->redo_count(), 1u) << "the switch's report of the undo is no new edit";
        zub::model::remove_change_listener(listener);
    }

    TEST_F(InputPiecesOnGtk, EachPickerStyleWritesTheChosenOption)
    {
        using zub::pieces::PickerOption;
        using zub::pieces::PickerStyle;
        auto options = [] {
            return std::vector<PickerOption<int64_t>> { { 10, zub::pieces::TextSource("Ten") },
                { 20, zub::pieces::TextSource("Twenty") }, { 30, zub::pieces::TextSource("Thirty") } };
        };
        struct Case {
            const char* name;
            PickerStyle style;
            std::function<void(GtkWidget*)> choose_third;
        };
        const Case cases[] = {
            { "drop-down", PickerStyle::Menu,
                [](GtkWidget* w) {
                    ASSERT_TRUE(GTK_IS_DROP_DOWN(w));
                    gtk_drop_down_set_selected(GTK_DROP_DOWN(w), 2);
                } },
            { "segmented", PickerStyle::Segmented,
                [](GtkWidget* w) {
                    std::vector<GtkWidget*> buttons = widgets_of_type(w, GTK_TYPE_TOGGLE_BUTTON);
                    ASSERT_EQ(buttons.size(), 3u);
                    ASSERT_TRUE(gtk_widget_activate(buttons[2]));
                } },
            { "inline", PickerStyle::Inline,
                [](GtkWidget* w) {
                    std::vector<GtkWidget*> buttons = widgets_of_type(w, GTK_TYPE_CHECK_BUTTON);
                    ASSERT_EQ(buttons.size(), 3u);
                    ASSERT_TRUE(gtk_widget_activate(buttons[2]));
                } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Signal<int64_t> chosen = signal<int64_t>(10);
            std::shared_ptr<int> writes = count_writes(scope, chosen);
            NodeId node = build(zub::pieces::Picker<int64_t>(options(), chosen).style(c.style));
            c.choose_third(widget_for(node));
            // An activated button shows itself pressed for a moment before it is clicked.
            EXPECT_TRUE(settle_until([&] { return chosen.get_untracked() == 30; }));
            run_pending();
            EXPECT_EQ(*writes, 1);
        }
    }

    TEST_F(InputPiecesOnGtk, TheStepperAndTheTimeAndDatePickersReportOneUserChangeEach)
    {
        Signal<double> quantity = signal(2.0);
        std::shared_ptr<int> steps = count_writes(scope, quantity);
        NodeId stepper
            = build(zub::pieces::Stepper(zub::pieces::ElementKey::fixed("stepper_field"), quantity, 0, 10));
        GtkWidget* spin = widget_for(stepper);
        ASSERT_TRUE(GTK_IS_SPIN_BUTTON(spin));
        g_signal_emit_by_name(spin, "change-value", GTK_SCROLL_STEP_UP);
        run_pending();
        EXPECT_EQ(quantity.get_untracked(), 3.0);
        EXPECT_EQ(*steps, 1);
        zub::reactive::with_scope(scope, [&] { quantity.set(12.0); });
        run_pending();
        EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin)), 10.0) << "shown clamped";
        EXPECT_EQ(quantity.get_untracked(), 12.0);
        EXPECT_EQ(*steps, 2) << "the program's write, and no echo of it";

        Signal<TimeOfDay> alarm = signal(TimeOfDay { 9, 30, 0 });
        std::shared_ptr<int> ticks = count_writes(scope, alarm);
        NodeId time = build(zub::pieces::TimePicker(alarm).seconds(true));
        std::vector<GtkWidget*> fields = widgets_of_type(widget_for(time), GTK_TYPE_SPIN_BUTTON);
        ASSERT_EQ(fields.size(), 3u);
        g_signal_emit_by_name(fields[1], "change-value", GTK_SCROLL_STEP_UP);
        run_pending();
        EXPECT_EQ(alarm.get_untracked(), (TimeOfDay { 9, 31, 0 }));
        EXPECT_EQ(*ticks, 1);
        zub::reactive::with_scope(scope, [&] { alarm.set(TimeOfDay { 17, 45, 5 }); });
        run_pending();
        EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(fields[0])), 17.0);
        EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(fields[2])), 5.0);
        EXPECT_EQ(*ticks, 2) << "the program's write, and no echo of it";

        Signal<CalendarDate> day = signal(CalendarDate { 2023, 12, 31 });
        std::shared_ptr<int> picks = count_writes(scope, day);
        NodeId date = build(zub::pieces::DatePicker(day).min(CalendarDate { 2024, 1, 1 }));
        run_pending();
        EXPECT_EQ(day.get_untracked(), (CalendarDate { 2024, 1, 1 }))
            << "held within the bounds at the build";
        *picks = 0;
        GtkWidget* button = widget_for(date);
        ASSERT_TRUE(GTK_IS_MENU_BUTTON(button));
        GtkPopover* popover = gtk_menu_button_get_popover(GTK_MENU_BUTTON(button));
        ASSERT_TRUE(popover);
        GtkWidget* calendar = gtk_popover_get_child(popover);
        ASSERT_TRUE(GTK_IS_CALENDAR(calendar));
        // A click on a day of the pop-over's calendar selects it, as here.
        GDateTime* leap = g_date_time_new_local(2024, 2, 29, 0, 0, 0.0);
        gtk_calendar_select_day(GTK_CALENDAR(calendar), leap);
        g_date_time_unref(leap);
        run_pending();
        EXPECT_EQ(day.get_untracked(), (CalendarDate { 2024, 2, 29 }));
        EXPECT_EQ(*picks, 1);

        // The button's label is the date as `date` writes it with "%x", under this process's locale.
        gchar* out = nullptr;
        gint status = 0;
        const char* argv[] = { "date", "-d", "2024-02-29", "+%x", nullptr };
        ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
            nullptr, &out, nullptr, &status, nullptr));
        std::string expected = out ? out : "";
        g_free(out);
        while (!expected.empty() && expected.back() == '\n')
            expected.pop_back();
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(gtk_menu_button_get_label(GTK_MENU_BUTTON(button)), expected);

        zub::reactive::with_scope(scope, [&] { day.set(CalendarDate { 2024, 3, 9 }); });
        run_pending();
        GDateTime* shown = gtk_calendar_get_date(GTK_CALENDAR(calendar));
        EXPECT_EQ(g_date_time_get_month(shown), 3);
        EXPECT_EQ(g_date_time_get_day_of_month(shown), 9);
        g_date_time_unref(shown);
        EXPECT_EQ(gtk_menu_button_get_label(GTK_MENU_BUTTON(button)),
            zub::gtk::date_button_label(CalendarDate { 2024, 3, 9 }));
        EXPECT_EQ(*picks, 2) << "the program's write, and no echo of it";
    }

    TEST_F(InputPiecesOnGtk, TheComposedStepperStepsThroughItsButtonsAndShowsTypedNumbersFormatted)
    {
        Signal<double> amount = signal(9.0);
        build(zub::pieces::Stepper(zub::pieces::ElementKey::fixed("stepper_composed"), amount, 0, 10)
                  .mode(zub::pieces::StepperMode::Composed)
                  .digits(1));
        std::vector<GtkWidget*> buttons = widgets_of_type(widget_for(*inputs), GTK_TYPE_BUTTON);
        GtkWidget* field = first_of(widget_for(*inputs), GTK_TYPE_ENTRY);
        ASSERT_EQ(buttons.size(), 2u);
        ASSERT_TRUE(field);
        EXPECT_EQ(editable_text(field), "9.0");
        EXPECT_STREQ(gtk_widget_get_name(buttons[0]), "stepper_decrement:stepper_composed");
        EXPECT_STREQ(gtk_widget_get_name(buttons[1]), "stepper_increment:stepper_composed");
        g_signal_emit_by_name(buttons[1], "clicked");
        run_pending();
        EXPECT_EQ(amount.get_untracked(), 10.0);
        EXPECT_EQ(editable_text(field), "10.0");
        g_signal_emit_by_name(buttons[1], "clicked");
        run_pending();
        EXPECT_EQ(amount.get_untracked(), 10.0) << "the maximum holds";
        g_signal_emit_by_name(buttons[0], "clicked");
        run_pending();
        EXPECT_EQ(amount.get_untracked(), 9.0);

        gtk_editable_set_text(GTK_EDITABLE(field), "");
        type_at_end(field, "4");
        run_pending();
        EXPECT_EQ(amount.get_untracked(), 4.0);
        EXPECT_EQ(editable_text(field), "4") << "the typed text stays while editing";
        g_signal_emit_by_name(field, "activate");
        run_pending();
        EXPECT_EQ(editable_text(field), "4.0") << "Enter shows it formatted";
    }

    TEST_F(InputPiecesOnGtk, AnAssistiveTechnologyReadsEachControlsNameAndValue)
    {
        using zub::pieces::Decorated;
        Signal<std::string> name = signal<std::string>("Ada");
        Signal<bool> on = signal(true);
        Signal<double> volume = signal(3.5);
        Signal<double> quantity = signal(7.0);
        Signal<std::string> query = signal<std::string>("ab");
        build(Decorated(zub::pieces::text_field(name)).accessibility_label(std::string("Name")));
        build(Decorated(zub::pieces::Toggle(on)).accessibility_label(std::string("Sync")));
        build(Decorated(zub::pieces::Slider(volume, 0, 10)).accessibility_label(std::string("Volume")));
        build(Decorated(zub::pieces::SearchField(query)).accessibility_label(std::string("Find")));
        build(
            Decorated(zub::pieces::Stepper(zub::pieces::ElementKey::fixed("stepper_value"), quantity, 0, 10))
                .accessibility_label(std::string("Quantity")));
        Signal<int64_t> size = signal<int64_t>(2);
        build(Decorated(
            zub::pieces::Picker<int64_t>(
                std::vector<zub::pieces::PickerOption<int64_t>> {
                    { 1, zub::pieces::TextSource("Small") }, { 2, zub::pieces::TextSource("Large") } },
                size)
                .style(zub::pieces::PickerStyle::Segmented))
                  .accessibility_label(std::string("Size")));
        Signal<int64_t> every = signal<int64_t>(7);
        build(Decorated(
            zub::pieces::Picker<int64_t>(
                std::vector<zub::pieces::PickerOption<int64_t>> {
                    { 1, zub::pieces::TextSource("Daily") }, { 7, zub::pieces::TextSource("Weekly") } },
                every)
                .style(zub::pieces::PickerStyle::Menu))
                  .accessibility_label(std::string("Frequency")));
        Signal<zub::core::Color> tint = signal(zub::core::Color { 1, 0, 0, 1 });
        build(Decorated(zub::pieces::ColorPicker(tint).style(zub::pieces::ColorPickerStyle::Native))
                  .accessibility_label(std::string("Tint")));
        std::string output = run_atspi_reader(CONTROLS_READER, { "Quantity" });
        // The segmented picker's chosen option is its pressed button.
        std::optional<std::vector<std::string>> large = accessible_named(output, "Large");
        ASSERT_TRUE(large) << output;
        EXPECT_EQ((*large)[4], "checked") << output;
        std::optional<std::vector<std::string>> small = accessible_named(output, "Small");
        ASSERT_TRUE(small) << output;
        EXPECT_EQ((*small)[4], "unchecked") << output;
        // The drop-down shows its chosen option, and only that one, inside the combo box.
        std::vector<std::vector<std::string>> frequency = accessible_subtree(output, "Frequency");
        ASSERT_FALSE(frequency.empty()) << output;
        EXPECT_EQ(frequency[0][0], "combo box") << output;
        auto shows = [&](const std::string& text) {
            for (const std::vector<std::string>& row : frequency)
                if (row[1] == text || row[2] == text)
                    return true;
            return false;
        };
        EXPECT_TRUE(shows("Weekly")) << output;
        EXPECT_FALSE(shows("Daily")) << output;
        struct Expect {
            const char* name;
            int column; // 2 text, 3 value, 4 checked
            const char* value;
        };
        const Expect expected[] = {
            { "Name", 2, "Ada" },
            { "Sync", 4, "checked" },
            { "Volume", 3, "3.5" },
            { "Find", 2, "ab" },
            { "Quantity", 3, "7" },
            { "Size", 1, "Size" },
            { "Tint", 1, "Tint" },
        };
        for (const Expect& e : expected) {
            std::optional<std::vector<std::string>> row = accessible_named(output, e.name);
            ASSERT_TRUE(row) << e.name << " is not in:\n" << output;
            EXPECT_EQ((*row)[size_t(e.column)], e.value) << e.name << ": " << output;
        }
    }

}
}
