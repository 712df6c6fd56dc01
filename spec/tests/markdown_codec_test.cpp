#include <zub/spec/styled_codec.hpp>

#include <gtest/gtest.h>

#include "styled_runs.hpp"

using namespace zub::spec;

namespace {

using zub::spec::styled_runs::BASE;
using zub::spec::styled_runs::run;

TEST(WriteMarkdown, Examples)
{
    TextAttributes bold;
    bold.weight = FontWeight::Bold;
    TextAttributes heading = bold;
    heading.scale = 1.5;
    TextAttributes linked;
    linked.link = "u";
    TextAttributes all = bold;
    all.italic = true;
    all.strikethrough = LineDecoration {};
    all.monospace = true;
    ParagraphAttributes nested_item;
    nested_item.list = 1;
    nested_item.indent_level = 1;
    ParagraphAttributes numbered;
    numbered.list = 2;
    numbered.ordinal = 4;
    ParagraphAttributes deep;
    deep.indent = 48;
    ParagraphAttributes shallow;
    shallow.indent = 30;
    struct Case {
        const char* name;
        StyledText doc;
        std::string markdown;
    } cases[] = {
        { "nested_bullet_bold", { "x", { run(0, 1, bold) }, { { nested_item, 0, 1 } } }, "  - **x**" },
        { "heading_level_2", { "Title", { run(0, 5, heading) }, {} }, "## Title" },
        { "two_quotes", { "q", {}, { { deep, 0, 1 } } }, "> > q" },
        { "one_quote_rounded", { "q", {}, { { shallow, 0, 1 } } }, "> q" },
        { "escapes", { "a*b_[c]", {}, {} }, "a\\*b\\_\\[c\\]" },
        // Link text is escaped too, so that a "]" in it cannot end the link early.
        { "link_text_escaped", { "a*b_[c]", { run(0, 7, linked) }, {} }, "[a\\*b\\_\\[c\\]](u)" },
        { "all_marks", { "x", { run(0, 1, all) }, {} }, "***~~`x`~~***" },
        { "numbered", { "n", {}, { { numbered, 0, 1 } } }, "4. n" },
        { "newlines_kept", { "a\nb\n", {}, {} }, "a\nb\n" },
        { "empty", { "", {}, {} }, "" },
        { "other_escapes", { "\\`~", {}, {} }, "\\\\\\`\\~" },
        // What would open a block at the start of a line is escaped, so that the paragraph reads
        // back as a paragraph, here and in a CommonMark reader; so are "&" and "<".
        { "heading_marker", { "# x", {}, {} }, "\\# x" },
        { "numbered_marker", { "1. x", {}, {} }, "1\\. x" },
        { "numbered_paren", { "12) x", {}, {} }, "12\\) x" },
        { "ten_digits_are_no_marker", { "1234567890. x", {}, {} }, "1234567890. x" },
        { "bullet_markers", { "- x\n+ y\n* z", {}, {} }, "\\- x\n\\+ y\n\\* z" },
        { "quote_marker", { "> q", {}, {} }, "\\> q" },
        { "rule_and_underline", { "---\n===", {}, {} }, "\\---\n\\===" },
        { "marker_after_spaces", { "  - x", {}, {} }, "  \\- x" },
        { "marker_inside_item", { "- x", {}, { { nested_item, 0, 3 } } }, "  - \\- x" },
        { "markers_mid_line_kept", { "a # 1. - > b", {}, {} }, "a # 1. - > b" },
        { "ampersand_and_less_than", { "a &amp; <b>", {}, {} }, "a \\&amp; \\<b>" },
        { "hashes_in_heading", { "C# #", { run(0, 4, heading) }, {} }, "## C\\# \\#" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(write_markdown(c.doc, BASE), c.markdown) << c.name;
}

TEST(ReadMarkdown, Examples)
{
    {
        StyledText t = read_markdown("1. a\n7. b", BASE);
        EXPECT_EQ(t.text, "a\nb");
        ASSERT_EQ(t.paragraph_runs.size(), 2u);
        EXPECT_EQ(t.paragraph_runs[0].attributes.ordinal, 1u);
        EXPECT_EQ(t.paragraph_runs[1].attributes.ordinal, 2u);
        EXPECT_EQ(t.paragraph_runs[1].attributes.list, 2u);
    }
    {
        StyledText t = read_markdown("1. a\nplain\n5. b", BASE);
        ASSERT_EQ(t.paragraph_runs.size(), 2u);
        EXPECT_EQ(t.paragraph_runs[1].attributes.ordinal, 1u); // the plain line restarts the numbering
    }
    {
        StyledText t = read_markdown("> quote", BASE);
        EXPECT_EQ(t.text, "quote");
        ASSERT_EQ(t.paragraph_runs.size(), 1u);
        EXPECT_EQ(t.paragraph_runs[0].attributes.indent, 24);
        EXPECT_EQ(t.paragraph_runs[0].attributes.list, 0u);
    }
    {
        StyledText t = read_markdown("### T", BASE);
        EXPECT_EQ(t.text, "T");
        ASSERT_EQ(t.runs.size(), 1u);
        EXPECT_EQ(t.runs[0].attributes->scale, 1.17);
        EXPECT_EQ(t.runs[0].attributes->weight, FontWeight::Bold);
    }
    {
        StyledText t = read_markdown("# a *b*", BASE);
        EXPECT_EQ(t.text, "a b");
        ASSERT_EQ(t.runs.size(), 2u);
        EXPECT_EQ(t.runs[1].attributes->italic, true);
        EXPECT_EQ(t.runs[1].attributes->scale, 2.0);
        EXPECT_EQ(t.runs[0].end, 2u);
    }
    EXPECT_TRUE(read_markdown("####### T", BASE).runs.empty());
    EXPECT_EQ(read_markdown("####### T", BASE).text, "####### T");
    EXPECT_EQ(read_markdown("x", BASE).text, "x");
    EXPECT_EQ(read_markdown("x\n", BASE).text, "x\n");
    EXPECT_EQ(read_markdown("a\r\nb", BASE).text, "a\nb");
    EXPECT_EQ(read_markdown("", BASE).text, "");
    {
        StyledText t = read_markdown("    - deep", BASE);
        ASSERT_EQ(t.paragraph_runs.size(), 1u);
        EXPECT_EQ(t.paragraph_runs[0].attributes.indent_level, 2);
        EXPECT_EQ(t.text, "deep");
    }
}

TEST(MarkdownCodec, WriteThenReadKeepsWhatMarkdownCarries)
{
    TextAttributes bold;
    bold.weight = FontWeight::Bold;
    TextAttributes code;
    code.monospace = true;
    ParagraphAttributes item;
    item.list = 1;
    StyledText doc { "plain bold code\nitem", { run(6, 10, bold), run(11, 15, code) }, { { item, 16, 20 } } };
    StyledText back = read_markdown(write_markdown(doc, BASE), BASE);
    EXPECT_EQ(back.text, doc.text);
    ASSERT_EQ(back.runs.size(), 2u);
    EXPECT_EQ(back.runs[0].start, 6u);
    EXPECT_EQ(back.runs[0].attributes->weight, FontWeight::Bold);
    EXPECT_TRUE(back.runs[1].attributes->monospace);
    ASSERT_EQ(back.paragraph_runs.size(), 1u);
    EXPECT_EQ(back.paragraph_runs[0].attributes.list, 1u);
}

TEST(MarkdownCodec, BlockMarkersAndEntitiesInTextReadBackAsText)
{
    for (const char* text : { "# x", "###### x", "1. x", "12) y", "- x", "+ x", "* x", "> q", "---",
             "===", "  - x", "a &amp; <b>", "&lt;", "\\# x", "1\\. x" }) {
        StyledText doc { text, {}, {} };
        std::string written = write_markdown(doc, BASE);
        StyledText back = read_markdown(written, BASE);
        EXPECT_EQ(back.text, doc.text) << written;
        EXPECT_TRUE(back.runs.empty()) << written;
        EXPECT_TRUE(back.paragraph_runs.empty()) << written;
    }
}

TEST(ReadMarkdown, BytesThatAreNotUtf8BecomeReplacementCharacters)
{
    struct Case {
        const char* name;
        std::string markdown;
        std::string text;
    } cases[] = {
        { "lone_byte",
            "a\xff"
            "b",
            "a\uFFFD"
            "b" },
        { "truncated_sequence", "*\xe2\x82*", "\uFFFD" },
        { "overlong", "\xC0\xAF", "\uFFFD\uFFFD" },
        { "surrogate", "- \xED\xA0\x80", "\uFFFD\uFFFD\uFFFD" },
    };
    for (const Case& c : cases) {
        StyledText t = read_markdown(c.markdown, BASE);
        EXPECT_EQ(t.text, c.text) << c.name;
    }
}

TEST(MarkdownCodec, ReadDocumentsWriteAndReadBackToTheSameText)
{
    std::string brackets(300, '[');
    brackets += "x";
    for (int i = 0; i < 300; ++i)
        brackets += "](u)";
    const std::string inputs[]
        = { brackets, "[a](b) [c]](d) [[e](f)", "\\*x* `a\\`b` ~~s~~", "# h #\n> - [l](u)",
              "a\rb\n1. x\n  2) y", "**a** *b* __c__ _d_", "x\\", "[`a]`](u)", "\xff\xfe [\xc3](\xa9)" };
    for (const std::string& input : inputs) {
        StyledText doc = read_markdown(input, BASE);
        std::string written = write_markdown(doc, BASE);
        StyledText back = read_markdown(written, BASE);
        EXPECT_EQ(back.text, doc.text) << input << "\n" << written;
    }
}

}
