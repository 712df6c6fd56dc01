#include <zub/spec/styled_codec.hpp>

#include <gtest/gtest.h>
#include <thread>

#include "styled_runs.hpp"

using namespace zub::spec;

namespace {

using zub::spec::styled_runs::BASE;
using zub::spec::styled_runs::run;

// Every attribute with an HTML form at once.
TextAttributes everything()
{
    TextAttributes all;
    all.weight = FontWeight::Bold;
    all.italic = true;
    all.underline = LineDecoration {};
    all.strikethrough = LineDecoration {};
    all.monospace = true;
    all.link = std::string("a&b");
    all.foreground = Color::rgba(1, 0, 0, 1);
    all.background = Color::rgba(0, 0, 1, 1);
    all.scale = 1.5;
    all.font = Font::system(20);
    return all;
}

TEST(WriteHtml, Examples)
{
    const TextAttributes all = everything();
    ParagraphAttributes centred;
    centred.alignment = 1;
    centred.indent_level = 1;
    centred.indent = 6;
    centred.space_before = 4;
    ParagraphAttributes item;
    item.list = 1;
    auto numbered = [](uint32_t ordinal) {
        ParagraphAttributes p;
        p.list = 2;
        p.ordinal = ordinal;
        return p;
    };
    TextAttributes scaled_size;
    scaled_size.scale = 1.5;
    scaled_size.font = Font::system(20);
    TextAttributes scaled;
    scaled.scale = 1.5;
    TextAttributes orange;
    orange.foreground = Color::rgba(1, 0.5, 0, 1);
    TextAttributes medium;
    medium.weight = FontWeight::Medium;
    medium.small_caps = true;
    struct Case {
        const char* name;
        StyledText doc;
        std::string html;
    } cases[] = {
        { "two_paragraphs", { "Hello\nWorld", {}, {} }, "<p>Hello</p>\n<p>World</p>\n" },
        { "trailing_newline", { "Hi\n", {}, {} }, "<p>Hi</p>\n<p></p>\n" },
        { "empty", { "", {}, {} }, "" },
        { "everything", { "x", { run(0, 1, all) }, {} },
            "<p><a href=\"a&amp;b\"><span "
            "style=\"color:#ff0000;background-color:#0000ff;font-size:30px;\">"
            "<b><i><u><s><code>x</code></s></u></i></b></span></a></p>\n" },
        { "paragraph_style", { "a", {}, { { centred, 0, 1 } } },
            "<p style=\"text-align:center;margin-inline-start:30px;margin-block-start:4px;\">a</p>\n" },
        { "list_item", { "a", {}, { { item, 0, 1 } } }, "<ul>\n<li>a</li>\n</ul>\n" },
        // Numbered items stand in an "ol", so that a browser numbers them, with their numbers.
        { "numbered_items",
            { "a\nb\nc", {}, { { numbered(3), 0, 2 }, { numbered(4), 2, 4 }, { item, 4, 5 } } },
            "<ol>\n<li value=\"3\">a</li>\n<li value=\"4\">b</li>\n</ol>\n<ul>\n<li>c</li>\n</ul>\n" },
        { "list_then_paragraph", { "a\nb", {}, { { item, 0, 2 } } }, "<ul>\n<li>a</li>\n</ul>\n<p>b</p>\n" },
        // One font-size declaration for a scale and a size: a browser keeps only the last of two.
        { "scale_and_size", { "x", { run(0, 1, scaled_size) }, {} },
            "<p><span style=\"font-size:30px;\">x</span></p>\n" },
        { "scale_only", { "x", { run(0, 1, scaled) }, {} },
            "<p><span style=\"font-size:1.5em;\">x</span></p>\n" },
        // Channels are rounded, halves away from zero (0.5 × 255 = 127.5 gives 80).
        { "colour_rounding", { "x", { run(0, 1, orange) }, {} },
            "<p><span style=\"color:#ff8000;\">x</span></p>\n" },
        { "escaping", { "<\"'&>", {}, {} }, "<p>&lt;&quot;'&amp;&gt;</p>\n" },
        { "no_html_form", { "ab", { run(0, 1, medium) }, {} }, "<p>ab</p>\n" },
        { "run_clipped_to_paragraphs", { "ab\ncd", { run(1, 4, all) }, {} },
            "<p>a<a href=\"a&amp;b\"><span "
            "style=\"color:#ff0000;background-color:#0000ff;font-size:30px;\">"
            "<b><i><u><s><code>b</code></s></u></i></b></span></a></p>\n<p><a href=\"a&amp;b\"><span "
            "style=\"color:#ff0000;background-color:#0000ff;font-size:30px;\"><b><i><u><s><"
            "code>c</code>"
            "</s></u></i></b></span></a>d</p>\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(write_html(c.doc, BASE), c.html) << c.name;
}

std::string describe_runs(const StyledText& t)
{
    std::string out;
    for (const TextRun& r : t.runs) {
        const TextAttributes& a = r.attributes;
        out += std::to_string(r.start) + ".." + std::to_string(r.end) + ":";
        if (a.weight)
            out += "B";
        if (a.italic)
            out += "I";
        if (a.underline)
            out += "U";
        if (a.strikethrough)
            out += "S";
        if (a.monospace)
            out += "M";
        if (a.link)
            out += "L(" + *a.link + ")";
        if (a.scale != 1.0)
            out += "x" + shortest_decimal(a.scale);
        if (a.font.tag == Font::System)
            out += "f" + shortest_decimal(a.font.size);
        if (a.foreground) {
            Rgba c = resolve_color(*a.foreground);
            out += "c(" + shortest_decimal(c.red) + "," + shortest_decimal(c.green) + ","
                + shortest_decimal(c.blue) + ")";
        }
        if (a.background)
            out += "bg";
        out += " ";
    }
    return out;
}

std::string describe_paragraphs(const StyledText& t)
{
    std::string out;
    for (const ParagraphRun& p : t.paragraph_runs)
        out += std::to_string(p.start) + ".." + std::to_string(p.end) + ":list"
            + std::to_string(p.attributes.list) + "#" + std::to_string(p.attributes.ordinal) + "/lvl"
            + std::to_string(p.attributes.indent_level) + "/in" + shortest_decimal(p.attributes.indent)
            + "/al" + std::to_string(p.attributes.alignment) + " ";
    return out;
}

TEST(ReadHtml, Examples)
{
    struct Case {
        const char* name;
        std::string html;
        std::string text;
        std::string runs;
        std::string paragraphs;
    } cases[] = {
        { "paragraphs", "<p>a</p><p>b</p>", "a\nb", "", "" },
        // Text an HTML parser keeps: a "<" that opens no tag is a character.
        { "lone_less_than", "1 < 2 and 3 > 2", "1 < 2 and 3 > 2", "", "" },
        { "less_than_before_digit_and_slash", "a<1 b</ c<", "a<1 b</ c<", "", "" },
        // Comments, declarations and void elements open no style level.
        { "comment_inside_bold", "<b>a<!--c-->b</b>c", "abc", "0..2:B ", "" },
        { "comment_with_tags", "<b>a<!-- <i> x > y --></b>c", "ac", "0..1:B ", "" },
        { "image_inside_bold", "<b>a<img src=\"x.png\">b</b>c", "abc", "0..2:B ", "" },
        { "void_end_tag_closes_nothing", "<b>a</img>b</b>c", "abc", "0..2:B ", "" },
        { "doctype", "<!DOCTYPE html><?xml version=\"1.0\"?><b>a</b>b", "ab", "0..1:B ", "" },
        // A paragraph inside an item or a quote stays part of it.
        { "paragraph_in_item", "<ol><li><p>x</p></li><li><p>y</p></li></ol>", "x\ny", "",
            "0..2:list2#1/lvl0/in0/al0 2..3:list2#2/lvl0/in0/al0 " },
        { "paragraph_in_quote", "<blockquote><p>q</p></blockquote>", "q", "", "0..1:list0#0/lvl0/in24/al0 " },
        { "nested_quotes", "<blockquote><blockquote><p>q</p></blockquote></blockquote>", "q", "",
            "0..1:list0#0/lvl0/in48/al0 " },
        { "list_in_quote", "<blockquote><ul><li>i</li></ul></blockquote>", "i", "",
            "0..1:list1#0/lvl0/in24/al0 " },
        // Item numbers as written.
        { "start_and_value", "<ol start=\"3\"><li>a</li><li value=\"7\">b</li><li>c</li></ol>", "a\nb\nc", "",
            "0..2:list2#3/lvl0/in0/al0 2..4:list2#7/lvl0/in0/al0 4..5:list2#8/lvl0/in0/al0 " },
        // Bytes that are not UTF-8 become U+FFFD, one for each ill-formed sequence.
        { "invalid_utf8",
            "a\xff\xfe"
            "b\xe2\x82"
            "c\xC0\xA0",
            "a\uFFFD\uFFFD"
            "b\uFFFD"
            "c\uFFFD\uFFFD",
            "", "" },
        { "bold_then_plain", "<b>bold</b> plain", "bold plain", "0..4:B ", "" },
        { "bullets", "<ul><li>x</li><li>y</li></ul>", "x\ny", "",
            "0..2:list1#0/lvl0/in0/al0 2..3:list1#0/lvl0/in0/al0 " },
        { "numbered", "<ol><li>x</li><li>y</li></ol>", "x\ny", "",
            "0..2:list2#1/lvl0/in0/al0 2..3:list2#2/lvl0/in0/al0 " },
        { "nested", "<ul><li>a<ul><li>b</li></ul></li></ul>", "a\nb", "",
            "0..2:list1#0/lvl0/in0/al0 2..3:list1#0/lvl1/in0/al0 " },
        { "entities", "a&lt;b &amp;c &unknown; &#x41;&#66;", "a<b &c &unknown; AB", "", "" },
        { "bad_entities", "&#xD800; &#-1; &#X41; &;&toolongname12;",
            "&#xD800; &#-1; &#X41; &;&toolongname12;", "", "" },
        { "plus_entity", "&#+65;&apos;&#39;&quot;", "A''\"", "", "" },
        { "style_skipped", "x<style>p{color:red}</style>y", "xy", "", "" },
        { "script_case_insensitive", "x<script>a</SCRIPT>y", "xy", "", "" },
        { "unterminated_style", "x<style>never closed", "x", "", "" },
        { "pt_size", "<span style=\"font-size:12pt\">t</span>", "t", "0..1:f16 ", "" },
        { "percent_size", "<span style=\"font-size:150%\">t</span>", "t", "0..1:x1.5 ", "" },
        { "em_and_px", "<span style='font-size: 2em'>a</span><span style=font-size:10px>b</span>", "ab",
            "0..1:x2 1..2:f10 ", "" },
        { "nbsp_collapses", "a&nbsp;&nbsp;b", "a b", "", "" },
        { "leading_space", "  hello", " hello", "", "" },
        { "space_before_block", "  <p>x</p>", "x", "", "" },
        { "heading", "<h2>T</h2>x", "T\nx", "0..1:Bx1.5 ", "" },
        { "link", "<a href=\"http://x/?a=1&b\">l</a>", "l", "0..1:L(http://x/?a=1&b) ", "" },
        { "link_without_href", "<a name=x>l</a>", "l", "", "" },
        { "unterminated_tag", "ab<b unterminated", "ab", "", "" },
        { "br", "a<br>b<br/>c", "a\nb\nc", "", "" },
        { "inline_css", "<span style=\"color:rgb(255, 0, 0); font-weight:700; font-style:italic\">r</span>",
            "r", "0..1:BIc(1,0,0) ", "" },
        { "hex_colour", "<span style=\"color:#00f\">b</span>", "b", "0..1:c(0,0,1) ", "" },
        { "bad_colour_clears", "<span style=\"color:#00f\"><span style=\"color:nope\">b</span></span>", "b",
            "", "" },
        { "weight_normal_clears", "<b><span style=\"font-weight:400\">x</span></b>", "x", "", "" },
        { "decorations", "<u>a</u><del>b</del><kbd>c</kbd><em>d</em>", "abcd", "0..1:U 1..2:S 2..3:M 3..4:I ",
            "" },
        { "text_decoration", "<span style=\"text-decoration: underline line-through\">x</span>", "x",
            "0..1:US ", "" },
        { "font_family",
            "<span style=\"font-family: Courier New\">x</span><span style=\"font-family:Sans\">y</span>",
            "xy", "0..1:M ", "" },
        { "colour_on_block_ignored", "<p style=\"color:red;text-align:right;margin-left:10px\">x</p>", "x",
            "", "0..1:list0#0/lvl0/in10/al2 " },
        { "blockquote", "<blockquote>q</blockquote>", "q", "", "0..1:list0#0/lvl0/in24/al0 " },
        { "unbalanced_closers", "</b></i>a</p>b", "a\nb", "", "" },
        { "data_href_taken", "<a data-href=\"x\">l</a>", "l", "0..1:L(x) ", "" },
        { "whitespace_runs", "a \n\t b", "a b", "", "" },
    };
    for (const Case& c : cases) {
        StyledText t = read_html(c.html, BASE);
        EXPECT_EQ(t.text, c.text) << c.name;
        EXPECT_EQ(describe_runs(t), c.runs) << c.name;
        EXPECT_EQ(describe_paragraphs(t), c.paragraphs) << c.name;
    }
}

TEST(ReadHtml, DeepNestingIsBounded)
{
    std::string html;
    for (int i = 0; i < 100000; ++i)
        html += "<b><ul><li>";
    html += "x";
    for (int i = 0; i < 100000; ++i)
        html += "</li></ul></b>";
    html += "tail";
    StyledText t = read_html(html, BASE);
    EXPECT_NE(t.text.find('x'), std::string::npos);
    EXPECT_EQ(t.text.substr(t.text.size() - 4), "tail");
    // Every frame was popped again: the tail is unstyled.
    ASSERT_FALSE(t.runs.empty());
    EXPECT_LE(t.runs.back().end, t.text.size() - 4);
}

TEST(StyledCodecs, EntryPointsUseSize16AndTheGivenFont)
{
    StyledText doc { "Hi", {}, {} };
    EXPECT_EQ(styled_to_html(doc, Font::style(Font::Body)), "<p>Hi</p>\n");
    StyledText back = styled_from_html("<span style=\"font-size:20px\">a</span>", Font::system(20));
    EXPECT_TRUE(back.runs.empty()); // a run in the base font only is neutral
}

TEST(ParseHexColor, Forms)
{
    struct Case {
        const char* text;
        std::optional<Rgba> expected;
    } cases[] = {
        { "#f00", Rgba { 1, 0, 0, 1 } },
        { " 0f0 ", Rgba { 0, 1, 0, 1 } },
        { "#0000ff80", Rgba { 0, 0, 1, 128 / 255.0 } },
        { "#FFFF", Rgba { 1, 1, 1, 1 } },
        { "#12345", std::nullopt },
        { "red", std::nullopt },
        { "", std::nullopt },
        { "##fff", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_hex_color(c.text), c.expected) << c.text;
}

}
