#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <zub/pieces/picker_bindings.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/node_props.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Signal;
    using zub::spec::PickerChange;

    // A picker built as a picker's build does: the node from the initial options, then the enabled,
    // options and selection bindings seeded with what the node got. Every change that reaches the
    // widget is recorded with whether it left the node to be laid out again.
    class PickerBindings : public PieceTest {
    protected:
        struct Sent {
            std::string what;
            bool relayout;
            bool operator==(const Sent&) const = default;
        };

        template <class V>
        NodeId build(Signal<std::vector<PickerOption<V>>> options, Signal<V> selection, PickerStyle style,
            PickerValues<V>& values, ValueSource<bool> enabled = true)
        {
            std::vector<PickerOption<V>> initial = options.get_untracked();
            values = std::make_shared<std::vector<V>>();
            zub::spec::PickerProps props;
            for (const PickerOption<V>& option : initial) {
                values->push_back(option.value);
                props.options.push_back(option.label.evaluate_untracked());
            }
            props.selected = picker_index_of(*values, selection.get_untracked()).value_or(0);
            props.enabled = enabled.evaluate_untracked() && !values->empty();
            props.style = uint8_t(style);
            PropsValue boxed = PropsValue::make(props);
            NodeId node = leaf(root(), "zub.picker", &boxed);
            bind_picker_enabled<V>(node, values, enabled, props.enabled);
            bind_picker_options<V>(
                node, PickerOptions<V>::from_signal(options), values, selection, style, props.options);
            bind_picker_selection<V>(node, values, selection, style, props.selected);
            toolkit->on_update = [this, node](HeadlessWidget&, const PropsValue& change) {
                if (const auto* picker = change.get<PickerChange>())
                    pending.push_back(describe_change(*picker));
            };
            picker = node;
            settle_layout();
            return node;
        }
        static std::string describe_change(const PickerChange& change)
        {
            switch (change.tag) {
            case PickerChange::Tag::SetOptions: {
                std::string out = "options";
                for (const std::string& label : change.options)
                    out += " " + label;
                return out;
            }
            case PickerChange::Tag::Select:
                return "select " + std::to_string(change.index);
            default:
                return std::string("enabled ") + (change.flag ? "yes" : "no");
            }
        }
        void settle_layout() { tree->flush_layout(); }
        // Runs the drain and answers what was sent; a change's relayout shows as a layout pending
        // once the drain is over (each write starts from a laid-out tree).
        std::vector<std::string> drain()
        {
            pending.clear();
            zub::reactive::drain_effects();
            last_relayout = tree->needs_layout();
            settle_layout();
            return std::exchange(pending, {});
        }
        std::string shown() { return tree->piece_props(picker)->text; }

        NodeId picker;
        std::vector<std::string> pending;
        bool last_relayout { false };
    };

    using Options = std::vector<PickerOption<int>>;

    TEST_F(PickerBindings, TheOptionsBindingSendsLabelsOnlyWhenTheyChange)
    {
        auto options = Signal<Options>::create(
            { { 1, TextSource("One") }, { 2, TextSource("Two") }, { 3, TextSource("Three") } });
        auto selection = Signal<int>::create(2);
        PickerValues<int> values;
        build<int>(options, selection, PickerStyle::Menu, values);
        EXPECT_TRUE(drain().empty()) << "the runs at creation found what the node was built with";
        EXPECT_EQ(shown(), "Two");

        struct Step {
            const char* name;
            Options options;
            std::vector<std::string> sent;
            std::vector<int> values;
            std::string shown;
        } steps[] = {
            { "same labels, new values: nothing is sent",
                { { 10, TextSource("One") }, { 2, TextSource("Two") }, { 30, TextSource("Three") } }, {},
                { 10, 2, 30 }, "Two" },
            { "a label changes: options, then the current value's new index",
                { { 2, TextSource("Deux") }, { 10, TextSource("One") } }, { "options Deux One", "select 0" },
                { 2, 10 }, "Deux" },
            { "the value is no longer offered: options only, the old index stays",
                { { 7, TextSource("Seven") }, { 8, TextSource("Eight") } }, { "options Seven Eight" },
                { 7, 8 }, "Seven" },
            { "duplicate values: the first is selected",
                { { 5, TextSource("A") }, { 2, TextSource("B") }, { 2, TextSource("C") } },
                { "options A B C", "select 1" }, { 5, 2, 2 }, "B" },
            { "an empty list: empty options, an empty label", {}, { "options" }, {}, "" },
        };
        for (const Step& step : steps) {
            options.set(step.options);
            EXPECT_EQ(drain(), step.sent) << step.name;
            EXPECT_EQ(*values, step.values) << step.name;
            EXPECT_EQ(shown(), step.shown) << step.name;
        }
    }

    TEST_F(PickerBindings, TheSelectionBindingSelectsTheFirstMatchAndRemembersAnAbsentValue)
    {
        auto options = Signal<Options>::create({ { 1, TextSource("One") }, { 2, TextSource("Two") },
            { 2, TextSource("Again") }, { 3, TextSource("Three") } });
        auto selection = Signal<int>::create(9); // not offered: built at index 0
        PickerValues<int> values;
        build<int>(options, selection, PickerStyle::Menu, values);
        EXPECT_TRUE(drain().empty()) << "absent at creation applies nothing";
        struct Step {
            int value;
            std::vector<std::string> sent;
        } steps[] = {
            { 1, { "select 0" } }, // absent before, so present at 0 is a change
            { 2, { "select 1" } }, // the first of the two
            { 2, {} }, { 42, {} }, // absent: nothing, remembered
            { 2, { "select 1" } }, // back at the old index: sent again
        };
        for (const Step& step : steps) {
            selection.set(step.value);
            EXPECT_EQ(drain(), step.sent) << step.value;
        }
    }

    TEST_F(PickerBindings, OnlyADropDownLaysItselfOutWhenItsSelectionMoves)
    {
        for (PickerStyle style : { PickerStyle::Menu, PickerStyle::Segmented, PickerStyle::Inline }) {
            SCOPED_TRACE(int(style));
            auto options = Signal<Options>::create({ { 1, TextSource("One") }, { 2, TextSource("Two") } });
            auto selection = Signal<int>::create(1);
            PickerValues<int> values;
            build<int>(options, selection, style, values);
            selection.set(2);
            EXPECT_EQ(drain(), std::vector<std::string> { "select 1" });
            EXPECT_EQ(last_relayout, style == PickerStyle::Menu);
            options.set({ { 2, TextSource("Deux") }, { 1, TextSource("Un") } });
            EXPECT_EQ(drain(), (std::vector<std::string> { "options Deux Un", "select 0" }));
            EXPECT_TRUE(last_relayout) << "new options always lay the picker out again";
        }
    }

    TEST_F(PickerBindings, FloatOptionsCompareTheIEEEWay)
    {
        constexpr double QNaN = std::numeric_limits<double>::quiet_NaN();
        using Floats = std::vector<PickerOption<double>>;
        auto options = Signal<Floats>::create({ { 0.0, TextSource("zero") }, { QNaN, TextSource("nan") },
            { 1.5, TextSource("one and a half") } });
        auto selection = Signal<double>::create(1.5);
        PickerValues<double> values;
        build<double>(options, selection, PickerStyle::Menu, values);
        selection.set(QNaN);
        EXPECT_TRUE(drain().empty()) << "NaN matches no option, not even a NaN one";
        selection.set(-0.0);
        EXPECT_EQ(drain(), std::vector<std::string> { "select 0" }) << "-0.0 matches 0.0";
    }

    TEST_F(PickerBindings, EnabledNeedsTheConditionAndAtLeastOneOption)
    {
        auto options = Signal<Options>::create({ { 1, TextSource("One") } });
        auto selection = Signal<int>::create(1);
        auto allowed = Signal<bool>::create(true);
        PickerValues<int> values;
        build<int>(options, selection, PickerStyle::Menu, values, ValueSource<bool>::from_signal(allowed));
        allowed.set(false);
        EXPECT_EQ(drain(), std::vector<std::string> { "enabled no" });
        allowed.set(true);
        EXPECT_EQ(drain(), std::vector<std::string> { "enabled yes" });
        options.set({});
        EXPECT_EQ(drain(), std::vector<std::string> { "options" })
            << "emptying the options alone does not run the enabled binding";
        allowed.set(false);
        drain();
        allowed.set(true);
        EXPECT_TRUE(drain().empty()) << "no options: stays disabled";
        EXPECT_EQ(tree->piece_props(picker)->enabled, 0);
    }

}
}
