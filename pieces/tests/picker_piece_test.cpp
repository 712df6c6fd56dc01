#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zub/pieces/picker.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

// The picker piece over the headless tree: the node it starts with, what the user's choice writes
// and what the bindings send afterwards.
namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::reactive::Signal;
    using Lines = std::vector<std::string>;

    std::string describe_picker_change(const PropsValue& props)
    {
        const auto* change = props.get<zub::spec::PickerChange>();
        if (!change)
            return "other";
        switch (change->tag) {
        case zub::spec::PickerChange::Tag::SetOptions: {
            std::string line = "options";
            for (const std::string& label : change->options)
                line += " " + label;
            return line;
        }
        case zub::spec::PickerChange::Tag::Select:
            return "select " + std::to_string(change->index);
        default:
            return std::string("enabled ") + (change->flag ? "yes" : "no");
        }
    }

    class PickerPieces : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* picker = props.get<zub::spec::PickerProps>())
                    created[widget.node_key] = *picker;
            };
            toolkit->on_update = [this](HeadlessWidget&, const PropsValue& props) {
                sent.push_back(describe_picker_change(props));
            };
        }
        void settle() { zub::reactive::drain_effects(); }
        template <class V> NodeId build(Picker<V> picker)
        {
            return build_piece(boxed(std::move(picker)), root());
        }
        template <class V>
        static std::vector<PickerOption<V>> options(std::vector<std::pair<V, const char*>> pairs)
        {
            std::vector<PickerOption<V>> out;
            for (auto& [value, label] : pairs)
                out.push_back(PickerOption<V> { value, TextSource(label) });
            return out;
        }
        // Every write of the selection, equal ones included.
        template <class T> std::shared_ptr<int> count_writes(Signal<T> signal)
        {
            auto count = std::make_shared<int>(-1);
            zub::reactive::Effect::create_plain([signal, count] {
                (void)signal.get();
                ++*count;
            });
            return count;
        }
        Lines take_sent() { return std::exchange(sent, {}); }
        std::map<uint64_t, zub::spec::PickerProps> created;
        Lines sent;
    };

    TEST_F(PickerPieces, TheUsersChoiceWritesTheOptionAtItsIndexAndNothingOutOfRange)
    {
        Signal<int64_t> size = Signal<int64_t>::create(20);
        NodeId picker
            = build(Picker<int64_t>(options<int64_t>({ { 10, "S" }, { 20, "M" }, { 30, "L" } }), size));
        ASSERT_EQ(created.count(picker.key()), 1u);
        EXPECT_EQ(created[picker.key()].options, (Lines { "S", "M", "L" }));
        EXPECT_EQ(created[picker.key()].selected, 1u);
        EXPECT_TRUE(created[picker.key()].enabled);
        EXPECT_EQ(created[picker.key()].style, uint8_t(PickerStyle::Menu));
        settle();
        EXPECT_TRUE(take_sent().empty()) << "the bindings start from the props";
        std::shared_ptr<int> writes = count_writes(size);
        struct Step {
            const char* name;
            int64_t index;
            int64_t value;
            int writes;
            Lines sent;
        };
        const Step steps[] = {
            { "index 2 of 3", 2, 30, 1, { "select 2" } },
            { "index 3 of 3", 3, 30, 1, {} },
            { "a negative index", -1, 30, 1, {} },
            { "the option already chosen: written again, nothing sent", 2, 30, 2, {} },
            { "the first", 0, 10, 3, { "select 0" } },
        };
        for (const Step& step : steps) {
            post(picker, NativeEvent::selected(step.index));
            settle();
            EXPECT_EQ(size.get_untracked(), step.value) << step.name;
            EXPECT_EQ(*writes, step.writes) << step.name;
            EXPECT_EQ(take_sent(), step.sent) << step.name;
        }
        EXPECT_EQ(tree->node(picker)->piece.text, "S") << "the node's text is the chosen label";
    }

    TEST_F(PickerPieces, WithoutOptionsThePickerIsDisabledAtIndexZeroAndIgnoresChoices)
    {
        Signal<int64_t> value = Signal<int64_t>::create(5);
        NodeId picker
            = build(Picker<int64_t>(std::vector<PickerOption<int64_t>> {}, value).style(PickerStyle::Inline));
        EXPECT_FALSE(created[picker.key()].enabled);
        EXPECT_EQ(created[picker.key()].selected, 0u);
        EXPECT_EQ(created[picker.key()].style, uint8_t(PickerStyle::Inline));
        EXPECT_EQ(tree->node(picker)->piece.text, "");
        post(picker, NativeEvent::selected(0));
        settle();
        EXPECT_EQ(value.get_untracked(), 5);
        EXPECT_TRUE(take_sent().empty());
    }

    TEST_F(PickerPieces, DuplicatesResolveToTheFirstAndANaNSelectionMatchesNothing)
    {
        Signal<int64_t> value = Signal<int64_t>::create(7);
        NodeId picker
            = build(Picker<int64_t>(options<int64_t>({ { 1, "one" }, { 7, "seven" }, { 7, "again" } }), value)
                        .style(PickerStyle::Segmented));
        EXPECT_EQ(created[picker.key()].selected, 1u);
        post(picker, NativeEvent::selected(2));
        settle();
        EXPECT_EQ(value.get_untracked(), 7);
        EXPECT_EQ(take_sent(), (Lines {})) << "the later duplicate is the first one's index, already shown";
        post(picker, NativeEvent::selected(0));
        settle();
        post(picker, NativeEvent::selected(2));
        settle();
        EXPECT_EQ(take_sent(), (Lines { "select 0", "select 1" }))
            << "choosing the duplicate shows the first";

        const double nan = std::numeric_limits<double>::quiet_NaN();
        Signal<double> rate = Signal<double>::create(nan);
        NodeId floats = build(Picker<double>(options<double>({ { 0.5, "half" }, { nan, "none" } }), rate));
        EXPECT_EQ(created[floats.key()].selected, 0u) << "NaN matches no option";
        rate.set(nan);
        settle();
        EXPECT_TRUE(take_sent().empty());
        rate.set(0.5);
        settle();
        EXPECT_EQ(take_sent(), (Lines { "select 0" })) << "the index was unset, so it is sent";
    }

    TEST_F(PickerPieces, NewLabelsAreFollowedByTheSelectionsIndexAndTheEnabledSourceIsBound)
    {
        Signal<std::vector<std::string>> names = Signal<std::vector<std::string>>::create(Lines { "a", "b" });
        Signal<std::string> chosen = Signal<std::string>::create("b");
        Signal<bool> allowed = Signal<bool>::create(true);
        PickerOptions<std::string> from_names = PickerOptions<std::string>::dynamic([names] {
            std::vector<PickerOption<std::string>> out;
            for (const std::string& name : names.get())
                out.push_back(PickerOption<std::string> { name, TextSource(name + "!") });
            return out;
        });
        build(Picker<std::string>(from_names, chosen).enabled(BoolSource::from_signal(allowed)));
        settle();
        EXPECT_TRUE(take_sent().empty());
        names.set(Lines { "c", "b", "a" });
        settle();
        EXPECT_EQ(take_sent(), (Lines { "options c! b! a!", "select 1" }));
        names.set(Lines { "x" });
        settle();
        EXPECT_EQ(take_sent(), (Lines { "options x!" })) << "the selection is no longer offered";
        allowed.set(false);
        settle();
        EXPECT_EQ(take_sent(), (Lines { "enabled no" }));
    }

}
}
