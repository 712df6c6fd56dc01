#include <zub/core/environment/appearance.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/styled_text_builder.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/testing/support.hpp>

#include <zub/testing/piece_fixture.hpp>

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
        r.attributes.edit().foreground = colour;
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
                EXPECT_EQ(shown.runs.back().attributes->foreground, c.base) << c.name;
            }
            EXPECT_EQ(style.last_display, c.text) << c.name;
        }
        LabelStyle style;
        style.base.foreground = base;
        zub::spec::StyledText shown
            = styled_label_text(style, "abcdefghijklmno", { run(0, 5, own), run(10, 12) });
        EXPECT_EQ(shown.runs[0].attributes->foreground, own) << "a run keeps its own colour";
        EXPECT_EQ(shown.runs[2].attributes->foreground, base) << "a run without one takes the base colour";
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
        EXPECT_EQ(runs[0].attributes->weight, zub::spec::FontWeight::Bold);
        EXPECT_TRUE(runs[1].attributes->italic);
        EXPECT_TRUE(runs[2].attributes->monospace);
        EXPECT_TRUE(runs[3].attributes->strikethrough.has_value());
        EXPECT_FALSE(runs[3].attributes->strikethrough->color.has_value());
        EXPECT_EQ(runs[4].attributes->link, "#help");
        EXPECT_EQ(runs[5].attributes->scale, 1.5);
        for (const TextRun& r : runs)
            EXPECT_EQ(r.attributes->foreground, defaults.foreground) << r.start << "..." << r.end;
        EXPECT_FALSE(runs[0].attributes->italic) << "one change per run";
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
        NodeId with_symbol = build(button(TextSource::from_signal(title))
                                       .symbol(zub::spec::ButtonIcon(std::string("document-save"))));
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

        toolkit->support.push_back({ zub::core::Cap::TextLinks, zub::core::Support::Native });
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

    TEST_F(Leaves, TextModifiersMergeIntoTheLabel)
    {
        using zub::spec::FontWeight;
        using zub::spec::LabelProps;
        std::vector<LabelProps> created;
        toolkit->on_create_props = [&](HeadlessWidget& widget, const PropsValue& props) {
            if (const auto* label = props.get<LabelProps>(); label && widget.kind == "zub.label")
                created.push_back(*label);
        };
        const Color red = Color::rgba(1, 0, 0, 1);
        struct Case {
            const char* name;
            std::function<Label()> make;
            std::function<void(LabelProps&)> expect;
        };
        const Case cases[] = {
            { "present values replace the label's",
                [&] {
                    TextModifiers m;
                    m.color = red;
                    m.tracking = 0.3;
                    m.line_height = 1.5;
                    m.scale = 1.25;
                    return label("x").tracking(0.1).line_height(1.2).scale(2.0).text_style(m);
                },
                [&](LabelProps& p) {
                    p.color = red;
                    p.font.foreground = red;
                    p.letter_spacing = 0.3;
                    p.line_height = 1.5;
                    p.font.scale = 1.25;
                } },
            { "absent values keep the label's",
                [] { return label("x").tracking(0.1).line_height(1.2).italic().text_style({}); },
                [](LabelProps& p) {
                    p.letter_spacing = 0.1;
                    p.line_height = 1.2;
                    p.font.italic = true;
                } },
            { "weight 255 keeps the label's weight",
                [] { return label("x").weight(FontWeight::Light).text_style({}); },
                [](LabelProps& p) { p.font.weight = FontWeight::Light; } },
            { "a weight index replaces it",
                [] {
                    TextModifiers m;
                    m.weight = 6;
                    return label("x").weight(FontWeight::Light).text_style(m);
                },
                [](LabelProps& p) { p.font.weight = FontWeight::Bold; } },
            { "a weight past the scale is no weight",
                [] {
                    TextModifiers m;
                    m.weight = 9;
                    return label("x").weight(FontWeight::Light).text_style(m);
                },
                [](LabelProps& p) { p.font.weight = FontWeight::Light; } },
            { "font flags are added, never cleared",
                [] {
                    TextModifiers m;
                    m.monospace = true;
                    m.small_caps = true;
                    m.tabular_numerals = true;
                    return label("x").italic().text_style(m);
                },
                [](LabelProps& p) {
                    p.font.italic = true;
                    p.font.monospace = true;
                    p.font.small_caps = true;
                    p.font.tabular_numerals = true;
                } },
            { "dimmed and no-wrap turn their setting on",
                [] {
                    TextModifiers m;
                    m.dimmed = true;
                    m.no_wrap = true;
                    return label("x").text_style(m);
                },
                [](LabelProps& p) {
                    p.dimmed = true;
                    p.wrap = false;
                } },
            { "an unset dimmed flag does not undim", [] { return label("x").dimmed().text_style({}); },
                [](LabelProps& p) { p.dimmed = true; } },
            { "no_wrap keeps the text on one line", [] { return label("x").no_wrap(); },
                [](LabelProps& p) { p.wrap = false; } },
        };
        for (const Case& c : cases) {
            created.clear();
            build(c.make());
            ASSERT_EQ(created.size(), 1u) << c.name;
            LabelProps expected;
            expected.text = "x";
            c.expect(expected);
            const LabelProps& got = created[0];
            EXPECT_EQ(got.color, expected.color) << c.name;
            EXPECT_EQ(got.font.foreground, expected.font.foreground) << c.name;
            EXPECT_EQ(got.letter_spacing, expected.letter_spacing) << c.name;
            EXPECT_EQ(got.line_height, expected.line_height) << c.name;
            EXPECT_EQ(got.font.scale, expected.font.scale) << c.name;
            EXPECT_EQ(got.font.weight, expected.font.weight) << c.name;
            EXPECT_EQ(got.font.italic, expected.font.italic) << c.name;
            EXPECT_EQ(got.font.monospace, expected.font.monospace) << c.name;
            EXPECT_EQ(got.font.small_caps, expected.font.small_caps) << c.name;
            EXPECT_EQ(got.font.tabular_numerals, expected.font.tabular_numerals) << c.name;
            EXPECT_EQ(got.dimmed, expected.dimmed) << c.name;
            EXPECT_EQ(got.wrap, expected.wrap) << c.name;
        }
    }

    TEST_F(Leaves, ALabelsOwnLinkTargetTravelsWithItsCreationRecord)
    {
        std::vector<zub::spec::LabelProps> created;
        toolkit->on_create_props = [&](HeadlessWidget&, const PropsValue& props) {
            if (const auto* label = props.get<zub::spec::LabelProps>())
                created.push_back(*label);
        };
        toolkit->support.push_back({ zub::core::Cap::TextLinks, zub::core::Support::Native });
        build(label("Read more").link("#about"));
        build(label("Plain"));
        ASSERT_EQ(created.size(), 2u);
        EXPECT_EQ(created[0].link, std::optional<std::string>("#about"));
        ASSERT_EQ(created[0].runs.size(), 1u) << "one run covers the text with the link";
        EXPECT_EQ(created[0].runs[0].attributes->link, std::optional<std::string>("#about"));
        EXPECT_EQ(created[1].link, std::nullopt);

        // Without native links the target is the tap handler's, not the record's.
        toolkit->support.clear();
        created.clear();
        build(label("Read more").link("#about"));
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].link, std::nullopt);
        for (const TextRun& r : created[0].runs)
            EXPECT_EQ(r.attributes->link, std::nullopt);
    }

    TEST_F(Leaves, AMaximumTextScaleCapsThePlatformsEnlargement)
    {
        std::vector<double> created;
        toolkit->on_create_props = [&](HeadlessWidget&, const PropsValue& props) {
            if (const auto* label = props.get<zub::spec::LabelProps>())
                created.push_back(label->font.scale);
        };
        struct Case {
            const char* name;
            double system;
            double scale;
            std::optional<double> max;
            double expected;
        };
        const Case cases[] = {
            { "platform below the maximum leaves the scale", 1.2, 2.0, 1.5, 2.0 },
            { "platform above the maximum: scale x max / platform", 2.0, 1.5, 1.2, 1.5 * 1.2 / 2.0 },
            { "platform equal to the maximum", 1.5, 1.0, 1.5, 1.0 },
            { "no maximum: the platform is not consulted", 3.0, 1.25, std::nullopt, 1.25 },
            { "an invalid scale counts as 1 before capping", 2.0, -4.0, 1.0, 0.5 },
        };
        for (const Case& c : cases) {
            toolkit->text_scale = c.system;
            created.clear();
            Label piece = label("x").scale(c.scale);
            if (c.max)
                piece = std::move(piece).max_text_scale(*c.max);
            build(std::move(piece));
            ASSERT_EQ(created.size(), 1u) << c.name;
            EXPECT_DOUBLE_EQ(created[0], c.expected) << c.name;
        }

        // A change of the platform setting rescales every capped label (the table's too) and no
        // uncapped one.
        toolkit->text_scale = 1.0;
        NodeId capped = build(label("capped").max_text_scale(1.5));
        NodeId free = build(label("free"));
        take_updates();
        auto sent_to = [&](NodeId node) {
            std::vector<std::string> out;
            for (size_t i = 0; i < updates.size(); ++i)
                if (update_keys[i] == node.key())
                    out.push_back(updates[i]);
            return out;
        };
        toolkit->text_scale = 3.0;
        zub::core::text_scale_changed();
        zub::reactive::drain_effects();
        EXPECT_EQ(sent_to(capped), (std::vector<std::string> { "label font 0.5", "label styled" }));
        EXPECT_TRUE(sent_to(free).empty());
        take_updates();
        toolkit->text_scale = 1.25;
        zub::core::text_scale_changed();
        zub::reactive::drain_effects();
        EXPECT_EQ(sent_to(capped), (std::vector<std::string> { "label font 1", "label styled" }));
        EXPECT_TRUE(sent_to(free).empty());
    }

    TEST_F(Leaves, AMarkupLabelKeepsTheCallersRunsThroughItsRestyles)
    {
        const Color red = Color::rgba(1, 0, 0, 1);
        std::vector<zub::spec::StyledText> shown;
        toolkit->on_create_props = [&](HeadlessWidget&, const PropsValue& props) {
            if (const auto* label = props.get<zub::spec::LabelProps>())
                shown.push_back({ label->text, label->runs, {} });
        };
        toolkit->on_update = [&](HeadlessWidget&, const PropsValue& props) {
            if (const auto* update = props.get<zub::spec::LabelUpdate>())
                if (const auto* styled = std::get_if<zub::spec::StyledText>(&update->value))
                    shown.push_back(*styled);
        };
        Signal<double> scale = Signal<double>::create(1.0);
        build(label("**Hi** there")
                  .markup()
                  .runs({ run(7, 12, red) })
                  .scale(ValueSource<double>::from_signal(scale)));
        scale.set(2.0);
        zub::reactive::drain_effects();
        ASSERT_EQ(shown.size(), 2u) << "created, then restyled after the new scale";
        for (const zub::spec::StyledText& s : shown) {
            EXPECT_EQ(s.text, "Hi there");
            EXPECT_EQ(ranges(s.runs), "0..2 3..8");
            ASSERT_EQ(s.runs.size(), 2u);
            EXPECT_EQ(s.runs[0].attributes->weight, zub::spec::FontWeight::Bold);
            EXPECT_EQ(s.runs[1].attributes->foreground, red);
        }

        // A new text shows without them (they were ranges of the old one), also when restyled.
        Signal<std::string> text = Signal<std::string>::create("ab **c**");
        build(label(TextSource::from_signal(text))
                  .markup()
                  .runs({ run(0, 2, red) })
                  .scale(ValueSource<double>::from_signal(scale)));
        shown.clear();
        text.set("**x** yz");
        zub::reactive::drain_effects();
        scale.set(3.0);
        zub::reactive::drain_effects();
        ASSERT_EQ(shown.size(), 3u) << "the new text, then the restyles of both labels";
        for (size_t i : { size_t(0), size_t(2) }) {
            EXPECT_EQ(shown[i].text, "x yz") << i;
            ASSERT_EQ(ranges(shown[i].runs), "0..1") << i;
            EXPECT_FALSE(shown[i].runs[0].attributes->foreground) << i;
        }

        // Runs that do not fit the source are dropped with their reason; the markup still applies.
        shown.clear();
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        zub::testing::StderrCapture captured;
        build(label("**Hi**").markup().runs({ run(0, 40, red) }));
        captured.restore();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Hi");
        EXPECT_EQ(ranges(shown[0].runs), "0..2");
        EXPECT_EQ(
            captured.count("label runs ignored: run 0 ends at 40 but the text is 6 bytes; the text renders "
                           "unstyled"),
            1u)
            << captured.text();
    }

}
}
