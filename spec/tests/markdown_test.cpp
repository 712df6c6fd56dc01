#include <zub/spec/markdown.hpp>

#include <chrono>
#include <gtest/gtest.h>

using namespace zub::spec;

namespace {

using BlockTag = MarkdownBlockKind::Tag;

std::vector<MarkdownBlock> parse(std::string_view text)
{
    MarkdownDocument doc;
    render_markdown(doc, text);
    return doc.blocks;
}

// Compact description of a block: kind letter, level/language, marker and number, depths, text.
std::string describe(const MarkdownBlock& b)
{
    std::string out;
    switch (b.kind.tag) {
    case BlockTag::Paragraph:
        out = "P";
        break;
    case BlockTag::Heading:
        out = "H" + std::to_string(b.kind.level);
        break;
    case BlockTag::CodeBlock:
        out = "C[" + b.kind.language + "]";
        break;
    case BlockTag::Rule:
        out = "R";
        break;
    }
    if (b.marker == ListMarker::Bullet)
        out += " -";
    if (b.marker == ListMarker::Ordered)
        out += " " + std::to_string(b.number) + ".";
    out += " q" + std::to_string(b.quote_depth) + " l" + std::to_string(b.list_depth);
    if (b.after_blank)
        out += " b";
    out += " |" + b.text + "|";
    return out;
}

std::vector<std::string> describe_all(std::string_view text)
{
    std::vector<std::string> out;
    for (const auto& b : parse(text))
        out.push_back(describe(b));
    return out;
}

using Lines = std::vector<std::string>;

TEST(MarkdownBlocks, Constructs)
{
    struct Case {
        const char* name;
        std::string text;
        Lines blocks;
    } cases[] = {
        { "ordinals_reset_by_bullet", "1. a\n7. b\n- c\n3. d",
            { "P 1. q0 l1 |a|", "P 2. q0 l1 |b|", "P - q0 l1 |c|", "P 1. q0 l1 |d|" } },
        { "blank_keeps_the_list", "1. a\n\n2. b", { "P 1. q0 l1 |a|", "P 2. q0 l1 b |b|" } },
        { "paragraph_ends_the_list", "1. a\n\np\n\n5. b",
            { "P 1. q0 l1 |a|", "P q0 l0 b |p|", "P 5. q0 l1 b |b|" } },
        { "lazy_continuation_of_item", "1. a\nb\n2. c", { "P 1. q0 l1 |a b|", "P 2. q0 l1 |c|" } },
        { "star_rule", "* * *", { "R q0 l0 ||" } },
        { "dash_rule", "- - -", { "R q0 l0 ||" } },
        { "nested_bullets", "- - a", { "P - q0 l2 |a|" } },
        { "item_second_block_has_no_marker", "- a\n\n  b", { "P - q0 l1 |a|", "P q0 l1 b |b|" } },
        { "heading_closing_run", "# a #", { "H1 q0 l0 |a|" } },
        { "heading_hash_kept", "# a#", { "H1 q0 l0 |a#|" } },
        { "no_space_is_paragraph", "#a", { "P q0 l0 |#a|" } },
        { "seven_hashes", "####### a", { "P q0 l0 |####### a|" } },
        { "lone_hash", "#", { "H1 q0 l0 ||" } },
        { "only_hashes_after", "## ###", { "H2 q0 l0 ||" } },
        { "fence_with_language", "```demo extra\ncode\n```", { "C[demo] q0 l0 |code|" } },
        { "backtick_info_is_paragraph", "``` a`b\nx", { "P q0 l0 |``` a`b x|" } },
        { "unclosed_fence", "~~~\na\n\nb", { "C[] q0 l0 |a\n\nb|" } },
        { "indented_close_is_content", "```\na\n    ```\n```", { "C[] q0 l0 |a\n    ```|" } },
        { "short_close_is_content", "````\na\n```\n````", { "C[] q0 l0 |a\n```|" } },
        { "quote_lazy", "> a\nb", { "P q1 l0 |a b|" } },
        { "quote_blank_ends", "> a\n\nb", { "P q1 l0 |a|", "P q0 l0 b |b|" } },
        { "quote_marker_line", "> a\n>\n> b", { "P q1 l0 |a b|" } },
        { "hard_break_spaces", "a  \nb", { "P q0 l0 |a\nb|" } },
        { "hard_break_backslash", "a\\\nb", { "P q0 l0 |a\nb|" } },
        { "soft_break", "a\nb", { "P q0 l0 |a b|" } },
        { "indented_is_not_code", "    code", { "P q0 l0 |code|" } },
        { "heading_interrupts_paragraph", "a\n# h\nb", { "P q0 l0 |a|", "H1 q0 l0 |h|", "P q0 l0 |b|" } },
        { "crlf", "a\r\n\r\nb\r\n", { "P q0 l0 |a|", "P q0 l0 b |b|" } },
        { "leading_blank", "\n\nx", { "P q0 l0 b |x|" } },
        { "list_in_quote", "> 1. a\n> 2. b", { "P 1. q1 l1 |a|", "P 2. q1 l1 |b|" } },
        { "code_in_item", "- ```\n  x\n  ```", { "C[] - q0 l1 |x|" } },
        { "ten_digits_no_marker", "1234567890. a", { "P q0 l0 |1234567890. a|" } },
        { "paren_marker", "3) a", { "P 3. q0 l1 |a|" } },
        { "empty_bullet_then_text", "-\n  a", { "P - q0 l1 |a|" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe_all(c.text), c.blocks) << c.name;
}

TEST(MarkdownIncremental, ResumeAndFirstChangedIndex)
{
    MarkdownDocument doc;
    EXPECT_EQ(render_markdown(doc, ""), 0u);
    EXPECT_TRUE(doc.blocks.empty());
    EXPECT_EQ(render_markdown(doc, "# t\n\npara one\n\nsecond"), 0u);
    ASSERT_EQ(doc.blocks.size(), 3u);
    EXPECT_EQ(render_markdown(doc, "# t\n\npara one\n\nsecond"), 3u); // same text: nothing changed
    // Appending to the last paragraph re-parses from the last resume point only.
    EXPECT_EQ(render_markdown(doc, "# t\n\npara one\n\nsecond more"), 2u);
    EXPECT_EQ(doc.blocks.back().text, "second more");
    // A new block after the last one.
    EXPECT_EQ(render_markdown(doc, "# t\n\npara one\n\nsecond more\n\n- item"), 3u);
    EXPECT_EQ(doc.blocks.size(), 4u);
    // An edit in the first block.
    EXPECT_EQ(render_markdown(doc, "# T\n\npara one\n\nsecond more\n\n- item"), 0u);
    // A completely different text.
    EXPECT_EQ(render_markdown(doc, "zzz"), 0u);
    EXPECT_EQ(doc.blocks.size(), 1u);
    // Shrinking drops blocks.
    render_markdown(doc, "a\n\nb\n\nc");
    EXPECT_EQ(render_markdown(doc, "a\n\nb"), 2u);
    EXPECT_EQ(doc.blocks.size(), 2u);
}

TEST(MarkdownIncremental, StreamingMatchesAFreshParse)
{
    // The second text resumes after a list that ended inside a quote: the ordinal counter must
    // carry over the resume point as it does in a parse of the whole text.
    const std::string texts[] = {
        "# Title\n\nSome *text* here\nand more.\n\n1. one\n2. two\n   continued\n\n> quote\n> "
        "more\n\n```c\nint x;\n\n```\n\n- a\n  - b\n\n---\nend",
        "> - x\n\n0. a\n2.\n'o\n",
    };
    for (const std::string& full : texts) {
        MarkdownDocument doc;
        for (size_t n = 0; n <= full.size(); ++n) {
            std::string prefix = full.substr(0, n);
            uint64_t first = render_markdown(doc, prefix);
            auto fresh = parse(prefix);
            ASSERT_EQ(doc.blocks.size(), fresh.size()) << n;
            for (size_t i = 0; i < fresh.size(); ++i)
                ASSERT_TRUE(doc.blocks[i] == fresh[i])
                    << n << " block " << i << ": " << describe(doc.blocks[i]) << " vs " << describe(fresh[i]);
            EXPECT_LE(first, doc.blocks.size());
        }
    }
}

StyledText inl(std::string_view s) { return parse_inline_markdown(s, Font::style(Font::Body)); }

struct RunDesc {
    uint64_t start, end;
    std::string flags;
    friend bool operator==(const RunDesc&, const RunDesc&) = default;
};

std::ostream& operator<<(std::ostream& o, const RunDesc& r)
{
    return o << r.start << ".." << r.end << ":" << r.flags;
}

std::vector<RunDesc> runs_of(const StyledText& t)
{
    std::vector<RunDesc> out;
    for (const auto& r : t.runs) {
        std::string f;
        const TextAttributes& a = r.attributes;
        if (a.weight)
            f += "B";
        if (a.italic)
            f += "I";
        if (a.monospace)
            f += "C";
        if (a.strikethrough)
            f += "S";
        if (a.link)
            f += "L(" + *a.link + ")";
        out.push_back({ r.start, r.end, f });
    }
    return out;
}

TEST(InlineMarkdown, Cases)
{
    struct Case {
        const char* name;
        std::string input;
        std::string text;
        std::vector<RunDesc> runs;
    } cases[] = {
        { "escaped_emphasis", "\\*x\\*", "*x*", {} },
        { "unclosed_strong", "**a", "**a", {} },
        { "link_with_space", "[a](b c)", "a", { { 0, 1, "L(b c)" } } },
        { "bracket_only", "[a]", "[a]", {} },
        { "single_tilde", "~x~", "~x~", {} },
        { "strike", "~~x~~", "x", { { 0, 1, "S" } } },
        { "no_ranking", "*a **b** c*", "a b c", { { 0, 2, "I" }, { 2, 3, "I" }, { 3, 5, "I" } } },
        { "strong_with_em", "**a *b* c**", "a b c", { { 0, 2, "B" }, { 2, 3, "BI" }, { 3, 5, "B" } } },
        { "code_keeps_stars", "`a*b`", "a*b", { { 0, 3, "C" } } },
        { "code_escape", "`a\\`b`", "a`b", { { 0, 3, "C" } } },
        { "underscore_strong", "__x__ y", "x y", { { 0, 1, "B" } } },
        { "image_bang_literal", "![alt](p.png)", "!alt", { { 1, 4, "L(p.png)" } } },
        { "link_with_emphasis", "[a *b*](u)", "a b", { { 0, 2, "L(u)" }, { 2, 3, "IL(u)" } } },
        { "first_bracket_decides_url", "[a [b](v)](u)", "a b(u)", { { 0, 2, "L(v)" }, { 2, 3, "L(v)" } } },
        { "empty_url", "[x]()", "x", { { 0, 1, "L()" } } },
        { "backslash_non_punct", "a\\b", "a\\b", {} },
        { "lone_pair_literal", "**", "**", {} },
        { "empty_strong", "****", "", {} },
        { "plain", "hello", "hello", {} },
        { "utf8_passthrough", "*\xc3\xa9*", "\xc3\xa9", { { 0, 2, "I" } } },
    };
    for (const Case& c : cases) {
        StyledText t = inl(c.input);
        EXPECT_EQ(t.text, c.text) << c.name;
        EXPECT_EQ(runs_of(t), c.runs) << c.name;
        EXPECT_TRUE(t.paragraph_runs.empty());
    }
}

TEST(InlineMarkdown, LinkRunAttributes)
{
    StyledText t = parse_inline_markdown("[a](u)", Font::system(13));
    ASSERT_EQ(t.runs.size(), 1u);
    const TextAttributes& a = t.runs[0].attributes;
    EXPECT_EQ(a.font, Font::system(13));
    EXPECT_EQ(a.scale, 1.0);
    EXPECT_EQ(a.foreground, Color::role(ColorRole::AccentForeground));
    EXPECT_EQ(a.underline, LineDecoration {});
    EXPECT_FALSE(a.weight);
}

TEST(InlineMarkdown, HostileInputStaysFast)
{
    std::vector<std::string> inputs
        = { std::string(200000, '['), std::string(200000, '*'), std::string(200000, '_') };
    std::string alternating;
    for (int i = 0; i < 20000; ++i)
        alternating += "*_~~`";
    inputs.push_back(alternating);
    std::string links;
    for (int i = 0; i < 20000; ++i)
        links += "[a](";
    inputs.push_back(links);
    for (const std::string& input : inputs) {
        auto start = std::chrono::steady_clock::now();
        StyledText t = inl(input);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 5.0) << input.substr(0, 10);
        EXPECT_LE(t.text.size(), input.size());
    }
}

TEST(InlineMarkdown, CallerRunsMoveWithTheTextAndTakeTheMarkupOverThem)
{
    const Color red = Color::rgba(1, 0, 0, 1);
    auto own = [&](uint64_t start, uint64_t end) {
        TextRun r;
        r.start = start;
        r.end = end;
        r.attributes.edit().foreground = red;
        return r;
    };
    // The markup's flags as runs_of writes them, plus R where the caller's colour shows.
    auto described = [&](const StyledText& t) {
        std::vector<RunDesc> out = runs_of(t);
        for (size_t i = 0; i < out.size(); ++i)
            if (t.runs[i].attributes->foreground == red)
                out[i].flags += "R";
        return out;
    };
    struct Case {
        const char* name;
        std::string input;
        std::vector<TextRun> runs;
        std::string text;
        std::vector<RunDesc> expected;
    } cases[] = {
        { "a run after markup moves left", "**a** bc", { own(6, 8) }, "a bc",
            { { 0, 1, "B" }, { 2, 4, "R" } } },
        { "a run across markup is cut at its edges", "x **yz** w", { own(0, 10) }, "x yz w",
            { { 0, 2, "R" }, { 2, 4, "BR" }, { 4, 6, "R" } } },
        { "edges inside delimiters land on the next shown byte", "**ab**", { own(1, 5) }, "ab",
            { { 0, 2, "BR" } } },
        { "a run over a link's target shows nowhere", "[ab](http://x) c", { own(5, 13) }, "ab c",
            { { 0, 2, "L(http://x)" } } },
        { "a link takes its own colour over the caller's", "[ab](u)", { own(0, 7) }, "ab",
            { { 0, 2, "L(u)" } } },
        { "an escaped byte keeps its run", "a\\*b", { own(2, 3) }, "a*b", { { 1, 2, "R" } } },
        { "code spans keep their content", "`x` y", { own(0, 5) }, "x y", { { 0, 1, "CR" }, { 1, 3, "R" } } },
        { "two caller runs around a rolled-back opener", "a *b c", { own(0, 1), own(3, 4) }, "a *b c",
            { { 0, 1, "R" }, { 3, 4, "R" } } },
    };
    for (const Case& c : cases) {
        StyledText t = parse_inline_markdown(c.input, Font::style(Font::Body), c.runs);
        EXPECT_EQ(t.text, c.text) << c.name;
        EXPECT_EQ(described(t), c.expected) << c.name;
    }
    // Without caller runs the result is the plain parse.
    EXPECT_EQ(
        runs_of(parse_inline_markdown("**a** b", Font::style(Font::Body), {})), runs_of(inl("**a** b")));
}

}
