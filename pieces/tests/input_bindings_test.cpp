#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <zub/pieces/input_bindings.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/native_controls.hpp>
#include <zub/testing/panics.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Signal;
    using Lines = std::vector<std::string>;

    class InputBindings : public PieceTest {
    protected:
        void drain() { zub::reactive::drain_effects(); }
    };

    TEST_F(InputBindings, EnabledStatesApplyAtCreationAndThenOnlyChanges)
    {
        Signal<bool> enabled = Signal<bool>::create(true);
        NodeId toggle = leaf(root(), "zub.toggle");
        NodeId slider = leaf(root(), "zub.slider");
        NodeId field = leaf(root(), "zub.text_field");
        NodeId area = leaf(root(), "zub.text_area");
        ValueSource<bool> source = ValueSource<bool>::from_signal(enabled);
        bind_toggle_enabled(toggle, source);
        bind_slider_enabled(slider, source);
        bind_text_field_enabled(field, source);
        bind_text_area_option(area, TextAreaOption::Editable, source);
        bind_text_area_option(area, TextAreaOption::Selectable, ValueSource<bool>(false));
        EXPECT_EQ(take_updates(),
            (Lines { "toggle enabled yes", "slider enabled yes", "field enabled yes", "area editable yes",
                "area selectable no" }))
            << "unseeded: each applies once during the build, a fixed option too";
        enabled.set(true);
        drain();
        EXPECT_TRUE(take_updates().empty());
        enabled.set(false);
        drain();
        EXPECT_EQ(take_updates(),
            (Lines { "toggle enabled no", "slider enabled no", "field enabled no", "area editable no" }));
    }

    TEST_F(InputBindings, ValuesAreSeededWithWhatTheNodeShows)
    {
        Signal<bool> on = Signal<bool>::create(true);
        Signal<double> level = Signal<double>::create(0.5);
        NodeId toggle = leaf(root(), "zub.toggle");
        NodeId slider = leaf(root(), "zub.slider");
        bind_toggle_on(
            toggle, [on] { return on.get(); }, true);
        bind_slider_value(
            slider, [level] { return level.get(); }, 0.5);
        EXPECT_TRUE(take_updates().empty());

        struct Step {
            const char* name;
            bool on;
            double level;
            Lines sent;
        } steps[] = {
            { "nothing changed", true, 0.5, {} },
            { "both change", false, 0.75, { "toggle on no", "slider value 0.75" } },
            { "a NaN level applies on every run", false, NAN, { "slider value nan" } },
            { "again", false, NAN, { "slider value nan" } },
            { "back to a number", false, -0.0, { "slider value -0" } },
            { "zero equals negative zero", false, 0.0, {} },
        };
        for (const Step& s : steps) {
            zub::reactive::batch([&] {
                on.set(s.on);
                level.set(s.level);
            });
            EXPECT_EQ(take_updates(), s.sent) << s.name;
        }
        EXPECT_EQ(tree->piece_props(toggle)->flag, 0);
    }

    TEST_F(InputBindings, DateTimeAndColourFollowTheirSignals)
    {
        using zub::spec::CalendarDate;
        using zub::spec::TimeOfDay;
        CalendarDate first = *CalendarDate::make(2024, 2, 29);
        Signal<CalendarDate> date = Signal<CalendarDate>::create(first);
        Signal<TimeOfDay> time = Signal<TimeOfDay>::create(TimeOfDay::from_seconds(3600));
        Signal<zub::core::Color> colour = Signal<zub::core::Color>::create(zub::core::Color { 1, 0, 0, 1 });
        NodeId date_node = leaf(root(), zub::spec::DATE_PICKER_KIND);
        NodeId time_node = leaf(root(), zub::spec::TIME_PICKER_KIND);
        NodeId colour_node = leaf(root(), zub::spec::COLOR_PICKER_KIND);
        bind_date_value(date_node, date, first);
        bind_time_value(time_node, time, TimeOfDay::from_seconds(3600));
        bind_color_value(colour_node, colour, zub::core::Color { 1, 0, 0, 1 });
        EXPECT_TRUE(take_updates().empty());

        date.set(*CalendarDate::make(2024, 2, 29));
        time.set(TimeOfDay::from_seconds(3600));
        colour.set(zub::core::Color { 1, 0, 0, 1 });
        drain();
        EXPECT_TRUE(take_updates().empty()) << "equal dates, times and colours apply nothing";

        date.set(*CalendarDate::make(2024, 3, 1));
        time.set(TimeOfDay::from_seconds(3601));
        colour.set(zub::core::Color { 1, 0, 0, 0.5 });
        drain();
        EXPECT_EQ(take_updates().size(), 3u);
    }

    TEST_F(InputBindings, APlaceholderAndTheFieldConfigurationFollowTheirSources)
    {
        Signal<std::string> hint = Signal<std::string>::create("name");
        Signal<bool> secure = Signal<bool>::create(false);
        NodeId field = leaf(root(), "zub.text_field");
        bind_text_field_placeholder(field, TextSource::from_signal(hint), "name");
        zub::core::TextEntryOptions options;
        options.has_max_length = true;
        options.max_length = 8;
        auto rebuilt = [&] { return toolkit->count("set_entry_options"); };
        bind_text_field_config(
            field, ValueSource<bool>::from_signal(secure), ValueSource<bool>(false), options);
        EXPECT_TRUE(take_updates().empty());
        EXPECT_EQ(rebuilt(), 0u);

        hint.set("full name");
        secure.set(false);
        drain();
        EXPECT_EQ(take_updates(), Lines { "field placeholder full name" });
        EXPECT_EQ(rebuilt(), 0u) << "an unchanged configuration rebuilds nothing";
        secure.set(true);
        drain();
        ASSERT_EQ(rebuilt(), 1u);
        const auto& sent = toolkit->last_entry_options;
        ASSERT_TRUE(sent);
        EXPECT_TRUE(sent->secure);
        EXPECT_FALSE(sent->read_only);
        EXPECT_TRUE(sent->has_max_length);
        EXPECT_EQ(sent->max_length, 8u) << "the maximum length stays as built";
    }

    // The text entries' protocol: the handler records what the control reported, the binding
    // recognises its echo.
    TEST_F(InputBindings, TextInputsDoNotEchoWhatTheControlReported)
    {
        struct Case {
            TextInputKind kind;
            const char* node_kind;
            Lines typed; // after the user typed "t"
            Lines program; // after the program wrote "p"
        } cases[] = {
            { TextInputKind::SearchField, "zub.piece.searchfield", {}, { "text p" } },
            { TextInputKind::TextArea, "zub.text_area", {}, { "area text p" } },
            { TextInputKind::TextField, "zub.text_field", { "field text t (echo)" }, { "field text p" } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.node_kind);
            Signal<std::string> text = Signal<std::string>::create("");
            auto slots = std::make_shared<TextInputSlots>();
            int discarded = 0;
            NodeId node = leaf(root(), c.node_kind);
            bind_text_input(
                node, c.kind, [text] { return text.get(); }, "", slots, [&] { ++discarded; });
            EXPECT_TRUE(take_updates().empty());

            // The user types t: the handler records it, then writes the value.
            note_native_text(c.kind, *slots, "t");
            text.set("t");
            drain();
            EXPECT_EQ(take_updates(), c.typed);
            EXPECT_FALSE(slots->last_native_text) << "the binding took the native text";
            bool field = c.kind == TextInputKind::TextField;
            EXPECT_EQ(slots->uncommitted_text, field ? std::optional<std::string>("t") : std::nullopt);
            EXPECT_EQ(discarded, 0);
            if (field) {
                EXPECT_EQ(tree->piece_props(node)->text, "t") << "the node keeps the typed text";
            }

            // The program writes p: the update goes out and the typed text is forgotten.
            text.set("p");
            drain();
            EXPECT_EQ(take_updates(), c.program);
            EXPECT_FALSE(slots->uncommitted_text);
            EXPECT_EQ(discarded, field ? 1 : 0);

            // The control reports u, the program writes v before the binding runs: v is sent.
            zub::reactive::batch([&] {
                note_native_text(c.kind, *slots, "u");
                text.set("u");
                text.set("v");
            });
            Lines sent = take_updates();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_NE(sent[0].find(" v"), std::string::npos) << sent[0];
            EXPECT_EQ(sent[0].find("echo"), std::string::npos);
            EXPECT_FALSE(slots->last_native_text);

            // Writing the text already shown stops at the comparison and leaves the slots alone.
            note_native_text(c.kind, *slots, "w");
            text.set("v");
            drain();
            EXPECT_TRUE(take_updates().empty());
            EXPECT_EQ(slots->last_native_text, std::optional<std::string>("w"));
        }
    }

    TEST_F(InputBindings, TheStepperClampsAndNeverShowsNaN)
    {
        Signal<double> value = Signal<double>::create(5.0);
        NodeId stepper = leaf(root(), zub::spec::STEPPER_KIND);
        bind_stepper_value(stepper, value, 0.0, 10.0, 2, 5.0);
        EXPECT_TRUE(take_updates().empty());
        struct Step {
            const char* name;
            double value;
            Lines sent;
            std::string text; // the node's stored text afterwards
        } steps[] = {
            { "above the range applies max", 12, { "number 10" }, "10.00" },
            { "further above applies nothing new", 13, {}, "10.00" },
            { "below the range applies min", -1, { "number 0" }, "0.00" },
            { "two digits", 3.5, { "number 3.5" }, "3.50" },
            { "NaN reaches the node neither as a number nor as text", NAN, {}, "3.50" },
            { "again", NAN, {}, "3.50" },
            { "a number after NaN", 4, { "number 4" }, "4.00" },
        };
        for (const Step& s : steps) {
            value.set(s.value);
            drain();
            EXPECT_EQ(take_updates(), s.sent) << s.name;
            EXPECT_EQ(tree->piece_props(stepper)->text, s.text) << s.name;
            EXPECT_FALSE(std::isnan(tree->piece_props(stepper)->number)) << s.name;
        }
    }

    TEST_F(InputBindings, AStepperRangeOutOfOrderPanics)
    {
        Signal<double> value = Signal<double>::create(5.0);
        NodeId stepper = leaf(root(), zub::spec::STEPPER_KIND);
        struct Case {
            double min, max;
        } cases[] = { { 10, 0 }, { NAN, 1 }, { 0, NAN } };
        for (const Case& c : cases) {
            try {
                bind_stepper_value(stepper, value, c.min, c.max, 0, 5.0);
                ADD_FAILURE() << "no panic for " << c.min << ".." << c.max;
            } catch (const zub::Panic& panic) {
                EXPECT_NE(panic.message().find("min > max, or either was NaN. min = "), std::string::npos);
            }
        }
        EXPECT_TRUE(std::isnan(clamp_number(NAN, 0, 1))) << "a NaN value stays NaN";
        EXPECT_EQ(clamp_number(-0.5, 0, 1), 0.0);
        EXPECT_EQ(clamp_number(1.5, 0, 1), 1.0);
    }

}
}
