#include <zub/spec/styled_codec.hpp>

#include <gtest/gtest.h>

#include "styled_runs.hpp"

using namespace zub::spec;

namespace {

using zub::spec::styled_runs::BASE;
using zub::spec::styled_runs::run;

const std::string HEADER = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}{\\f1 Courier New;}}";

TEST(WriteRtf, Examples)
{
    TextAttributes piece;
    piece.weight = FontWeight::Bold;
    piece.italic = true;
    piece.underline = LineDecoration { std::nullopt, UnderlinePattern::Double };
    piece.strikethrough = LineDecoration {};
    piece.scale = 1.5;
    piece.foreground = Color::rgba(1, 0, 0, 1);
    piece.background = Color::rgba(1, 1, 0, 1);
    piece.monospace = true;
    ParagraphAttributes numbered;
    numbered.list = 2;
    numbered.ordinal = 3;
    numbered.indent_level = 1;
    numbered.space_before = 6;
    ParagraphAttributes bullet;
    bullet.list = 1;
    bullet.alignment = 3;
    bullet.space_after = 1.025;
    TextAttributes dotted;
    dotted.underline = LineDecoration { std::nullopt, UnderlinePattern::Dotted };
    dotted.font = Font::system(16.004); // within 0.01 of the base size: no \fs
    TextAttributes wavy;
    wavy.underline = LineDecoration { Color::rgba(0, 1, 0, 1), UnderlinePattern::Wavy };
    wavy.foreground = Color::rgba(1, 0, 0, 1); // the same colour as before reuses its index
    struct Case {
        const char* name;
        StyledText doc;
        std::string rtf;
    } cases[] = {
        { "plain", { "Hi", {}, {} }, HEADER + "{\\colortbl;}\\fs32\n\\pard\\ql {Hi}\\par\n}" },
        { "styled_piece", { "text", { run(0, 4, piece) }, {} },
            HEADER
                + "{\\colortbl;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\\fs32\n"
                  "\\pard\\ql {\\b\\i\\uldb\\strike\\fs48\\cf1\\highlight2\\f1 text}\\par\n}" },
        { "escapes",
            { "\xc3\xa9\xf0\x9f\x98\x80"
              "a{b}\\",
                {}, {} },
            HEADER + "{\\colortbl;}\\fs32\n\\pard\\ql {\\u233?\\u-10179?\\u-8704?a\\{b\\}\\\\}\\par\n}" },
        { "numbered_paragraph", { "n", {}, { { numbered, 0, 1 } } },
            HEADER + "{\\colortbl;}\\fs32\n\\pard\\ql\\li480\\sb120 3.\\tab {n}\\par\n}" },
        { "bullet_paragraph", { "b", {}, { { bullet, 0, 1 } } },
            HEADER + "{\\colortbl;}\\fs32\n\\pard\\qj\\sa21\\bullet\\tab {b}\\par\n}" },
        { "dotted_and_wavy", { "ab", { run(0, 1, dotted), run(1, 2, wavy) }, {} },
            HEADER
                + "{\\colortbl;\\red255\\green0\\blue0;}\\fs32\n\\pard\\ql {\\uld a}{\\ulwave\\cf1 "
                  "b}\\par\n}" },
        { "two_paragraphs", { "a\nb", {}, {} },
            HEADER + "{\\colortbl;}\\fs32\n\\pard\\ql {a}\\par\n\\pard\\ql {b}\\par\n}" },
        { "empty", { "", {}, {} }, HEADER + "{\\colortbl;}\\fs32\n}" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(write_rtf(c.doc, BASE), c.rtf) << c.name;
}

TEST(WriteRtf, FamilyNameIsEscaped)
{
    BaseStyle odd { Font::named("Evil}{\\b;Name", 12), 16 };
    std::string rtf = write_rtf({ "x", {}, {} }, odd);
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0 Evil\\}\\{\\\\bName;}{\\f1 Courier New;}}"), std::string::npos)
        << rtf;
    // The document still reads back as just its text.
    EXPECT_EQ(read_rtf(rtf, odd).text, "x");
}

std::string describe(const StyledText& t)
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
            out += "U" + std::to_string(int(a.underline->pattern));
        if (a.strikethrough)
            out += "S";
        if (a.monospace)
            out += "M";
        if (a.font.tag == Font::System)
            out += "f" + shortest_decimal(a.font.size);
        if (a.foreground) {
            Rgba c = resolve_color(*a.foreground);
            out += "c(" + shortest_decimal(c.red) + "," + shortest_decimal(c.green) + ","
                + shortest_decimal(c.blue) + "," + shortest_decimal(c.alpha) + ")";
        }
        if (a.background)
            out += "bg";
        out += " ";
    }
    for (const ParagraphRun& p : t.paragraph_runs)
        out += "P" + std::to_string(p.start) + ".." + std::to_string(p.end) + "/al"
            + std::to_string(p.attributes.alignment) + "/in" + shortest_decimal(p.attributes.indent) + "/sb"
            + shortest_decimal(p.attributes.space_before) + " ";
    return out;
}

TEST(ReadRtf, Examples)
{
    struct Case {
        const char* name;
        std::string rtf;
        std::string text;
        std::string runs;
    } cases[] = {
        { "bold_group", "{\\rtf1 {\\b bold} plain}", "bold plain", "0..4:B " },
        { "hex_and_unicode", "{\\rtf1 caf\\'e9 \\u8364? x}", "caf\xc3\xa9 \xe2\x82\xac x", "" },
        { "font_table", "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fmodern Courier New;}}\\f1 mono\\f0 text}",
            "monotext", "0..4:M " },
        { "font_by_name", "{\\rtf1{\\fonttbl{\\f3 Menlo;}}\\f3 m}", "m", "0..1:M " },
        { "colour_table", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 red\\cf0 black}", "redblack",
            "0..3:c(1,0,0,1) " },
        { "paragraphs", "{\\rtf1 a\\par b\\par}", "a\nb", "" },
        { "ignorable_destination", "{\\rtf1{\\*\\generator x}y}", "y", "" },
        { "surrogate_pair", "{\\rtf1 \\u-10179?\\u-8704?}", "\xf0\x9f\x98\x80", "" },
        { "lone_surrogate", "{\\rtf1 \\u-10179?x}", "\xef\xbf\xbdx", "" },
        { "escapes", "{\\rtf1 \\{\\}\\\\\\~}", "{}\\~", "" },
        { "invalid_hex_dropped", "{\\rtf1 a\\'zzb}", "ab", "" },
        { "line_and_symbols", "{\\rtf1 a\\line b\\tab\\bullet\\emdash}", "a\nb\t\xe2\x80\xa2\xe2\x80\x94",
            "" },
        { "size_and_plain", "{\\rtf1 \\fs32 same\\fs48 big\\plain n}", "samebign", "4..7:f24 " },
        { "underlines", "{\\rtf1 \\ul a\\ulnone b\\uldb c\\ul0 d\\strike e\\strike0}", "abcde",
            "0..1:U0 2..3:U1 4..5:S " },
        { "unbalanced", "}}}{\\rtf1 x}}}", "x", "" },
        { "paragraph_attrs", "{\\rtf1\\pard\\qc\\li480\\sb120 c\\par}", "c", "P0..1/al1/in24/sb6 " },
        { "skipped_info", "{\\rtf1{\\info{\\title t}}body}", "body", "" },
        { "latin1_byte", "{\\rtf1 \xe9}", "\xc3\xa9", "" },
        { "unterminated_tables", "{\\rtf1{\\colortbl;\\red1", "", "" },
        { "long_word_ignored", "{\\rtf1 \\abcdefghijklmnopqrstuvwxyz x}", "x", "" },
        // "\\ucN" fallback characters after "\\u" are skipped, whatever they are: a "\\'hh"
        // escape, a byte, a control word; a brace ends them, and the count is the group's.
        { "fallback_hex", "{\\rtf1\\ansi\\ansicpg1252 \\u8364\\'80 x}", "\u20AC x", "" },
        { "fallback_two", "{\\rtf1\\uc2 \\u8364\\'80\\'80x}", "\u20ACx", "" },
        { "fallback_none", "{\\rtf1\\uc0 \\u8364 x}", "\u20ACx", "" },
        { "fallback_word", "{\\rtf1 \\u8364\\bullet x}", "\u20ACx", "" },
        { "fallback_ends_at_brace", "{\\rtf1\\uc3 \\u8364{y}}", "\u20ACy", "" },
        { "fallback_count_is_per_group", "{\\rtf1{\\uc2 \\u8364??}\\u8364?z}", "\u20AC\u20ACz", "" },
        // Bytes go by the document's code page, 1252 unless it names another.
        { "default_code_page", "{\\rtf1\\ansi \\'93q\\'94 \\'80}", "\u201Cq\u201D \u20AC", "" },
        { "raw_byte_code_page", "{\\rtf1\\ansi \x93q\x94}", "\u201Cq\u201D", "" },
        { "cyrillic_code_page", "{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1}", "\u0410\u0431", "" },
        { "greek_code_page", "{\\rtf1\\ansi\\ansicpg1253 \\'e1}", "\u03B1", "" },
        { "unknown_code_page", "{\\rtf1\\ansi\\ansicpg99999 \\'93}", "\u201C", "" },
    };
    for (const Case& c : cases) {
        StyledText t = read_rtf(c.rtf, BASE);
        EXPECT_EQ(t.text, c.text) << c.name;
        EXPECT_EQ(describe(t), c.runs) << c.name;
    }
}

TEST(RtfCodec, WriteThenReadKeepsWhatRtfCarries)
{
    TextAttributes a;
    a.weight = FontWeight::Bold;
    a.italic = true;
    a.underline = LineDecoration { std::nullopt, UnderlinePattern::Wavy };
    a.foreground = Color::rgba(0.5, 0.25, 1, 0.5);
    TextAttributes b;
    b.strikethrough = LineDecoration {};
    b.monospace = true;
    b.scale = 2;
    ParagraphAttributes p;
    p.alignment = 2;
    p.indent_level = 1;
    p.indent = 3;
    p.space_before = 2;
    StyledText doc { "Bold \xc3\xa9 x\nmono", { run(0, 7, a), run(10, 14, b) }, { { p, 10, 14 } } };
    StyledText back = read_rtf(write_rtf(doc, BASE), BASE);
    EXPECT_EQ(back.text, doc.text);
    EXPECT_EQ(describe(back),
        "0..7:BIU3c(0.5019607843137255,0.25098039215686274,1,1) 10..14:SMf32 P10..14/al2/in27/sb2 ");
}

TEST(ReadRtf, DeepNestingIsBounded)
{
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 200000; ++i)
        rtf += "{\\b ";
    rtf += "x";
    for (int i = 0; i < 200000; ++i)
        rtf += "}";
    rtf += " tail}";
    StyledText t = read_rtf(rtf, BASE);
    EXPECT_EQ(t.text, "x tail");
    EXPECT_EQ(describe(t), "0..1:B ");
}

}
