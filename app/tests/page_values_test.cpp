#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <vitrello/app_config.hpp>
#include <vitrello/pages/card_spec.hpp>
#include <vitrello/pages/page_helpers.hpp>
#include <vitrello/pages/readouts.hpp>
#include <vitrello/pages/rows.hpp>
#include <vitrello/pages/text_samples.hpp>
#include <vitrello/thread_state.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/http/header_names.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/dialogs.hpp>
#include <zub/pieces/selection_binding.hpp>
#include <zub/pieces/toast.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/gradients.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/testing/piece_fixture.hpp>

namespace vitrello::test {
namespace {

    using zub::core::NodeId;
    using zub::core::Size;
    using zub::localization::LocalizedString;
    using zub::spec::Color;
    using zub::spec::Rgba;
    using namespace vitrello::pages;

    class PageValues : public zub::pieces::testing::PieceTest {
    protected:
        static void SetUpTestSuite() { zub::localization::install_localization("en", app_catalog()); }
        void SetUp() override
        {
            PieceTest::SetUp();
            zub::localization::set_locale("en");
            toolkit->on_create_props
                = [this](zub::core::HeadlessWidget& widget, const zub::core::PropsValue& props) {
                      if (const auto* label = props.get<zub::spec::LabelProps>())
                          labels[widget.node_key] = *label;
                  };
        }
        void TearDown() override
        {
            zub::localization::set_locale("en");
            PieceTest::TearDown();
        }
        std::map<uint64_t, zub::spec::LabelProps> labels;
    };

    TEST(ReadableForeground, BlackOrWhiteByTheLuminanceRule)
    {
        const Rgba black { 0, 0, 0, 1 }, white { 1, 1, 1, 1 };
        struct Case {
            const char* name;
            Rgba background;
            Rgba foreground;
        } cases[] = {
            { "white", white, black },
            { "black", black, white },
            { "grey 0.5 (5.28 against black, 3.98 against white)", { 0.5, 0.5, 0.5, 1 }, black },
            { "amber", { 240 / 255.0, 166 / 255.0, 76 / 255.0, 1 }, black },
            { "the blue tone", tone_color(Tone::Blue), white },
            { "alpha is ignored", { 1, 1, 1, 0 }, black },
            { "channels past 1 are clamped", { 4, 4, 4, 1 }, black },
            { "NaN counts as 0", { NAN, NAN, NAN, 1 }, white },
        };
        for (const Case& c : cases) {
            Color out = contrasting_foreground(Color::rgba(c.background));
            EXPECT_EQ(out.tag(), Color::Tag::Rgba) << c.name;
            EXPECT_EQ(out.first(), c.foreground) << c.name;
        }
        Color pair = contrasting_foreground(Color::adaptive(white, { 0.9, 0.9, 0.9, 1 }));
        ASSERT_EQ(pair.tag(), Color::Tag::Adaptive) << "a pair gives a pair, even of equal members";
        EXPECT_EQ(pair.first(), black);
        EXPECT_EQ(pair.second(), black);
        auto [light, dark] = zub::spec::theme_palettes();
        Color role = contrasting_foreground(Color::role(zub::spec::ColorRole::Accent));
        ASSERT_EQ(role.tag(), Color::Tag::Adaptive) << "a role gives the pair of its two palettes";
        EXPECT_EQ(role.first(), zub::spec::contrasting_foreground(light[zub::spec::ColorRole::Accent]));
        EXPECT_EQ(role.second(), zub::spec::contrasting_foreground(dark[zub::spec::ColorRole::Accent]));
    }

    TEST(ChoiceLists, RatesReadBackAsTheirNumberAndSizesAreWhole)
    {
        std::array<Choice, 4> rates = rate_choices({ 0.75, 1.0, 1.25, 2.0 });
        EXPECT_EQ(rates[0], (Choice { 0.75, "0.75\u00d7" }));
        EXPECT_EQ(rates[1], (Choice { 1.0, "1\u00d7" })) << "no decimal point, no trailing zero";
        EXPECT_EQ(rates[2], (Choice { 1.25, "1.25\u00d7" }));
        EXPECT_EQ(rates[3], (Choice { 2.0, "2\u00d7" }));
        EXPECT_EQ(rate_choices({ 0.1, 3.0, 0.5, 1.5 })[0].label, "0.1\u00d7");
        std::array<Choice, 4> sizes = size_choices({ 16, 24, 36, 48 });
        std::vector<std::string> labels;
        for (const Choice& c : sizes)
            labels.push_back(c.label);
        EXPECT_EQ(labels, (std::vector<std::string> { "16", "24", "36", "48" }));
        EXPECT_EQ(size_choices({ 16.4, 23.6, 0, 48 })[1].label, "24");
    }

    TEST_F(PageValues, AStatReadoutPutsItsCaptionAboveItsToneColouredValue)
    {
        struct Case {
            const char* name;
            std::optional<Tone> tone;
            std::optional<Color> color;
        } cases[] = {
            { "no tone: the label's own colour", std::nullopt, std::nullopt },
            { "coral", Tone::Coral, Color::rgba(232 / 255.0, 106 / 255.0, 60 / 255.0, 1) },
            { "blue", Tone::Blue, Color::rgba(47 / 255.0, 111 / 255.0, 222 / 255.0, 1) },
        };
        for (const Case& c : cases) {
            NodeId flex = stat_readout(LocalizedString("about_stat_pages"), "52", c.tone).build(root());
            zub::core::LayoutTraits traits = tree->node(flex)->traits;
            EXPECT_TRUE(traits.expand_width && !traits.expand_height && traits.weight == 1.0) << c.name;
            ASSERT_EQ(tree->child_count(flex), 1u);
            NodeId column = tree->node(flex)->children[0];
            auto* stack = dynamic_cast<zub::core::StackLayout*>(tree->node(column)->layout.get());
            ASSERT_NE(stack, nullptr);
            EXPECT_EQ(stack->config().spacing, 2.0);
            EXPECT_EQ(stack->config().cross_alignment, zub::core::CrossAlignment::Start);
            ASSERT_EQ(tree->child_count(column), 2u);
            NodeId caption = tree->node(column)->children[0], value = tree->node(column)->children[1];
            EXPECT_EQ(tree->piece_props(caption)->text, "Pages") << "the caption comes first";
            EXPECT_EQ(labels[caption.key()].font.font.tag, zub::spec::Font::Caption);
            EXPECT_EQ(tree->piece_props(value)->text, "52");
            EXPECT_EQ(labels[value.key()].font.font.tag, zub::spec::Font::Callout);
            EXPECT_EQ(labels[value.key()].color, c.color) << c.name;
        }
        NodeId live = stat_readout(LocalizedString("about_stat_groups"), "1", std::nullopt).build(root());
        NodeId caption = tree->node(tree->node(live)->children[0])->children[0];
        EXPECT_EQ(tree->piece_props(caption)->text, "Groups");
        zub::localization::set_locale("fr");
        zub::reactive::drain_effects();
        EXPECT_EQ(tree->piece_props(caption)->text, "Groupes") << "the caption follows the locale";
    }

    TEST(Hatching, StrokesEveryStepAcrossTheRectangleAndStopsOnABadStep)
    {
        const Rgba violet { 124 / 255.0, 92 / 255.0, 214 / 255.0, 0.3 };
        zub::spec::DrawList list;
        list.save();
        draw_hatching(list, { 0, 0, 0, 10 }, violet, 9);
        ASSERT_EQ(list.size(), 3u) << "b = -10 and b = -1, after what was recorded";
        EXPECT_TRUE(std::holds_alternative<zub::spec::SaveCommand>(list[0]));
        const auto& first = std::get<zub::spec::StrokeCommand>(list[1]);
        EXPECT_EQ(first.geometry, zub::spec::Geometry::make_line({ -10, 10 }, { 0, 0 }));
        EXPECT_EQ(first.style.width, 1.0);
        EXPECT_EQ(first.style.miter_limit, 10.0);
        EXPECT_TRUE(first.style.dash.empty());
        EXPECT_EQ(first.style.cap, 0);
        EXPECT_EQ(first.style.join, 0);
        EXPECT_EQ(first.paint, zub::spec::Paint::solid(Color::rgba(violet)));
        EXPECT_EQ(std::get<zub::spec::StrokeCommand>(list[2]).geometry,
            zub::spec::Geometry::make_line({ -1, 10 }, { 9, 0 }));

        zub::spec::DrawList offset;
        draw_hatching(offset, { 5, 7, 20, 10 }, violet, 9);
        EXPECT_EQ(offset.size(), 4u) << "b = -10, -1, 8, 17";
        EXPECT_EQ(std::get<zub::spec::StrokeCommand>(offset.back()).geometry,
            zub::spec::Geometry::make_line({ 22, 17 }, { 32, 7 }));

        const double inf = std::numeric_limits<double>::infinity();
        for (double step : { 0.0, -3.0, std::nan(""), 1e-300 * 0 }) {
            zub::spec::DrawList none;
            draw_hatching(none, { 0, 0, 40, 40 }, violet, step);
            EXPECT_TRUE(none.empty()) << "step " << step;
        }
        zub::spec::DrawList endless;
        draw_hatching(endless, { 0, 0, inf, 10 }, violet, 9);
        EXPECT_TRUE(endless.empty()) << "an endless rectangle draws nothing";
        zub::spec::DrawList tiny;
        draw_hatching(tiny, { 0, 0, 1e17, 1e17 }, violet, 1);
        EXPECT_FALSE(tiny.empty());
        EXPECT_LT(tiny.size(), 200000000u) << "a step too small to move on ends the strokes";
    }

    TEST(SmallHelpers, CornerSetsSizeClassNamesAndTheGradient)
    {
        std::vector<std::pair<std::string, uint8_t>> tiles;
        for (const CornerTile& t : corner_tiles())
            tiles.emplace_back(std::string(t.message), t.corners);
        EXPECT_EQ(tiles,
            (std::vector<std::pair<std::string, uint8_t>> { { "styles_corners_top", 3 },
                { "styles_corners_right", 6 }, { "styles_corners_diagonal", 10 },
                { "styles_corners_one", 4 } }));
        EXPECT_EQ(corner_radii(10, 12), (std::array<double, 4> { 0, 12, 0, 12 }))
            << "exactly top-right and bottom-left";

        using zub::core::WindowSizeClass;
        EXPECT_EQ(height_class_name(WindowSizeClass::Compact), "Compact");
        EXPECT_EQ(height_class_name(WindowSizeClass::Expanded), "Expanded");
        EXPECT_EQ(height_class_name(WindowSizeClass(255)), "Unknown") << "before the first size";
        EXPECT_EQ(width_class_name(WindowSizeClass::Large), "Large");
        EXPECT_EQ(width_class_name(WindowSizeClass::ExtraLarge), "ExtraLarge");

        Rgba top { 1, 0, 0, 1 }, bottom { 0, 0, 1, 1 };
        zub::spec::LinearGradient g = zub::spec::vertical_gradient(top, bottom);
        ASSERT_EQ(g.stops.size(), 2u);
        EXPECT_EQ(g.stops[0], (zub::spec::GradientStop { 0.0, Color::rgba(top) }));
        EXPECT_EQ(g.stops[1], (zub::spec::GradientStop { 1.0, Color::rgba(bottom) }));
        EXPECT_EQ(g.start, (zub::spec::Point { 0.5, 0.0 }));
        EXPECT_EQ(g.end, (zub::spec::Point { 0.5, 1.0 }));
    }

    TEST_F(PageValues, DialogTextsStayInTheLocaleOfTheCall)
    {
        zub::pieces::Alert alert = zub::pieces::Alert(LocalizedString("alert_title"))
                                       .body(LocalizedString("delete_body"))
                                       .confirm_label(LocalizedString("delete"));
        zub::pieces::Prompt prompt = zub::pieces::Prompt(LocalizedString("alert_title"))
                                         .placeholder(LocalizedString("scripting_name_hint"));
        zub::pieces::OpenPanel panel = zub::pieces::OpenPanel().title(LocalizedString("files_open"));
        zub::localization::set_locale("fr");
        zub::reactive::drain_effects();
        const auto shown = std::get<zub::core::PresentSpec::Alert>(alert.spec().content);
        EXPECT_EQ(shown.title, "Heads up");
        EXPECT_EQ(shown.message, std::optional<std::string>("This cannot be undone."));
        EXPECT_EQ(shown.buttons.at(1).label, "Delete");
        const auto asked = std::get<zub::core::PresentSpec::Prompt>(prompt.spec().content);
        EXPECT_EQ(asked.placeholder, "Script name");
        EXPECT_EQ(asked.initial_text, "") << "a prompt starts empty";
        EXPECT_EQ(std::get<zub::core::PresentSpec::OpenFiles>(panel.spec(false).content).title, "Open…");

        zub::pieces::Alert twice = zub::pieces::Alert("t")
                                       .body(LocalizedString("alert_body"))
                                       .body(LocalizedString("confirm_body"));
        EXPECT_EQ(std::get<zub::core::PresentSpec::Alert>(twice.spec().content).message,
            std::optional<std::string>("Voulez-vous continuer ?"))
            << "the second body, in the locale now current";
    }

    TEST_F(PageValues, AChoiceAlertKeepsItsResponsesInOrderAndAnswersTheChosenOnesValue)
    {
        ASSERT_TRUE(zub::core::set_dialog_mode(zub::core::DialogMode::Native));
        auto flavours = [] {
            return zub::pieces::ChoiceAlert<int>(LocalizedString("flavor_title"))
                .response(LocalizedString("vanilla"), 0)
                .cancel(LocalizedString("cancel"))
                .response(LocalizedString("pistachio"), 1);
        };
        const auto spec = std::get<zub::core::PresentSpec::Alert>(flavours().spec().content);
        EXPECT_EQ(spec.title, "Flavours");
        EXPECT_EQ(spec.message, std::nullopt);
        using zub::core::ButtonRole;
        EXPECT_EQ(spec.buttons,
            (std::vector<zub::core::AlertButton> { { "vanilla", ButtonRole::Default },
                { "Cancel", ButtonRole::Cancel }, { "pistachio", ButtonRole::Default } }))
            << "the cancel response stays where it was added";

        struct Case {
            const char* name;
            zub::core::Answer answer;
            std::optional<int> chosen;
        } cases[] = {
            { "vanilla", zub::core::Answer::chosen(0), 0 },
            { "cancel", zub::core::Answer::chosen(1), std::nullopt },
            { "pistachio", zub::core::Answer::chosen(2), 1 },
            { "past the buttons", zub::core::Answer::chosen(3), std::nullopt },
            { "dismissed", zub::core::Answer::dismissed(), std::nullopt },
        };
        for (const Case& c : cases) {
            size_t before = toolkit->dialogs.size();
            zub::pieces::DialogRequest<std::optional<int>> request = flavours().into_request();
            zub::Waker waker([] {});
            EXPECT_FALSE(request.poll(waker));
            ASSERT_EQ(toolkit->dialogs.size(), before + 1) << c.name;
            zub::core::deliver_answer(toolkit->dialogs.back().first, c.answer);
            EXPECT_EQ(request.poll(waker), std::optional<std::optional<int>>(c.chosen)) << c.name;
        }

        zub::pieces::ChoiceAlert<std::monostate> plain
            = zub::pieces::ChoiceAlert<std::monostate>(LocalizedString("alert_title"))
                  .body(LocalizedString("alert_body"))
                  .body(LocalizedString("confirm_body"))
                  .response(LocalizedString("ok"), {});
        EXPECT_EQ(plain.body_text(), std::optional<std::string>("Do you want to continue?"))
            << "the second body";
        ASSERT_EQ(plain.responses().size(), 1u);
        EXPECT_EQ(plain.responses()[0].role, 0);
    }

    TEST_F(PageValues, AToastGoesToTheRootWithoutAWindowAndAnEmptyOneTouchesNoTree)
    {
        toolkit->toasts.clear();
        zub::pieces::show_toast(LocalizedString("feedback_toast_short"));
        zub::localization::set_locale("fr");
        zub::pieces::show_toast(LocalizedString("feedback_toast_short"));
        ASSERT_EQ(toolkit->toasts.size(), 2u);
        EXPECT_EQ(toolkit->toasts[0], (std::pair<uint64_t, std::string> { root().key(), "Saved" }));
        EXPECT_EQ(toolkit->toasts[1].second, "Enregistré") << "in the locale of the call";

        zub::pieces::show_toast("");
        EXPECT_EQ(toolkit->toasts.size(), 2u);
        // With no tree at all, an empty text still does nothing, and a text asks for the tree.
        zub::core::install_tree(nullptr);
        zub::pieces::show_toast(zub::pieces::TextArg([] { return std::string(); }));
        EXPECT_THROW(zub::pieces::show_toast("Saved"), zub::Panic);
    }

    // A piece that notes its build and its release.
    struct Probe final : zub::pieces::Piece {
        std::string name;
        std::vector<std::string>* log;
        Probe(std::string n, std::vector<std::string>* l)
            : name(std::move(n))
            , log(l)
        {
        }
        Probe(Probe&& other) noexcept
            : name(std::move(other.name))
            , log(std::exchange(other.log, nullptr))
        {
        }
        ~Probe() override
        {
            if (log)
                log->push_back(name + " released");
        }
        NodeId build(NodeId) override
        {
            log->push_back(name + " built");
            return NodeId::null();
        }
    };

    TEST_F(PageValues, ACardDescriptionOwnsItsPiecesAndKeepsOnlyItsLastAccessory)
    {
        std::vector<std::string> log;
        size_t nodes = tree->child_count(root());
        {
            CardSpec card = CardSpec("nav_images", LocalizedString("ctl_buttons"),
                LocalizedString("ctl_switches"), Probe("content", &log))
                                .with_accessory(Probe("first", &log))
                                .with_accessory(Probe("second", &log));
            EXPECT_EQ(log, (std::vector<std::string> { "first released" })) << "replaced unbuilt";
            EXPECT_EQ(card.symbol, "nav_images");
            EXPECT_EQ(card.title.resolve(), "Buttons");
            EXPECT_EQ(card.subtitle.resolve(), "Switches");
            EXPECT_FALSE(card.id.has_value());
            zub::localization::set_locale("fr");
            EXPECT_EQ(card.title.resolve(), "Boutons") << "the title stays a message";
        }
        EXPECT_EQ(
            log, (std::vector<std::string> { "first released", "second released", "content released" }));
        EXPECT_EQ(tree->child_count(root()), nodes) << "a card dropped unbuilt made no node";

        log.clear();
        zub::pieces::BoxedPiece boxed = std::make_unique<Probe>("boxed", &log);
        CardSpec from_box(
            "nav_about", LocalizedString("ctl_buttons"), LocalizedString("ctl_buttons"), std::move(boxed));
        zub::pieces::build_piece(std::move(from_box.content), root());
        EXPECT_EQ(log, (std::vector<std::string> { "boxed built", "boxed released" }))
            << "an already boxed content is built once and freed after its build";
    }

    TEST_F(PageValues, StyleSamplesCarryTheirStyleTheirKeyedIdAndSelectableOnlyWhenAsked)
    {
        const auto& samples = text::style_samples();
        EXPECT_EQ(samples.front().display_name, "Large Title");
        EXPECT_EQ(samples.back().message, "text_style_caption2");
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ(size_t(samples[i].style), i) << "styles in page order";
        struct Case {
            const char* name;
            bool selectable;
        } cases[] = { { "plain", false }, { "selectable", true } };
        for (const Case& c : cases) {
            toolkit->clear_calls();
            NodeId node = text::style_sample(c.selectable, "Large Title",
                LocalizedString("text_style_large_title"), zub::spec::Font::LargeTitle)
                              .build(root());
            EXPECT_EQ(tree->node(node)->element_id, std::optional<std::string>("text_style:Large%20Title"))
                << c.name;
            EXPECT_EQ(tree->piece_props(node)->text, "Large title") << c.name;
            EXPECT_EQ(labels[node.key()].font.font.tag, zub::spec::Font::LargeTitle) << c.name;
            EXPECT_EQ(toolkit->count("set_label_selectable"), c.selectable ? 1u : 0u) << c.name;
        }
    }

    TEST(StyledRuns, EachAppenderAddsOneRunOverItsTextWithItsOwnAttributes)
    {
        const Color teal = Color::rgba(30 / 255.0, 158 / 255.0, 134 / 255.0);
        const Color amber = Color::rgba(240 / 255.0, 166 / 255.0, 76 / 255.0);
        zub::spec::LineDecoration wavy { Color::rgba(232 / 255.0, 106 / 255.0, 60 / 255.0),
            zub::spec::UnderlinePattern::Wavy };
        zub::pieces::StyledTextBuilder styled;
        styled = text::append_color_run(std::move(styled), "colour", teal);
        styled = zub::pieces::StyledTextBuilder(std::move(styled).text(" · "));
        styled = text::append_highlight_run(std::move(styled), "marked", amber);
        styled = text::append_underline_run(std::move(styled), "wavy", wavy);
        styled = text::append_color_run(std::move(styled), "", teal);
        auto [buffer, runs] = std::move(styled).finish();
        EXPECT_EQ(buffer, "colour · markedwavy");
        ASSERT_EQ(runs.size(), 4u);
        EXPECT_EQ(runs[0].start, 0u);
        EXPECT_EQ(runs[0].end, 6u);
        EXPECT_EQ(runs[0].attributes->foreground, teal);
        EXPECT_FALSE(runs[0].attributes->background.has_value());
        EXPECT_EQ(runs[1].start, std::string("colour · ").size());
        EXPECT_EQ(runs[1].attributes->background, amber);
        EXPECT_EQ(runs[1].attributes->foreground, Color::rgba(0, 0, 0, 1)) << "black reads better on amber";
        EXPECT_EQ(runs[2].attributes->underline, wavy);
        EXPECT_FALSE(runs[2].attributes->foreground.has_value());
        EXPECT_EQ(runs[3].start, runs[3].end) << "an empty text gives an empty run";
        EXPECT_EQ(runs[3].end, buffer.size());
        EXPECT_EQ(
            text::append_highlight_run(zub::pieces::StyledTextBuilder(), "x", Color::rgba(0.1, 0.1, 0.3))
                .runs()[0]
                .attributes->foreground,
            Color::rgba(1, 1, 1, 1))
            << "white on a dark background";
    }

    TEST_F(PageValues, LegendAndReadoutRowsLayTheirPartsOutAndFollowTheLocale)
    {
        naturals["zub.label"] = Size { 40, 14 };
        NodeId legend = zub::pieces::build_piece(
            legend_entry(Color::rgba(1, 0, 0), LocalizedString("ctl_buttons")), root());
        ASSERT_EQ(tree->child_count(legend), 2u);
        NodeId mark = tree->node(legend)->children[0], caption = tree->node(legend)->children[1];
        tree->measure_node(legend, zub::core::SizeProposal { 200.0, 100.0 });
        tree->place_node(legend, zub::core::Rect { 0, 0, 200, 14 }, false, 0, 0);
        EXPECT_EQ(tree->frame(mark)->width, 9.0);
        EXPECT_EQ(tree->frame(mark)->height, 9.0);
        EXPECT_EQ(tree->frame(mark)->y, 2.5) << "centred on the caption";
        EXPECT_EQ(tree->frame(caption)->x, 15.0) << "6 after the mark";
        EXPECT_TRUE(labels[caption.key()].dimmed);
        EXPECT_EQ(labels[caption.key()].font.font.tag, zub::spec::Font::Caption);

        NodeId row
            = readout_row(LocalizedString("ctl_buttons"), LocalizedString("ctl_switches")).build(root());
        NodeId inner = tree->node(row)->children.at(0);
        ASSERT_EQ(tree->child_count(inner), 2u);
        NodeId value = tree->node(inner)->children[1];
        tree->measure_node(row, zub::core::SizeProposal { 300.0, 100.0 });
        tree->place_node(row, zub::core::Rect { 0, 0, 300, 14 }, false, 0, 0);
        EXPECT_EQ(tree->frame(value)->x + tree->frame(value)->width, 300.0)
            << "the value at the trailing edge";
        EXPECT_EQ(labels[value.key()].font.font.tag, zub::spec::Font::Caption);
        EXPECT_TRUE(labels[value.key()].font.tabular_numerals);
        EXPECT_FALSE(labels[value.key()].wrap);
        EXPECT_EQ(tree->piece_props(value)->text, "Switches");
        zub::localization::set_locale("fr");
        zub::reactive::drain_effects();
        EXPECT_EQ(tree->piece_props(value)->text, "Interrupteurs");
        EXPECT_EQ(tree->piece_props(caption)->text, "Boutons");
    }

    TEST(SmallRoutines, AlignmentNamesHeaderNamesAndTheSelectionBinding)
    {
        EXPECT_EQ(horizontal_alignment_name(0), "Leading");
        EXPECT_EQ(horizontal_alignment_name(3), "Justified");
        EXPECT_EQ(vertical_alignment_name(2), "Baseline");
        EXPECT_EQ(vertical_alignment_name(4), "Unknown");

        struct Case {
            const char* name;
            bool content_encoding;
        } names[] = {
            { "content-encoding", true },
            { "Content-Encoding", true },
            { "CONTENT-ENCODING", true },
            { "content_encoding", false },
            { "content-encodinG", true },
            { "content-encodings", false },
            { "content-encodin", false },
            { "content-encodinh", false },
        };
        for (const Case& c : names)
            EXPECT_EQ(zub::http::is_content_encoding(c.name), c.content_encoding) << c.name;
    }

    TEST_F(PageValues, TheSelectionBindingSelectsItsOptionAndClearsOnlyItsOwnSelection)
    {
        auto selected = zub::reactive::Signal<uint8_t>::create(zub::pieces::NO_OPTION);
        zub::pieces::Binding<bool> first = zub::pieces::selection_binding(selected, 1);
        zub::pieces::Binding<bool> second = zub::pieces::selection_binding(selected, 2);
        int runs = 0;
        zub::reactive::Effect::create_in_phase(
            [&] {
                ++runs;
                (void)selected.get();
            },
            1);
        EXPECT_FALSE(first.get());
        first.set(true);
        zub::reactive::drain_effects();
        EXPECT_TRUE(first.get());
        EXPECT_FALSE(second.get());
        EXPECT_EQ(runs, 2);
        second.set(false);
        zub::reactive::drain_effects();
        EXPECT_EQ(selected.get_untracked(), 1) << "clearing another option changes nothing";
        EXPECT_EQ(runs, 2) << "and schedules nothing";
        first.set(false);
        zub::reactive::drain_effects();
        EXPECT_EQ(selected.get_untracked(), zub::pieces::NO_OPTION);
        EXPECT_EQ(runs, 3);
    }

    TEST(CanvasSymbols, EachIsOnePathInItsPaintInsideTheBox)
    {
        struct Case {
            const char* name;
            CanvasSymbol symbol;
            bool stroked;
            Rgba color;
            size_t segments;
        } cases[] = {
            { "heart", CanvasSymbol::Heart, false, { 232 / 255.0, 106 / 255.0, 60 / 255.0, 1 }, 8 },
            { "bolt", CanvasSymbol::Bolt, false, { 124 / 255.0, 92 / 255.0, 214 / 255.0, 1 }, 7 },
            { "check", CanvasSymbol::Check, true, { 47 / 255.0, 111 / 255.0, 222 / 255.0, 1 }, 3 },
            { "star", CanvasSymbol::Star, false, { 240 / 255.0, 166 / 255.0, 76 / 255.0, 1 }, 11 },
        };
        for (const Case& c : cases) {
            zub::spec::DrawList list;
            draw_symbol(list, c.symbol);
            ASSERT_EQ(list.size(), 1u) << c.name;
            const zub::spec::Geometry* geometry = nullptr;
            if (c.stroked) {
                const auto* stroke = std::get_if<zub::spec::StrokeCommand>(&list[0]);
                ASSERT_NE(stroke, nullptr) << c.name;
                EXPECT_EQ(stroke->style.width, 2.5);
                EXPECT_EQ(stroke->style.cap, uint8_t(zub::spec::LineCap::Round));
                EXPECT_EQ(stroke->style.join, uint8_t(zub::spec::LineJoin::Round));
                EXPECT_EQ(stroke->paint, zub::spec::Paint::solid(Color::rgba(c.color))) << c.name;
                geometry = &stroke->geometry;
            } else {
                const auto* fill = std::get_if<zub::spec::FillCommand>(&list[0]);
                ASSERT_NE(fill, nullptr) << c.name;
                EXPECT_EQ(fill->paint, zub::spec::Paint::solid(Color::rgba(c.color))) << c.name;
                geometry = &fill->geometry;
            }
            ASSERT_EQ(geometry->segments.size(), c.segments) << c.name;
            EXPECT_EQ(geometry->segments.back().tag == zub::spec::PathSegment::Tag::Close, !c.stroked)
                << c.name;
            for (const zub::spec::PathSegment& segment : geometry->segments)
                for (const zub::spec::Point& p : segment.p)
                    EXPECT_TRUE(p.x >= 0 && p.x <= 24 && p.y >= 0 && p.y <= 24) << c.name;
        }
    }

}
}
