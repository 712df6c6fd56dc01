#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/environment/launch_env.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/pieces/stepper.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/native_controls.hpp>
#include <zub/testing/panics.hpp>

#include <zub/testing/piece_fixture.hpp>

// The stepper in both its forms and the number field over the headless tree: what each shows, and
// which numbers the user's events write.
namespace zub::pieces::testing::number_inputs {
namespace {

    using zub::core::NativeEvent;
    using zub::reactive::Signal;
    using Lines = std::vector<std::string>;

    NativeEvent released(double value)
    {
        return NativeEvent { zub::core::EventKind::ValueCommitted, zub::core::payload::Real { value } };
    }

    int contained_panics = 0;
    void count_contained_panic() { ++contained_panics; }

    class NumberInputs : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* stepper = props.get<zub::spec::StepperProps>())
                    steppers.emplace_back(widget.node_key, *stepper);
                if (props.get<zub::spec::TextFieldProps>())
                    fields.push_back(widget.node_key);
            };
        }
        void settle() { zub::reactive::drain_effects(); }
        template <class P> NodeId build(P piece) { return build_piece(boxed(std::move(piece)), root()); }
        std::optional<zub::spec::StepperProps> stepper_props(NodeId node)
        {
            for (const auto& [key, props] : steppers)
                if (key == node.key())
                    return props;
            return std::nullopt;
        }
        // The node that carries the element id `id`, searched from the root.
        std::optional<NodeId> node_with_id(const std::string& id)
        {
            std::vector<NodeId> pending { root() };
            while (!pending.empty()) {
                NodeId node = pending.back();
                pending.pop_back();
                if (tree->element_id(node) == id)
                    return node;
                for (NodeId child : tree->node(node)->children)
                    pending.push_back(child);
            }
            return std::nullopt;
        }
        std::vector<std::pair<uint64_t, zub::spec::StepperProps>> steppers;
        std::vector<uint64_t> fields;
    };

    TEST_F(NumberInputs, ANativeStepperShowsItsValueClampedWhileTheSignalKeepsIt)
    {
        Signal<double> value = Signal<double>::create(12.0);
        NodeId node = build(Stepper(ElementKey::fixed("stepper_field"), value, 0, 10).step(0.5).digits(1));
        std::optional<zub::spec::StepperProps> props = stepper_props(node);
        ASSERT_TRUE(props) << "the native form on a backend that has the control";
        EXPECT_EQ(props->value, 10.0);
        EXPECT_EQ(props->min, 0.0);
        EXPECT_EQ(props->max, 10.0);
        EXPECT_EQ(props->step, 0.5);
        EXPECT_EQ(props->digits, 1u);
        ASSERT_TRUE(tree->piece_props(node));
        EXPECT_EQ(tree->piece_props(node)->text, "10.0");
        EXPECT_EQ(tree->piece_props(node)->number, 10.0);
        EXPECT_EQ(tree->element_id(node), "stepper_field");
        settle();
        EXPECT_EQ(value.get_untracked(), 12.0) << "the signal is not written back";
        EXPECT_TRUE(take_updates().empty());
        value.set(11.0);
        settle();
        EXPECT_TRUE(take_updates().empty()) << "11 shows as 10 too";
        value.set(2.5);
        settle();
        EXPECT_EQ(take_updates(), (Lines { "number 2.5" }));
        EXPECT_EQ(tree->piece_props(node)->text, "2.5");
    }

    TEST_F(NumberInputs, TheStepperTakesValueTextAndItsOwnNamedEvents)
    {
        struct Case {
            const char* name;
            NativeEvent event;
            double stored; // after the event, starting from 5
        };
        const Case cases[] = {
            { "a value event above the range", NativeEvent::value_changed(12), 10 },
            { "a value released below it", released(-3), 0 },
            { "a value event with NaN", NativeEvent::value_changed(std::nan("")), 5 },
            { "text with spaces around it", NativeEvent::text_changed(" 3.5 "), 3.5 },
            { "text of letters", NativeEvent::text_changed("abc"), 5 },
            { "infinity as text", NativeEvent::text_changed("inf"), 10 },
            { "NaN as text is refused", NativeEvent::text_changed("nan"), 5 },
            { "its own named event", NativeEvent::named("stepper:value", " 3.5 "), 3.5 },
            { "a named event without a name", NativeEvent::named("", "7"), 7 },
            { "another control's named event", NativeEvent::named("timepicker:value", "7"), 5 },
            { "a named event of letters", NativeEvent::named("stepper:value", "many"), 5 },
            { "a named infinity", NativeEvent::named("stepper:value", "-Infinity"), 0 },
            { "a tap", NativeEvent::tap(), 5 },
        };
        for (const Case& c : cases) {
            Signal<double> value = Signal<double>::create(5.0);
            NodeId node = build(Stepper(ElementKey::fixed("stepper_field"), value, 0, 10));
            post(node, c.event);
            EXPECT_EQ(value.get_untracked(), c.stored) << c.name;
        }
    }

    TEST_F(NumberInputs, TheFormFollowsTheModeAndTheFormatPair)
    {
        auto formatted = [](StepperMode mode, bool with_format) {
            Stepper stepper(ElementKey::fixed("s"), Signal<double>::create(1.0), 0, 10);
            Stepper chosen = with_format ? std::move(stepper).mode(mode).format(
                                 [](double v) { return std::to_string(int(v)) + " kg"; },
                                 [](const std::string& t) { return parse_decimal(t.substr(0, t.find(' '))); })
                                         : std::move(stepper).mode(mode);
            return chosen.composed();
        };
        EXPECT_FALSE(formatted(StepperMode::Automatic, false)) << "mode 0 without a format pair: native";
        EXPECT_TRUE(formatted(StepperMode::Automatic, true)) << "mode 0 with a format pair: composed";
        EXPECT_TRUE(formatted(StepperMode::Composed, false)) << "mode 1: always composed";
        // The headless backend emulates the stepper, so mode 2 composes it.
        EXPECT_TRUE(formatted(StepperMode::Platform, false));
    }

    TEST_F(NumberInputs, TheComposedStepperIsAFieldBetweenKeyedButtons)
    {
        Signal<double> value = Signal<double>::create(9.0);
        NodeId row
            = build(Stepper(ElementKey::owned("a b"), value, 0, 10).mode(StepperMode::Composed).digits(0));
        EXPECT_TRUE(steppers.empty()) << "no native stepper";
        ASSERT_EQ(fields.size(), 1u);
        std::optional<NodeId> decrement = node_with_id("stepper_decrement:a%20b");
        std::optional<NodeId> increment = node_with_id("stepper_increment:a%20b");
        ASSERT_TRUE(decrement);
        ASSERT_TRUE(increment);
        NodeId field = NodeId::from_key(fields[0]);
        EXPECT_EQ(tree->resolve_link(row), field) << "automation on the row reaches the field";
        EXPECT_EQ(tree->node(field)->piece.text, "9");

        post(*increment, NativeEvent::tap());
        settle();
        EXPECT_EQ(value.get_untracked(), 10.0);
        post(*increment, NativeEvent::tap());
        settle();
        EXPECT_EQ(value.get_untracked(), 10.0) << "at the maximum it stays there";
        EXPECT_EQ(tree->node(field)->piece.text, "10");
        post(*decrement, NativeEvent::tap());
        settle();
        EXPECT_EQ(value.get_untracked(), 9.0);
        EXPECT_EQ(tree->node(field)->piece.text, "9");

        post(field, NativeEvent::text_changed("4"));
        settle();
        EXPECT_EQ(value.get_untracked(), 4.0) << "typing in the field";
    }

    TEST_F(NumberInputs, TwoDigitsShowTheStoredNumberRounded)
    {
        char exact[64];
        std::snprintf(exact, sizeof exact, "%.20f", 1.005);
        EXPECT_EQ(std::string(exact).substr(0, 7), "1.00499") << "1.005 is held just below 1.005";
        Signal<double> value = Signal<double>::create(1.005);
        NodeId node = build(Stepper(ElementKey::fixed("stepper_value"), value, 0, 10).digits(2));
        EXPECT_EQ(tree->piece_props(node)->text, "1.00");
    }

    TEST_F(NumberInputs, TheNumberFieldClampsAndShowsTheStoredNumberWhenEditingEnds)
    {
        struct Case {
            const char* name;
            double min, max;
            NativeEvent event;
            double stored; // starting from 5
        };
        const Case cases[] = {
            { "below min", 0, 10, NativeEvent::value_changed(-4), 0 },
            { "above max", 0, 10, released(40), 10 },
            { "inside", 0, 10, NativeEvent::value_changed(7.25), 7.25 },
            { "equal bounds, below", 3, 3, NativeEvent::value_changed(-4), 3 },
            { "equal bounds, above", 3, 3, NativeEvent::value_changed(40), 3 },
            { "NaN is refused", 0, 10, NativeEvent::value_changed(std::nan("")), 5 },
        };
        for (const Case& c : cases) {
            Signal<double> value = Signal<double>::create(5.0);
            NodeId node = leaf(root(), "zub.text_field");
            install_number_field_events(node, value, c.min, c.max, nullptr);
            post(node, c.event);
            EXPECT_EQ(value.get_untracked(), c.stored) << c.name;
        }

        Signal<double> value = Signal<double>::create(5.0);
        auto cell = std::make_shared<std::optional<NodeId>>();
        build(NumberField(NumberText { value, 0, 10, nullptr, nullptr, 2 }).width(56).node_cell(cell));
        ASSERT_TRUE(*cell);
        NodeId field = **cell;
        settle();
        take_updates();
        post(field, NativeEvent::text_changed("abc"));
        settle();
        EXPECT_EQ(value.get_untracked(), 5.0);
        EXPECT_TRUE(take_updates().empty()) << "the refused text stays while editing";
        post(field, NativeEvent::focus(true));
        settle();
        EXPECT_TRUE(take_updates().empty()) << "gaining focus sends nothing";
        post(field, NativeEvent::focus(false));
        settle();
        EXPECT_EQ(take_updates(), (Lines { "field text 5.00" })) << "losing focus shows the number again";
        post(field, NativeEvent::text_changed("12"));
        settle();
        EXPECT_EQ(value.get_untracked(), 10.0);
        EXPECT_EQ(take_updates(), (Lines { "field text 10.00 (echo)" }))
            << "the typed text stays in the entry while the edit lasts";
        post(field, NativeEvent::submitted());
        settle();
        EXPECT_EQ(take_updates(), (Lines { "field text 10.00" })) << "a submit shows it too";
    }

    TEST_F(NumberInputs, AnInvertedRangeIsContainedAtTheHandler)
    {
        contained_panics = 0;
        zub::core::set_panic_observer(&count_contained_panic);
        Signal<double> value = Signal<double>::create(5.0);
        NodeId node = leaf(root(), "zub.text_field");
        install_number_field_events(node, value, 10, 0, nullptr);
        post(node, NativeEvent::value_changed(3));
        EXPECT_EQ(contained_panics, 1) << "the panic ends at the event boundary";
        EXPECT_EQ(value.get_untracked(), 5.0);
        post(node, NativeEvent::value_changed(4));
        EXPECT_EQ(contained_panics, 2) << "and the application runs on";
        zub::core::set_panic_observer(nullptr);

        EXPECT_NE(zub::testing::panic_text([] {
            Stepper(ElementKey::fixed("s"), Signal<double>::create(1.0), 10, 0)
                .build(zub::core::NodeId::null());
        }).find("min > max, or either was NaN. min = 10, max = 0"),
            std::string::npos);
    }

}
}
