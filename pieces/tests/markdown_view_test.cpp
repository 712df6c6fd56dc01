#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <zub/core/environment/urls.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/markdown.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/accessibility.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::reactive::Scope;
    using zub::reactive::Signal;
    using zub::spec::Font;
    using zub::spec::FontWeight;
    using zub::spec::LabelProps;
    using zub::spec::ListMarker;
    using zub::spec::MarkdownBlock;
    using zub::spec::MarkdownBlockKind;

    MarkdownBlock block(MarkdownBlockKind::Tag tag, uint8_t list_depth = 0, bool after_blank = true,
        uint8_t level = 0, std::string language = {})
    {
        MarkdownBlock out;
        out.kind.tag = tag;
        out.kind.level = level;
        out.kind.language = std::move(language);
        out.list_depth = list_depth;
        out.after_blank = after_blank ? 1 : 0;
        return out;
    }

    constexpr auto P = MarkdownBlockKind::Tag::Paragraph;
    constexpr auto H = MarkdownBlockKind::Tag::Heading;
    constexpr auto C = MarkdownBlockKind::Tag::CodeBlock;
    constexpr auto R = MarkdownBlockKind::Tag::Rule;

    TEST(MarkdownLayoutKeys, SpacingKindAndDetailFollowTheBlockAndItsNeighbour)
    {
        struct Case {
            const char* name;
            std::vector<MarkdownBlock> blocks;
            bool accessory;
            double spacing;
            MarkdownBlockCode kind;
            uint8_t detail;
        };
        const Case cases[] = {
            { "the first block, even a level-1 heading", { block(H, 0, false, 1) }, false, 0.0,
                MarkdownBlockCode::Heading, 1 },
            { "level-2 heading after a paragraph", { block(P), block(H, 0, true, 2) }, false, 18.0,
                MarkdownBlockCode::Heading, 2 },
            { "level-1 heading after a paragraph", { block(P), block(H, 0, true, 1) }, false, 18.0,
                MarkdownBlockCode::Heading, 1 },
            { "level-3 heading", { block(P), block(H, 0, true, 3) }, false, 12.0, MarkdownBlockCode::Heading,
                3 },
            { "paragraph", { block(P), block(P) }, false, 12.0, MarkdownBlockCode::Paragraph, 0 },
            { "tight list item", { block(P, 1, false), block(P, 1, false) }, false, 4.0,
                MarkdownBlockCode::Paragraph, 0 },
            { "list item after a blank line", { block(P, 1, false), block(P, 1, true) }, false, 12.0,
                MarkdownBlockCode::Paragraph, 0 },
            { "heading in a tight list", { block(P, 1, false), block(H, 2, false, 2) }, false, 4.0,
                MarkdownBlockCode::Heading, 2 },
            { "list item after a paragraph", { block(P, 0, false), block(P, 1, false) }, false, 12.0,
                MarkdownBlockCode::Paragraph, 0 },
            { "code without language", { block(C) }, false, 0.0, MarkdownBlockCode::Code, 0 },
            { "code with language", { block(C, 0, true, 0, "cpp") }, false, 0.0, MarkdownBlockCode::Code, 1 },
            { "code under an accessory", { block(C) }, true, 0.0, MarkdownBlockCode::Code, 1 },
            { "rule", { block(P), block(R) }, false, 12.0, MarkdownBlockCode::Rule, 0 },
        };
        for (const Case& c : cases) {
            BlockLayoutKey key = block_layout_key(c.blocks, c.blocks.size() - 1, 12.0, c.accessory);
            EXPECT_EQ(key.spacing, c.spacing) << c.name;
            EXPECT_EQ(key.kind, c.kind) << c.name;
            EXPECT_EQ(key.detail, c.detail) << c.name;
        }
    }

    TEST(MarkdownLayoutKeys, RowsAreKeptOnlyForEqualLayouts)
    {
        BlockLayoutKey paragraph;
        paragraph.spacing = 12.0;
        auto changed = [&](std::function<void(BlockLayoutKey&)> change) {
            BlockLayoutKey key = paragraph;
            change(key);
            return key;
        };
        auto ordered = [](uint32_t number) {
            BlockLayoutKey key;
            key.marker = ListMarker::Ordered;
            key.number = number;
            return key;
        };
        auto bullet = [](uint32_t number) {
            BlockLayoutKey key;
            key.marker = ListMarker::Bullet;
            key.number = number;
            return key;
        };
        auto heading = [](uint8_t level) {
            BlockLayoutKey key;
            key.kind = MarkdownBlockCode::Heading;
            key.detail = level;
            return key;
        };
        struct Case {
            const char* name;
            BlockLayoutKey built;
            BlockLayoutKey next;
            bool same;
        };
        const Case cases[] = {
            { "equal", paragraph, paragraph, true },
            { "paragraph detail is not compared", paragraph, changed([](BlockLayoutKey& k) { k.detail = 9; }),
                true },
            { "other spacing", paragraph, changed([](BlockLayoutKey& k) { k.spacing = 4.0; }), false },
            { "NaN spacing never matches", changed([](BlockLayoutKey& k) { k.spacing = NaN; }),
                changed([](BlockLayoutKey& k) { k.spacing = NaN; }), false },
            { "quote depth", paragraph, changed([](BlockLayoutKey& k) { k.quote_depth = 1; }), false },
            { "list depth", paragraph, changed([](BlockLayoutKey& k) { k.list_depth = 1; }), false },
            { "kind", paragraph, changed([](BlockLayoutKey& k) { k.kind = MarkdownBlockCode::Rule; }),
                false },
            { "marker", paragraph, changed([](BlockLayoutKey& k) { k.marker = ListMarker::Bullet; }), false },
            { "ordered number", ordered(1), ordered(2), false },
            { "bullet number is not compared", bullet(1), bullet(2), true },
            { "heading level", heading(1), heading(2), false },
        };
        for (const Case& c : cases)
            EXPECT_EQ(same_layout(c.built, c.next), c.same) << c.name;
    }

    class MarkdownView : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            naturals["zub.label"] = zub::core::Size { 10, 20 };
            toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* label = props.get<LabelProps>(); label && widget.kind == "zub.label")
                    created[widget.node_key] = *label;
            };
        }
        void settle() { zub::reactive::drain_effects(); }
        NodeId view(Markdown piece)
        {
            column = build_piece(boxed(std::move(piece)), root());
            return column;
        }
        Markdown streaming()
        {
            return Markdown(TextSource::dynamic([text = text] { return text.get(); }));
        }
        NodeId host() { return tree->node(column)->children.at(0); }
        std::vector<NodeId> rows() { return tree->node(host())->children; }
        void walk(NodeId node, std::string_view kind, std::vector<NodeId>& out)
        {
            if (tree->node(node)->kind == kind)
                out.push_back(node);
            for (NodeId child : tree->node(node)->children)
                walk(child, kind, out);
        }
        std::vector<NodeId> under(NodeId node, std::string_view kind)
        {
            std::vector<NodeId> out;
            walk(node, kind, out);
            return out;
        }
        std::vector<NodeId> labels(NodeId node) { return under(node, "zub.label"); }
        std::string text_of(NodeId label)
        {
            const zub::core::Node* node = tree->node(label);
            return node ? node->piece.text : "(removed)";
        }
        // The texts shown by each row, the labels of a row joined by "|".
        std::vector<std::string> shown()
        {
            std::vector<std::string> out;
            for (NodeId row : rows()) {
                std::string line;
                bool first = true;
                for (NodeId label : labels(row)) {
                    line += (first ? "" : "|") + text_of(label);
                    first = false;
                }
                out.push_back(line);
            }
            return out;
        }
        const LabelProps& props_of(NodeId label) { return created.at(label.key()); }
        bool alive(NodeId node)
        {
            return zub::core::with_tree_call(&zub::core::NativeTree::contains_node, node);
        }
        zub::core::Rect frame_of(NodeId node)
        {
            tree->request_layout();
            tree->flush_layout();
            return tree->frame(node).value_or(zub::core::Rect {});
        }

        Signal<std::string> text = Signal<std::string>::create("");
        NodeId column;
        std::map<uint64_t, LabelProps> created;
    };

    TEST_F(MarkdownView, AViewThatStartsEmptyShowsTheFirstTextThatArrives)
    {
        view(streaming());
        EXPECT_TRUE(rows().empty());
        struct Step {
            const char* text;
            std::vector<std::string> shown;
        };
        const Step steps[] = {
            { "Hello *world*", { "Hello world" } },
            { "", {} },
            { "Again\n\n# Title", { "Again", "Title" } },
        };
        for (const Step& step : steps) {
            text.set(step.text);
            settle();
            EXPECT_EQ(shown(), step.shown) << step.text;
        }
    }

    TEST_F(MarkdownView, AFixedTextIsShownOnce)
    {
        view(Markdown("# Notes\n\nFirst *point*\n\n---\n\n- one\n- two"));
        EXPECT_EQ(
            shown(), (std::vector<std::string> { "Notes", "First point", "", "\u2022|one", "\u2022|two" }));
        EXPECT_EQ(tree->node(column)->kind, "zub.container");
        EXPECT_TRUE(tree->node(host())->traits.is_transparent);
    }

    // Appending word by word to the last paragraph writes only that block's signal: every row keeps
    // its node and exactly one label is updated per word, the last one.
    TEST_F(MarkdownView, AppendedWordsUpdateOnlyTheLastBlockOfALargeDocument)
    {
        std::string document = "# Report\n\n";
        for (int i = 0; document.size() < 100 * 1024; ++i)
            document += "Paragraph " + std::to_string(i) + " holds *some* words and a `span` of code.\n\n";
        document += "- a list\n- of two\n\nThe tail";
        text.set(document);
        view(streaming());
        settle();
        const std::vector<NodeId> before = rows();
        ASSERT_GT(before.size(), 1000u);
        NodeId last_label = labels(before.back()).at(0);
        take_updates();
        std::string expected = "The tail";
        for (const char* word : { "grows", "*word*", "by", "word", "until", "it", "ends." }) {
            text.update([&](std::string& now) { now += std::string(" ") + word; });
            settle();
            expected += std::string(" ") + (std::string(word) == "*word*" ? "word" : word);
            EXPECT_EQ(rows(), before) << word;
            EXPECT_EQ(update_keys, std::vector<uint64_t> { last_label.key() }) << word;
            EXPECT_EQ(take_updates(), std::vector<std::string> { "label styled" }) << word;
        }
        EXPECT_EQ(text_of(last_label), expected);

        // A new block at the end is appended after the others, which stay.
        text.update([](std::string& now) { now += "\n\n## Next"; });
        settle();
        std::vector<NodeId> after = rows();
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
        EXPECT_EQ(text_of(labels(after.back()).at(0)), "Next");
    }

    TEST_F(MarkdownView, AChangedLayoutRebuildsThatBlockAndEveryLaterOne)
    {
        text.set("one\n\ntwo\n\nthree");
        view(streaming());
        const std::vector<NodeId> before = rows();
        struct Step {
            const char* name;
            const char* text;
            std::vector<std::string> shown;
            std::vector<bool> kept; // per row of `before`, whether it is still shown
        };
        const Step steps[] = {
            { "a heading mark in front", "one\n\n# two\n\nthree", { "one", "two", "three" },
                { true, false, false } },
            { "the same text again", "one\n\n# two\n\nthree", { "one", "two", "three" },
                { true, false, false } },
        };
        for (const Step& step : steps) {
            text.set(step.text);
            settle();
            EXPECT_EQ(shown(), step.shown) << step.name;
            for (size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ(alive(before[i]), step.kept[i]) << step.name << " row " << i;
        }
        std::vector<NodeId> heading_rows = rows();
        take_updates();
        text.set("one\n\n# two\n\nthree");
        settle();
        EXPECT_EQ(rows(), heading_rows) << "setting the same text builds nothing";
        EXPECT_TRUE(take_updates().empty());

        // The last paragraph becomes a list item: only it is rebuilt.
        text.set("one\n\n# two\n\n- three");
        settle();
        std::vector<NodeId> list_rows = rows();
        ASSERT_EQ(list_rows.size(), 3u);
        EXPECT_EQ(list_rows[0], heading_rows[0]);
        EXPECT_EQ(list_rows[1], heading_rows[1]);
        EXPECT_NE(list_rows[2], heading_rows[2]);
        EXPECT_FALSE(alive(heading_rows[2]));
        EXPECT_EQ(shown().back(), "\u2022|three");
    }

    // Each row's scope ends before its nodes go; the rows before stay with their scopes.
    TEST_F(MarkdownView, ShorterTextDisposesTheSurplusBlocksAndRemovesTheirNodes)
    {
        std::vector<std::string> log;
        text.set("```\na\n```\n\n```\nb\n```\n\n```\nc\n```");
        view(streaming().code_accessory([&](const CodeBlockHandle& handle) {
            std::string code = zub::reactive::untrack([&] { return handle.code(); });
            zub::reactive::ScopeKey scope = zub::reactive::current_scope();
            return make_piece([&log, code, scope, this](NodeId parent) {
                NodeId node = leaf(parent, "zub.label");
                Scope::on_cleanup(scope, [&log, code, node, this] {
                    log.push_back(
                        code + (alive(node) ? " disposed before removal" : " disposed after removal"));
                });
                return node;
            });
        }));
        const std::vector<NodeId> before = rows();
        ASSERT_EQ(before.size(), 3u);
        text.set("```\na\n```");
        settle();
        EXPECT_EQ(
            log, (std::vector<std::string> { "b disposed before removal", "c disposed before removal" }));
        EXPECT_EQ(rows(), std::vector<NodeId> { before[0] });
        EXPECT_FALSE(alive(before[1]));
        EXPECT_FALSE(alive(before[2]));

        log.clear();
        Scope::dispose(scope);
        EXPECT_EQ(log, std::vector<std::string> { "a disposed before removal" })
            << "the view's scope owns every block scope";
    }

    TEST_F(MarkdownView, ACodeLanguageRebuildsTheBlockOnlyWithoutAnAccessory)
    {
        struct Case {
            const char* name;
            bool accessory;
            bool kept;
            std::vector<std::string> before;
            std::vector<std::string> after;
        };
        const Case cases[] = {
            { "without accessory", false, false, { "x" }, { "cpp|x" } },
            { "with accessory", true, true, { "|accessory|x" }, { "cpp|accessory|x" } },
        };
        for (const Case& c : cases) {
            text.set("```\nx\n```");
            Markdown piece = streaming();
            if (c.accessory)
                std::move(piece).code_accessory(
                    [](const CodeBlockHandle&) { return boxed(label("accessory")); });
            view(std::move(piece));
            NodeId row = rows().at(0);
            EXPECT_EQ(shown(), c.before) << c.name;
            text.set("```cpp\nx\n```");
            settle();
            EXPECT_EQ(shown(), c.after) << c.name;
            EXPECT_EQ(rows().at(0) == row, c.kept) << c.name;
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, column);
        }
    }

    TEST_F(MarkdownView, AViewWhoseBlocksAreGoneIgnoresFurtherText)
    {
        text.set("one");
        view(streaming());
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, column);
        size_t made = created.size();
        text.set("one\n\ntwo\n\nthree");
        settle();
        EXPECT_EQ(created.size(), made);
    }

    TEST_F(MarkdownView, HandlesReadTheirBlock)
    {
        std::vector<std::string> seen;
        text.set("```py\nprint(1)\n```");
        view(streaming().code_accessory([&](const CodeBlockHandle& handle) {
            zub::reactive::Effect::create_plain(
                [handle, &seen] { seen.push_back(handle.language() + ":" + handle.code()); });
            return BoxedPiece {};
        }));
        text.set("```py\nprint(2)\n```");
        settle();
        EXPECT_EQ(seen, (std::vector<std::string> { "py:print(1)", "py:print(2)" }));
    }

    // The rows' composition, built straight from a key.
    class MarkdownBlocks : public MarkdownView {
    protected:
        NodeId build_row(
            const BlockLayoutKey& key, MarkdownBlock content, MarkdownStyle style = {}, size_t index = 0)
        {
            auto shared = std::make_shared<const MarkdownStyle>(std::move(style));
            Signal<MarkdownBlock> signal = Signal<MarkdownBlock>::create(std::move(content));
            return build_piece(Markdown::block_piece(shared, key, signal, index), root());
        }
        MarkdownBlock with_text(MarkdownBlock b, std::string text)
        {
            b.text = std::move(text);
            return b;
        }
    };

    TEST_F(MarkdownBlocks, HeadingsTakeTheirLevelsStyleAndRole)
    {
        struct Case {
            uint8_t level;
            uint32_t font;
            bool bold;
        };
        const Case cases[] = {
            { 1, Font::Title, false },
            { 2, Font::Title2, false },
            { 3, Font::Title3, false },
            { 4, Font::Headline, false },
            { 5, Font::Subheadline, true },
            { 6, Font::Footnote, true },
            { 0, Font::Footnote, false },
        };
        for (const Case& c : cases) {
            BlockLayoutKey key;
            key.kind = MarkdownBlockCode::Heading;
            key.detail = c.level;
            NodeId row = build_row(key, with_text(block(H, 0, true, c.level), "Title *here*"));
            NodeId heading = labels(row).at(0);
            const LabelProps& props = props_of(heading);
            EXPECT_EQ(props.font.font.tag, c.font) << int(c.level);
            EXPECT_EQ(props.font.weight == FontWeight::Bold, c.bold) << int(c.level);
            EXPECT_EQ(props.text, "Title here") << "headings show inline markup styled";
            EXPECT_EQ(accessibility_of(heading).role, uint8_t(zub::spec::AccessibilityRole::Heading))
                << int(c.level);
            EXPECT_EQ(accessibility_of(heading).role_level, c.level);
        }
    }

    TEST_F(MarkdownBlocks, MarkersIndentationAndQuoteBars)
    {
        struct Case {
            const char* name;
            ListMarker marker;
            uint32_t number;
            uint8_t list_depth;
            uint8_t quote_depth;
            std::string marker_text; // empty: no marker
            double marker_x;
            double content_x; // of the content's label inside the row
        };
        // Labels are 10 wide: a marker is at least 22 wide, then the row's 8 before the content.
        const Case cases[] = {
            { "bullet", ListMarker::Bullet, 0, 1, 0, "\u2022", 0, 30 },
            { "ordered ten", ListMarker::Ordered, 10, 1, 0, "10.", 0, 30 },
            { "nested item's first paragraph", ListMarker::Bullet, 0, 2, 0, "\u2022", 30, 60 },
            { "nested item's second paragraph", ListMarker::None, 0, 2, 0, "", 0, 60 },
            { "two quote levels", ListMarker::None, 0, 0, 2, "", 0, 0 },
        };
        for (const Case& c : cases) {
            BlockLayoutKey key;
            key.marker = c.marker;
            key.number = c.number;
            key.list_depth = c.list_depth;
            key.quote_depth = c.quote_depth;
            NodeId row = build_row(key, with_text(block(P, c.list_depth), "text"));
            std::vector<NodeId> texts = labels(row);
            ASSERT_EQ(texts.size(), c.marker_text.empty() ? 1u : 2u) << c.name;
            std::vector<NodeId> bars = under(row, "zub.divider");
            EXPECT_EQ(bars.size(), c.quote_depth) << c.name;
            for (NodeId bar : bars)
                EXPECT_TRUE(tree->node(bar)->traits.expand_height) << c.name << ": bars run along the row";
            if (!c.marker_text.empty()) {
                EXPECT_EQ(text_of(texts[0]), c.marker_text) << c.name;
                EXPECT_TRUE(props_of(texts[0]).dimmed) << c.name;
                zub::core::Rect marker = frame_of(texts[0]);
                EXPECT_EQ(marker.x, c.marker_x) << c.name;
                EXPECT_EQ(marker.width, 22.0) << c.name << ": at least 22 wide";
            }
            if (c.quote_depth == 0)
                EXPECT_EQ(frame_of(texts.back()).x, c.content_x) << c.name;
            else
                EXPECT_GT(frame_of(texts.back()).x, frame_of(bars.back()).x) << c.name << ": bars come first";
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, row);
        }
    }

    TEST_F(MarkdownBlocks, TheSpaceAboveIsPaddingOfTheMarkerAndTheContent)
    {
        BlockLayoutKey key;
        key.marker = ListMarker::Bullet;
        key.list_depth = 1;
        key.spacing = 18.0;
        NodeId row = build_row(key, with_text(block(P, 1), "text"));
        std::vector<NodeId> texts = labels(row);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(frame_of(texts[0]).y, 18.0);
        EXPECT_EQ(frame_of(texts[1]).y, 18.0);
    }

    TEST_F(MarkdownBlocks, CodeBlocksShowTheCodeAsTypedInACard)
    {
        struct Case {
            const char* name;
            uint8_t detail;
            bool accessory;
            std::string language;
            std::vector<std::string> texts;
        };
        const Case cases[] = {
            { "no header", 0, false, "", { "a *b* `c`" } },
            { "language header", 1, false, "sh", { "sh", "a *b* `c`" } },
            { "accessory with an empty language", 1, true, "", { "", "copy", "a *b* `c`" } },
        };
        for (const Case& c : cases) {
            BlockLayoutKey key;
            key.kind = MarkdownBlockCode::Code;
            key.detail = c.detail;
            MarkdownStyle style;
            if (c.accessory)
                style.code_accessory
                    = std::make_shared<const std::function<BoxedPiece(const CodeBlockHandle&)>>(
                        [](const CodeBlockHandle&) { return boxed(label("copy")); });
            NodeId row = build_row(key, with_text(block(C, 0, true, 0, c.language), "a *b* `c`"), style);
            std::vector<NodeId> texts = labels(row);
            std::vector<std::string> got;
            for (NodeId t : texts)
                got.push_back(text_of(t));
            EXPECT_EQ(got, c.texts) << c.name;
            const LabelProps& code = props_of(texts.back());
            EXPECT_TRUE(code.font.monospace) << c.name;
            EXPECT_TRUE(code.runs.empty()) << c.name << ": no styling inside code";
            if (c.detail == 1) {
                EXPECT_TRUE(props_of(texts[0]).dimmed) << c.name;
                EXPECT_EQ(props_of(texts[0]).font.font.tag, Font::Caption) << c.name;
            }
            std::vector<NodeId> containers = under(row, "zub.container");
            bool card = false;
            for (NodeId node : containers)
                card = card || tree->node(node)->native_view;
            EXPECT_TRUE(card) << c.name;
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, row);
        }
    }

    TEST_F(MarkdownBlocks, ParagraphsAreStyledSelectableAndCarryTheirBlockIds)
    {
        text.set("Some **bold** text\n\n---\n\n```\ncode\n```");
        std::vector<size_t> asked;
        view(streaming().block_id([&](size_t index) {
            asked.push_back(index);
            return "block_" + std::to_string(index);
        }));
        std::vector<NodeId> shown_rows = rows();
        ASSERT_EQ(shown_rows.size(), 3u);
        NodeId paragraph = labels(shown_rows[0]).at(0);
        EXPECT_EQ(text_of(paragraph), "Some bold text");
        EXPECT_FALSE(props_of(paragraph).runs.empty()) << "the bold run";
        EXPECT_TRUE(zub::core::HeadlessToolkit::widget(tree->node(paragraph)->native_view).selectable);
        EXPECT_EQ(tree->node(paragraph)->element_id, "block_0");
        EXPECT_TRUE(labels(shown_rows[1]).empty()) << "a rule has no label";
        EXPECT_EQ(asked, (std::vector<size_t> { 0, 2 })) << "the rule counts but takes no id";
        EXPECT_EQ(tree->node(labels(shown_rows[2]).at(0))->element_id, "block_2");
    }

    TEST_F(MarkdownBlocks, TheViewsFontAndColourReachItsBlockLabels)
    {
        const zub::spec::Color red = zub::spec::Color::rgba(1, 0, 0, 1);
        const zub::spec::Color blue = zub::spec::Color::rgba(0, 0, 1, 1);
        Signal<zub::spec::Color> colour = Signal<zub::spec::Color>::create(red);
        text.set("- item\n\n# Head\n\n```\ncode\n```");
        view(streaming()
                 .font(Font::style(Font::Callout))
                 .color(ValueSource<zub::spec::Color>::from_signal(colour)));
        std::vector<NodeId> shown_rows = rows();
        ASSERT_EQ(shown_rows.size(), 3u);
        NodeId marker = labels(shown_rows[0]).at(0);
        NodeId item = labels(shown_rows[0]).at(1);
        NodeId heading = labels(shown_rows[1]).at(0);
        NodeId code = labels(shown_rows[2]).at(0);
        struct Case {
            const char* name;
            NodeId label;
            uint32_t font;
            bool coloured;
        };
        const Case cases[] = {
            { "list marker", marker, Font::Callout, false },
            { "paragraph", item, Font::Callout, true },
            { "heading", heading, Font::Title, true },
            { "code", code, Font::Callout, true },
        };
        for (const Case& c : cases) {
            EXPECT_EQ(props_of(c.label).font.font.tag, c.font) << c.name;
            EXPECT_EQ(props_of(c.label).color == red, c.coloured) << c.name;
            EXPECT_EQ(props_of(c.label).color.has_value(), c.coloured) << c.name;
        }
        take_updates();
        colour.set(blue);
        settle();
        std::vector<uint64_t> recoloured;
        for (size_t i = 0; i < updates.size(); ++i)
            if (updates[i] == "label colour")
                recoloured.push_back(update_keys[i]);
        std::sort(recoloured.begin(), recoloured.end());
        std::vector<uint64_t> expected { item.key(), heading.key(), code.key() };
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(recoloured, expected) << "one colour source, followed by every coloured label";
    }

    TEST_F(MarkdownBlocks, UnselectableViewsLeaveTheirLabelsAlone)
    {
        view(Markdown("plain").selectable(false));
        NodeId paragraph = labels(rows().at(0)).at(0);
        EXPECT_FALSE(zub::core::HeadlessToolkit::widget(tree->node(paragraph)->native_view).selectable);
    }

    // Links in blocks follow the view's handler, else the link rule (routes, allowed schemes).
    class MarkdownLinks : public MarkdownView {
    protected:
        void SetUp() override
        {
            MarkdownView::SetUp();
            zub::core::NavStackEntry routes;
            auto take = [this](std::string_view segment) {
                log.push_back("route " + std::string(segment));
                return true;
            };
            routes.show = take;
            routes.push = take;
            routes.back = [] { return false; };
            routes.current = [] { return std::string(); };
            routes.path = [] { return std::vector<std::string> {}; };
            routes.activation = [] { return uint64_t(1); };
            routes.is_active = [] { return true; };
            zub::core::register_route_handler(std::move(routes));
        }
        void TearDown() override
        {
            zub::core::reset_navigation();
            MarkdownView::TearDown();
        }
        void activate(NodeId label, std::string target)
        {
            post(label,
                zub::core::NativeEvent {
                    zub::core::EventKind::LinkActivated, zub::core::payload::Text { std::move(target) } });
        }
        std::vector<std::string> log;
    };

    TEST_F(MarkdownLinks, LinksFollowTheHandlerOrTheLinkRule)
    {
        struct Case {
            const char* name;
            bool handler;
            std::string target;
            std::vector<std::string> expected;
        };
        const Case cases[] = {
            { "route", false, "#settings", { "route settings" } },
            { "web address", false, "https://example.org/a", { "open https://example.org/a" } },
            { "mail", false, "mailto:a@example.org", { "open mailto:a@example.org" } },
            { "file refused", false, "file:///etc/passwd", {} },
            { "script refused", false, "javascript:alert(1)", {} },
            { "handler takes everything", true, "javascript:alert(1)", { "handler javascript:alert(1)" } },
        };
        for (const Case& c : cases) {
            log.clear();
            toolkit->opened_urls.clear();
            text.set("Read [this](" + c.target + ") first\n\n# And [that](" + c.target + ")");
            Markdown piece = streaming();
            if (c.handler)
                std::move(piece).on_link(
                    [this](const std::string& target) { log.push_back("handler " + target); });
            view(std::move(piece));
            for (NodeId row : rows())
                activate(labels(row).at(0), c.target);
            for (const std::string& url : toolkit->opened_urls)
                log.push_back("open " + url);
            std::vector<std::string> twice = c.expected;
            twice.insert(twice.end(), c.expected.begin(), c.expected.end());
            EXPECT_EQ(log, twice) << c.name << ": paragraph and heading alike";
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, column);
        }
    }

}
}
