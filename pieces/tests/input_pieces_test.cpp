#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <zub/pieces/inputs.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/trigger.hpp>
#include <zub/spec/native_controls.hpp>
#include <zub/testing/panics.hpp>

#include <zub/testing/piece_fixture.hpp>

// The text field, text area, toggle, slider and search field pieces over the headless tree: what
// each sends to its node, and what the user's events write into the bound values.
namespace zub::pieces::testing {
namespace {

    using zub::core::EventKind;
    using zub::core::NativeEvent;
    using zub::reactive::Signal;
    using Lines = std::vector<std::string>;

    class InputPieces : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* field = props.get<zub::spec::TextFieldProps>())
                    created[widget.node_key] = *field;
                else if (const auto* toggle = props.get<zub::spec::ToggleProps>())
                    created[widget.node_key] = *toggle;
                else if (const auto* slider = props.get<zub::spec::SliderProps>())
                    created[widget.node_key] = *slider;
                else if (const auto* area = props.get<zub::spec::TextAreaProps>())
                    created[widget.node_key] = *area;
                else if (const auto* search = props.get<zub::spec::SearchProps>())
                    created[widget.node_key] = *search;
            };
        }
        void settle() { zub::reactive::drain_effects(); }
        template <class P> NodeId build(P piece) { return build_piece(boxed(std::move(piece)), root()); }
        // Records the value of `signal` on every write (equal writes included), after each drain.
        template <class T> std::shared_ptr<std::vector<T>> writes_of(Signal<T> signal)
        {
            auto seen = std::make_shared<std::vector<T>>();
            bool first = true;
            zub::reactive::Effect::create_plain([signal, seen, first]() mutable {
                T value = signal.get();
                if (!std::exchange(first, false))
                    seen->push_back(value);
            });
            return seen;
        }
        template <class P> const P* created_as(NodeId node)
        {
            auto found = created.find(node.key());
            return found == created.end() ? nullptr : std::get_if<P>(&found->second);
        }
        void type(NodeId node, const std::string& text) { post(node, NativeEvent::text_changed(text)); }
        std::map<uint64_t,
            std::variant<zub::spec::TextFieldProps, zub::spec::ToggleProps, zub::spec::SliderProps,
                zub::spec::TextAreaProps, zub::spec::SearchProps>>
            created;
    };

    TEST(InputText, CutToCharactersCountsCodePoints)
    {
        struct Case {
            const char* text;
            uint32_t limit;
            std::optional<std::string> cut;
        };
        const Case cases[] = {
            { "abcd", 3, "abc" },
            { "abc", 3, std::nullopt },
            { "ab", 3, std::nullopt },
            { "a\xC3\xA9x", 2, "a\xC3\xA9" }, // the second character takes two bytes
            { "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80" },
            { "x", 0, "" },
            { "", 0, std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(cut_to_characters(c.text, c.limit), c.cut) << c.text << " / " << c.limit;
    }

    TEST(InputText, DecimalTextsParseAsNumbersOrNothing)
    {
        const double inf = std::numeric_limits<double>::infinity();
        struct Case {
            const char* text;
            std::optional<double> number;
        };
        const Case cases[] = {
            { "12", 12.0 },
            { "  -3.5 ", -3.5 },
            { "+4", 4.0 },
            { "1e2", 100.0 },
            { "2.", 2.0 },
            { "Infinity", inf },
            { "-INF", -inf },
            { "abc", std::nullopt },
            { "", std::nullopt },
            { "   ", std::nullopt },
            { "12abc", std::nullopt },
            { "+-1", std::nullopt },
            { "nan(1)", std::nullopt },
            { "0x10", std::nullopt },
            { "1e999", std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(parse_decimal(c.text), c.number) << c.text;
        std::optional<double> nan = parse_decimal("NaN");
        ASSERT_TRUE(nan);
        EXPECT_TRUE(std::isnan(*nan));
    }

    TEST_F(InputPieces, ATextFieldStartsFromItsBindingAndSendsNoTraitsAtTheirZeroValues)
    {
        Signal<std::string> text = Signal<std::string>::create("draft");
        NodeId plain = build(text_field(text).placeholder(TextSource("Name")));
        ASSERT_TRUE(created_as<zub::spec::TextFieldProps>(plain));
        EXPECT_EQ(created_as<zub::spec::TextFieldProps>(plain)->text, "draft");
        EXPECT_EQ(created_as<zub::spec::TextFieldProps>(plain)->placeholder, "Name");
        EXPECT_TRUE(tree->node(plain)->traits.expand_width);
        EXPECT_FALSE(toolkit->last_entry_options) << "secure, read-only, hint, type and length all zero";
        settle();
        EXPECT_TRUE(take_updates().empty()) << "the bindings start from what the node was created with";

        build(text_field(text).platform_hint(3));
        EXPECT_TRUE(toolkit->last_entry_options) << "a platform hint alone sends the record";
        toolkit->last_entry_options.reset();
        build(text_field(text).max_length(0).content_type(TextContentType::Email));
        ASSERT_TRUE(toolkit->last_entry_options);
        EXPECT_TRUE(toolkit->last_entry_options->has_max_length);
        EXPECT_EQ(toolkit->last_entry_options->max_length, 0u);
        EXPECT_EQ(toolkit->last_entry_options->content_kind, 2);
    }

    TEST_F(InputPieces, TypingIsCutToTheMaximumLengthInCharacters)
    {
        struct Case {
            const char* name;
            uint32_t limit;
            std::string typed;
            std::string stored;
            Lines sent;
        };
        const Case cases[] = {
            { "four characters into three", 3, "abcd", "abc", { "field text abc", "field text abc (echo)" } },
            { "three characters fit", 3, "abc", "abc", { "field text abc (echo)" } },
            { "a two-byte second character", 2, "a\xC3\xA9z", "a\xC3\xA9",
                { "field text a\xC3\xA9", "field text a\xC3\xA9 (echo)" } },
            { "nothing fits", 0, "x", "", { "field text " } },
        };
        for (const Case& c : cases) {
            Signal<std::string> text = Signal<std::string>::create("");
            NodeId field = build(text_field(text).max_length(c.limit));
            take_updates();
            type(field, c.typed);
            settle();
            EXPECT_EQ(text.get_untracked(), c.stored) << c.name;
            // "nothing fits": the signal keeps "" and its binding sees no change, so only the cut
            // text goes to the entry.
            EXPECT_EQ(take_updates(), c.sent) << c.name;
        }
    }

    TEST_F(InputPieces, TypingIsNotSentBackButAChangeFromElsewhereIs)
    {
        Signal<std::string> text = Signal<std::string>::create("");
        NodeId field = build(text_field(text));
        type(field, "he");
        settle();
        type(field, "hey");
        settle();
        EXPECT_EQ(take_updates(), (Lines { "field text he (echo)", "field text hey (echo)" }))
            << "an echo the entry ignores";
        text.set("button");
        settle();
        EXPECT_EQ(take_updates(), (Lines { "field text button" }));
        EXPECT_EQ(tree->node(field)->piece.text, "button");
    }

    TEST_F(InputPieces, EnterCommitsTheEditOnceAndAFocusLossAfterItWritesNothing)
    {
        Signal<std::string> text = Signal<std::string>::create("");
        int submits = 0;
        NodeId field = build(text_field(text).on_submit([&] { ++submits; }));
        std::shared_ptr<std::vector<std::string>> writes = writes_of(text);
        type(field, "a");
        settle();
        type(field, "ab");
        settle();
        post(field, NativeEvent::submitted());
        settle();
        EXPECT_EQ(*writes, (Lines { "a", "ab", "ab" })) << "two keystrokes, then the commit";
        EXPECT_EQ(submits, 1);
        post(field, NativeEvent::focus(false));
        settle();
        post(field, NativeEvent::focus(true));
        settle();
        EXPECT_EQ(writes->size(), 3u) << "the edit was committed already";
        type(field, "abc");
        post(field, NativeEvent::focus(false));
        settle();
        EXPECT_EQ(*writes, (Lines { "a", "ab", "ab", "abc", "abc" })) << "a focus loss commits";
        EXPECT_EQ(submits, 1) << "a focus loss is no submit";
    }

    // A binding that writes nothing but its calls, to see commits and abandons.
    struct LoggedText {
        Signal<std::string> shown;
        std::shared_ptr<Lines> calls;
        static constexpr bool commits_on_dispose = true;
        std::string read() const { return shown.get(); }
        std::string read_untracked() const { return shown.get_untracked(); }
        void live_write(const std::string& text) const { calls->push_back("write " + text); }
        void commit(const std::string& text) const { calls->push_back("commit " + text); }
        void abandon() const { calls->push_back("abandon"); }
    };

    TEST_F(InputPieces, AnOutsideChangeAbandonsTheEditAndDisposalCommitsAnOpenOne)
    {
        auto calls = std::make_shared<Lines>();
        Signal<std::string> shown = Signal<std::string>::create_in("", zub::reactive::root_scope());
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        NodeId field = zub::reactive::with_scope(page, [&] {
            return build(TextField<LoggedText>(LoggedText { shown, calls }));
        });
        type(field, "ty");
        settle();
        shown.set("undo");
        settle();
        EXPECT_EQ(*calls, (Lines { "write ty", "abandon" }));
        post(field, NativeEvent::focus(false));
        settle();
        EXPECT_EQ(calls->size(), 2u) << "nothing left to commit";
        type(field, "open");
        settle();
        zub::reactive::Scope::dispose(page);
        EXPECT_EQ(*calls, (Lines { "write ty", "abandon", "write open", "commit open" }));
    }

    TEST_F(InputPieces, ANumberFieldParsesClampsAndRefusesWhatIsNoFiniteNumber)
    {
        Signal<double> number = Signal<double>::create(4.0);
        NodeId field = build(number_field(NumberText { number, 0.0, 10.0 }));
        EXPECT_EQ(created_as<zub::spec::TextFieldProps>(field)->text, "4");
        struct Step {
            const char* typed;
            double stored;
        };
        const Step steps[] = { { "12", 10.0 }, { "abc", 10.0 }, { "inf", 10.0 }, { "nan", 10.0 },
            { " 2.5 ", 2.5 }, { "-3", 0.0 } };
        for (const Step& step : steps) {
            type(field, step.typed);
            settle();
            EXPECT_EQ(number.get_untracked(), step.stored) << step.typed;
        }
        take_updates();
        number.set(7.0);
        settle();
        EXPECT_EQ(take_updates(), (Lines { "field text 7" }));

        Signal<double> inverted = Signal<double>::create(1.0);
        EXPECT_EQ(zub::testing::panic_text([&] {
            build(number_field(NumberText { inverted, 5.0, 1.0 }));
        }),
            "min > max, or either was NaN. min = 5, max = 1");
    }

    TEST_F(InputPieces, SelectionRequestsAreClampedAndPostedAfterTheTurn)
    {
        Jobs::install();
        Jobs::main().clear();
        std::vector<std::pair<uint64_t, uint64_t>> selected;
        toolkit->on_update = [&](HeadlessWidget&, const PropsValue& props) {
            if (const auto* update = props.get<zub::spec::TextFieldUpdate>())
                if (update->tag == zub::spec::TextFieldUpdate::Tag::Selection)
                    selected.emplace_back(update->start, update->end);
        };
        struct Case {
            std::pair<uint64_t, uint64_t> asked, shown;
        };
        // Five characters in six bytes.
        const Case cases[] = { { { 2, 10 }, { 2, 5 } }, { { 4, 1 }, { 1, 4 } }, { { 5, 2 }, { 2, 5 } } };
        Signal<std::string> text = Signal<std::string>::create("h\xC3\xA9llo");
        zub::reactive::Trigger trigger = zub::reactive::Trigger::create();
        auto asked = std::make_shared<std::pair<uint64_t, uint64_t>>();
        build(text_field(text).selection(SelectionRequest { trigger,
            std::make_shared<const std::function<std::pair<uint64_t, uint64_t>()>>(
                [asked] { return *asked; }) }));
        settle();
        EXPECT_TRUE(Jobs::main().empty()) << "the build posts nothing";
        for (const Case& c : cases) {
            *asked = c.asked;
            trigger.notify();
            trigger.notify();
            settle();
            EXPECT_EQ(Jobs::main().size(), 1u) << "two notifications, one request";
            EXPECT_TRUE(selected.empty()) << "nothing selected before the posted job runs";
            Jobs::run(Jobs::main());
            ASSERT_EQ(selected.size(), 1u);
            EXPECT_EQ(selected[0], c.shown);
            selected.clear();
        }
    }

    TEST_F(InputPieces, ASelectionRequestOfAScopeDisposedBeforeTheTurnEndsPostsNothing)
    {
        Jobs::install();
        Jobs::main().clear();
        Signal<std::string> text = Signal<std::string>::create_in("abc", zub::reactive::root_scope());
        zub::reactive::Trigger trigger = zub::reactive::Trigger::create();
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        zub::reactive::with_scope(page, [&] {
            build(text_field(text).selection(SelectionRequest { trigger,
                std::make_shared<const std::function<std::pair<uint64_t, uint64_t>()>>(
                    [] { return std::pair<uint64_t, uint64_t>(0, 2); }) }));
        });
        // Runs after the field's request in the same pass, before the pass's turn-end callbacks.
        zub::reactive::Effect::create_plain([trigger, page, first = true]() mutable {
            trigger.track();
            if (!std::exchange(first, false))
                zub::reactive::Scope::dispose(page);
        });
        trigger.notify();
        settle();
        EXPECT_FALSE(zub::reactive::Scope::is_alive(page));
        EXPECT_TRUE(Jobs::main().empty());
    }

    TEST_F(InputPieces, ATogglesFlipIsWrittenOnlyWhenItChangesTheValue)
    {
        Signal<bool> on = Signal<bool>::create(false);
        Signal<bool> allowed = Signal<bool>::create(false);
        NodeId toggle = build(Toggle(on).enabled(BoolSource::from_signal(allowed)));
        ASSERT_TRUE(created_as<zub::spec::ToggleProps>(toggle));
        EXPECT_FALSE(created_as<zub::spec::ToggleProps>(toggle)->enabled);
        EXPECT_EQ(take_updates(), (Lines { "toggle enabled no" }))
            << "an enabled closure sends once at the build";
        std::shared_ptr<std::vector<bool>> writes = writes_of(on);
        post(toggle, NativeEvent::toggled(true));
        settle();
        post(toggle, NativeEvent::toggled(true));
        settle();
        EXPECT_EQ(*writes, (std::vector<bool> { true })) << "repeating the state writes nothing";
        EXPECT_EQ(take_updates(), (Lines { "toggle on yes" }))
            << "the new value goes to the switch once (which shows it already and leaves it)";
        on.set(false);
        settle();
        EXPECT_EQ(take_updates(), (Lines { "toggle on no" }));
    }

    TEST_F(InputPieces, SliderPositionsSnapHalvesAwayFromZeroAndClamp)
    {
        struct Case {
            double reported;
            std::optional<double> step;
            double min, max, stored;
        };
        const Case cases[] = {
            { 3.26, 0.5, 0, 10, 3.5 },
            { 3.24, 0.5, 0, 10, 3.0 },
            { 3.25, 0.5, 0, 10, 3.5 },
            { -1, 0.5, 0, 10, 0 },
            { 12, 0.5, 0, 10, 10 },
            { 3.9, 2.5, 0, 10, 5.0 },
            { 11, 2.5, 0, 10, 10 },
            { 1.4, 1.0, 0.5, 10, 1.5 }, // steps count from the minimum
            { 12, std::nullopt, 0, 10, 12 },
            { 3.9, std::nullopt, 0, 10, 3.9 },
            { 3.9, 0.0, 0, 10, 3.9 },
            { 3.9, -1.0, 0, 10, 3.9 },
        };
        for (const Case& c : cases)
            EXPECT_EQ(slider_position(c.reported, c.step, c.min, c.max), c.stored)
                << c.reported << " step " << c.step.value_or(0);
        EXPECT_EQ(zub::testing::panic_text([] { slider_position(1, 0.5, 10, 0); }),
            "min > max, or either was NaN. min = 10, max = 0");
    }

    TEST_F(InputPieces, ASliderWritesEveryReportedPositionAndFollowsItsSignal)
    {
        Signal<double> level = Signal<double>::create(2.0);
        NodeId slider = build(Slider(level, 0, 10).step(0.5));
        const auto* props = created_as<zub::spec::SliderProps>(slider);
        ASSERT_TRUE(props);
        EXPECT_EQ(props->step, 0.5);
        EXPECT_EQ(props->value, 2.0);
        EXPECT_TRUE(tree->node(slider)->traits.expand_width);
        std::shared_ptr<std::vector<double>> writes = writes_of(level);
        post(slider, NativeEvent::value_changed(3.26));
        settle();
        post(slider, NativeEvent { EventKind::ValueCommitted, zub::core::payload::Real { 3.26 } });
        settle();
        EXPECT_EQ(*writes, (std::vector<double> { 3.5, 3.5 })) << "both events, no equality check";
        EXPECT_EQ(take_updates(), (Lines { "slider value 3.5" }));
        level.set(6.0);
        settle();
        EXPECT_EQ(take_updates(), (Lines { "slider value 6" }));

        NodeId unstepped = build(Slider(level, 0, 10).step(0));
        EXPECT_FALSE(created_as<zub::spec::SliderProps>(unstepped)->step) << "a step of 0 does not apply";
    }

    TEST_F(InputPieces, ATextAreaWritesEachChangeAndSendsOnlyOutsideChanges)
    {
        Signal<std::string> text = Signal<std::string>::create("");
        Signal<bool> editable = Signal<bool>::create(true);
        int submits = 0;
        NodeId area = build(TextArea(text)
                                .editable(BoolSource::from_signal(editable))
                                .spell_check(BoolSource::dynamic([] { return true; }))
                                .on_submit([&] { ++submits; })
                                .lines(3, 2));
        const auto* props = created_as<zub::spec::TextAreaProps>(area);
        ASSERT_TRUE(props);
        EXPECT_EQ(props->min_lines, 3u);
        EXPECT_EQ(props->max_lines, 3u) << "a maximum below the minimum is the minimum";
        EXPECT_TRUE(props->submit_on_enter);
        EXPECT_EQ(take_updates(), (Lines { "area editable yes", "area spell check yes" }));
        type(area, "line");
        settle();
        EXPECT_EQ(text.get_untracked(), "line");
        EXPECT_EQ(tree->node(area)->piece.text, "line");
        EXPECT_TRUE(take_updates().empty()) << "typing is not sent back";
        text.set("line");
        settle();
        EXPECT_TRUE(take_updates().empty()) << "the text shown already";
        text.set("other");
        settle();
        EXPECT_EQ(take_updates(), (Lines { "area text other" }));
        post(area, NativeEvent::submitted());
        settle();
        EXPECT_EQ(submits, 1);
        EXPECT_EQ(text.get_untracked(), "other");
        editable.set(false);
        settle();
        EXPECT_EQ(take_updates(), (Lines { "area editable no" }));

        NodeId unlimited = build(TextArea(text).lines(2, 0));
        EXPECT_EQ(created_as<zub::spec::TextAreaProps>(unlimited)->max_lines, 0u);
        EXPECT_FALSE(created_as<zub::spec::TextAreaProps>(unlimited)->submit_on_enter);
    }

    TEST_F(InputPieces, ASearchFieldWritesOncePerEditWithoutAnEcho)
    {
        Signal<std::string> query = Signal<std::string>::create("");
        NodeId field = build(SearchField(query));
        const auto* props = created_as<zub::spec::SearchProps>(field);
        ASSERT_TRUE(props);
        EXPECT_EQ(props->placeholder, "");
        EXPECT_EQ(tree->node(field)->kind, zub::spec::SEARCH_FIELD_KIND);
        std::shared_ptr<Lines> writes = writes_of(query);
        type(field, "a");
        settle();
        type(field, "ab");
        settle();
        EXPECT_EQ(*writes, (Lines { "a", "ab" }));
        EXPECT_TRUE(take_updates().empty()) << "what was typed is not pushed back";
        query.set("ab");
        settle();
        EXPECT_TRUE(take_updates().empty()) << "the field shows it";
        query.set("a");
        settle();
        query.set("a");
        settle();
        EXPECT_EQ(take_updates(), (Lines { "text a" })) << "pushed once";
    }

}
}
