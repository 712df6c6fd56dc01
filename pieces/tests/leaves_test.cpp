#include <zub/core/native_support.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/styled_text_builder.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/testing/support.hpp>

#include "piece_fixture.hpp"

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;
    using zub::spec::Color;
    using zub::spec::ColorRole;
    using zub::spec::TextRun;

    TextRun run(uint64_t start, uint64_t end, std::optional<Color> colour = std::nullopt)
    {
        TextRun r;
        r.start = start;
        r.end = end;
        r.attributes.foreground = colour;
        return r;
    }

    std::string ranges(const std::vector<TextRun>& runs)
    {
        std::string out;
        for (const TextRun& r : runs)
            out += (out.empty() ? "" : " ") + std::to_string(r.start) + ".." + std::to_string(r.end);
        return out;
    }

    class Leaves : public PieceTest {
    protected:
        template <class P> NodeId build(P&& piece)
        {
            return build_piece(boxed(std::forward<P>(piece)), root());
        }
    };

    TEST_F(Leaves, StyledTextFillsGapsWithTheBaseAttributes)
    {
        const Color base = Color::role(ColorRole::Destructive);
        const Color own = Color::role(ColorRole::Success);
        struct Case {
            const char* name;
            std::string text;
            std::vector<TextRun> runs;
            std::optional<Color> base;
            std::string expected;
        };
        const Case cases[] = {
            { "gaps and tail filled", "abcdefghijklmno", { run(0, 5, own), run(10, 12) }, base,
                "0..5 5..10 10..12 12..15" },
            { "no base colour keeps the runs", "abcdefghijklmno", { run(0, 5), run(10, 12) }, std::nullopt,
                "0..5 10..12" },
            { "no runs: one run over everything", "hello", {}, base, "0..5" },
            { "empty text has no runs", "", {}, base, "" },
            { "overlapping runs dropped, then filled", "abcdef", { run(0, 4), run(2, 6) }, base, "0..6" },
        };
        for (const Case& c : cases) {
            LabelStyle style;
            style.base.foreground = c.base;
            zub::spec::StyledText shown = styled_label_text(style, c.text, c.runs);
            EXPECT_EQ(shown.text, c.text) << c.name;
            EXPECT_EQ(ranges(shown.runs), c.expected) << c.name;
            if (c.base && !shown.runs.empty()) {
                EXPECT_EQ(shown.runs.back().attributes.foreground, c.base) << c.name;
            }
            EXPECT_EQ(style.last_display, c.text) << c.name;
        }
        LabelStyle style;
        style.base.foreground = base;
        zub::spec::StyledText shown
            = styled_label_text(style, "abcdefghijklmno", { run(0, 5, own), run(10, 12) });
        EXPECT_EQ(shown.runs[0].attributes.foreground, own) << "a run keeps its own colour";
        EXPECT_EQ(shown.runs[2].attributes.foreground, base) << "a run without one takes the base colour";
    }

    TEST(StyledTextBuilding, EachStepAddsOneRunOverItsOwnBytes)
    {
        zub::spec::TextAttributes defaults;
        defaults.foreground = Color::role(ColorRole::Accent);
        auto [text, runs] = StyledTextBuilder(defaults)
                                .text("Plain ")
                                .bold("bold ")
                                .italic("it ")
                                .code("x()")
                                .strike("no")
                                .link("here", "#help")
                                .scaled("big", 1.5)
                                .finish();
        EXPECT_EQ(text, "Plain bold it x()noherebig");
        EXPECT_EQ(ranges(runs), "6..11 11..14 14..17 17..19 19..23 23..26");
        ASSERT_EQ(runs.size(), 6u);
        EXPECT_EQ(runs[0].attributes.weight, zub::spec::FontWeight::Bold);
        EXPECT_TRUE(runs[1].attributes.italic);
        EXPECT_TRUE(runs[2].attributes.monospace);
        EXPECT_TRUE(runs[3].attributes.strikethrough.has_value());
        EXPECT_FALSE(runs[3].attributes.strikethrough->color.has_value());
        EXPECT_EQ(runs[4].attributes.link, "#help");
        EXPECT_EQ(runs[5].attributes.scale, 1.5);
        for (const TextRun& r : runs)
            EXPECT_EQ(r.attributes.foreground, defaults.foreground) << r.start << "..." << r.end;
        EXPECT_FALSE(runs[0].attributes.italic) << "one change per run";
    }

    TEST_F(Leaves, InvalidRunsAreDroppedWithTheirReason)
    {
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        struct Case {
            const char* name;
            std::string text;
            std::vector<TextRun> runs;
            const char* reason;
        };
        const Case cases[] = {
            { "overlap", "abcdef", { run(0, 4), run(2, 6) },
                "run 1 starts at 2 but the previous run ends at 4 \xe2\x80\x94 runs must be ascending and "
                "non-overlapping" },
            { "past the end", "abc", { run(0, 9) }, "run 0 ends at 9 but the text is 3 bytes" },
            { "inside a character", "\xc3\xa9", { run(1, 2) },
                "run 0 range 1..2 splits a multi-byte character" },
        };
        for (const Case& c : cases) {
            zub::testing::StderrCapture captured;
            LabelStyle style;
            zub::spec::StyledText shown = styled_label_text(style, c.text, c.runs);
            captured.restore();
            EXPECT_TRUE(shown.runs.empty()) << c.name;
            std::string line = std::string("label runs ignored: ") + c.reason + "; the text renders unstyled";
            EXPECT_EQ(captured.count(line), 1u) << c.name << ": " << captured.text();
        }
    }

    TEST_F(Leaves, ADynamicLabelSendsOnlyRealChanges)
    {
        Signal<std::string> text = Signal<std::string>::create("a");
        NodeId plain = build(label(TextSource::from_signal(text)));
        NodeId styled = build(label(TextSource::from_signal(text)).color(Color::role(ColorRole::Accent)));
        take_updates();
        struct Step {
            const char* name;
            std::string value;
            std::vector<std::string> sent;
        };
        const Step steps[] = {
            { "same text again", "a", {} },
            { "new text: plain, then styled", "b", { "label text b", "label styled" } },
            { "unchanged again", "b", {} },
        };
        for (const Step& step : steps) {
            text.set(step.value);
            zub::reactive::drain_effects();
            EXPECT_EQ(take_updates(), step.sent) << step.name;
        }
        EXPECT_EQ(tree->piece_props(plain)->text, "b");
        EXPECT_EQ(tree->piece_props(styled)->text, "b");
    }

    TEST_F(Leaves, ProgressValuesAreClampedIntoTheUnitRange)
    {
        struct Case {
            const char* name;
            double value;
            double shown;
        };
        const Case cases[] = {
            { "above one", 1.7, 1.0 },
            { "below zero", -0.2, 0.0 },
            { "inside", 0.25, 0.25 },
        };
        for (const Case& c : cases) {
            NodeId node = build(Progress::determinate(c.value));
            EXPECT_EQ(tree->piece_props(node)->number, c.shown) << c.name;
            EXPECT_EQ(tree->piece_props(node)->flag, 0) << c.name;
        }
        NodeId spinner = build(Progress::indeterminate());
        EXPECT_EQ(tree->piece_props(spinner)->flag, 1);
        EXPECT_EQ(unit_value(ValueSource<double>(7.0)), 1.0);
        EXPECT_EQ(unit_value(ValueSource<double>(std::numeric_limits<double>::quiet_NaN())), 0.0);
    }

    TEST_F(Leaves, AButtonWithASymbolSendsTitleAndSymbolTogether)
    {
        Signal<std::string> title = Signal<std::string>::create("Save");
        NodeId plain = build(button(TextSource::from_signal(title)));
        NodeId with_symbol = build(
            button(TextSource::from_signal(title)).symbol(zub::spec::ButtonIcon(std::string("document-save"))));
        take_updates();
        title.set("Save all");
        zub::reactive::drain_effects();
        std::vector<std::string> sent = take_updates();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], "title Save all");
        EXPECT_EQ(sent[1], "title with symbol Save all document-save");
        EXPECT_EQ(tree->piece_props(plain)->text, "Save all");
        EXPECT_EQ(tree->piece_props(with_symbol)->text, "Save all");
    }

    TEST_F(Leaves, AClickRunsTheActionOnlyWhileEnabledAndAlive)
    {
        ScopeKey page = Scope::new_child();
        Signal<bool> allowed = Signal<bool>::create(true);
        int clicks = 0;
        NodeId node = build_in_scope(page,
            boxed(button("Go")
                      .enabled(ValueSource<bool>::dynamic([allowed] { return allowed.get_untracked(); }))
                      .action([&] { ++clicks; })),
            root());
        post(node, NativeEvent::tap());
        EXPECT_EQ(clicks, 1);
        // The closure answers false now, although the native button was never told so.
        allowed.set(false);
        post(node, NativeEvent::tap());
        EXPECT_EQ(clicks, 1);
        allowed.set(true);
        post(node, NativeEvent::tap_at(1, 1));
        EXPECT_EQ(clicks, 1) << "only the click event runs the action";
        Scope::dispose(page);
        post(node, NativeEvent::tap());
        EXPECT_EQ(clicks, 1);
    }

    TEST_F(Leaves, SelectionsOfASelectableLabelRespectCharacters)
    {
        std::vector<TextSelection> seen;
        NodeId node = build(label("a\xc3\xa9").on_select([&](const TextSelection& s) { seen.push_back(s); }));
        struct Case {
            const char* name;
            uint64_t start, end;
            TextSelection expected;
        };
        const Case cases[] = {
            { "the letter", 0, 1, { "a", 0, 1 } },
            { "ends inside the character", 0, 2, {} },
            { "both past the end", 5, 9, {} },
        };
        for (const Case& c : cases) {
            seen.clear();
            post(node,
                NativeEvent {
                    zub::core::EventKind::TextSelection, zub::core::payload::Range { c.start, c.end } });
            ASSERT_EQ(seen.size(), 1u) << c.name;
            EXPECT_EQ(seen[0], c.expected) << c.name;
        }
    }

    TEST_F(Leaves, ALinkLabelWithoutNativeLinksBecomesATapTarget)
    {
        std::vector<std::string> followed;
        NodeId node = build(
            label("Read more").link("#about").on_link([&](const std::string& t) { followed.push_back(t); }));
        const HeadlessWidget& widget = zub::core::HeadlessToolkit::widget(tree->node(node)->native_view);
        EXPECT_EQ(widget.gestures, std::vector<zub::core::GestureKind> { zub::core::GestureKind::Tap });
        post(node, NativeEvent::tap_at(2, 2));
        EXPECT_EQ(followed, std::vector<std::string> { "#about" });

        toolkit->support.push_back(
            { uint8_t(zub::core::Cap::TextLinks), uint8_t(zub::core::Support::Native) });
        NodeId native = build(
            label("Read more").link("#about").on_link([&](const std::string& t) { followed.push_back(t); }));
        const HeadlessWidget& native_widget
            = zub::core::HeadlessToolkit::widget(tree->node(native)->native_view);
        EXPECT_TRUE(native_widget.gestures.empty());
        post(native,
            NativeEvent { zub::core::EventKind::LinkActivated, zub::core::payload::Text { "#other" } });
        EXPECT_EQ(followed, (std::vector<std::string> { "#about", "#other" }));
    }

    TEST_F(Leaves, DividersAndSpacersTakeTheirAxis)
    {
        NodeId across = build(divider());
        NodeId along = build(divider(true));
        NodeId gap = build(spacer());
        EXPECT_EQ(tree->node(across)->kind, "zub.divider");
        EXPECT_TRUE(tree->node(across)->traits.expand_width);
        EXPECT_FALSE(tree->node(across)->traits.expand_height);
        EXPECT_TRUE(tree->node(along)->traits.expand_height);
        EXPECT_TRUE(tree->node(gap)->traits.is_spacer);
        EXPECT_FALSE(bool(tree->node(gap)->native_view));
    }

}
}
