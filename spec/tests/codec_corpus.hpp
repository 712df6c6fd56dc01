#pragma once

// Random styled documents for the codec tests, with the characters that a codec must carry
// through as text: markup characters, block markers at line starts, non-Latin-1 and astral
// characters.
#include <zub/spec/styled_codec.hpp>

#include <cmath>
#include <random>
#include <string>

namespace zub::spec::corpus {

inline const BaseStyle BASE { Font::style(Font::Body), 16 };

enum class Codec { Html, Rtf, Markdown };

inline const char* name(Codec c) { return c == Codec::Html ? "html" : c == Codec::Rtf ? "rtf" : "markdown"; }

struct Generator {
    std::mt19937 rng;
    Codec codec;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool coin() { return pick(2) == 1; }

    // A word of letters, or now and then one of the characters a codec must escape or encode;
    // `first` words may be block markers ("#", "1.", "-", ">"), which a writer must keep text.
    std::string word(bool first)
    {
        static const char* const hostile[] = { "<", "&", "a&b", "1<2", "<b>", "\\", "{x}", "*x*", "[x](y)",
            "~~", "`", "_", "é", "€", "中文", "😀", "𝔸", "&amp;", "\"q\"", "'" };
        static const char* const markers[] = { "#", "##", "1.", "2)", "-", "+", "*", ">", "=", "---" };
        int roll = pick(10);
        if (roll == 0)
            return hostile[pick(static_cast<int>(std::size(hostile)))];
        if (first && roll == 1)
            return markers[pick(static_cast<int>(std::size(markers)))];
        std::string out;
        int letters = 1 + pick(5);
        for (int l = 0; l < letters; ++l)
            out += static_cast<char>('a' + pick(26));
        return out;
    }
    double channel() { return pick(256) / 255.0; }

    TextAttributes attributes()
    {
        TextAttributes a;
        if (coin())
            a.weight = FontWeight::Bold;
        a.italic = coin();
        a.monospace = pick(4) == 0;
        if (pick(3) == 0)
            a.strikethrough = LineDecoration {};
        if (codec != Codec::Markdown) {
            if (pick(3) == 0)
                a.underline = LineDecoration { std::nullopt,
                    codec == Codec::Rtf ? static_cast<UnderlinePattern>(pick(4)) : UnderlinePattern::Single };
            if (pick(3) == 0)
                a.foreground = Color::rgba(channel(), channel(), channel(), 1);
            if (pick(4) == 0)
                a.background = Color::rgba(channel(), channel(), channel(), 1);
            int size = pick(4);
            if (size == 1 || size == 3)
                a.scale = pick(2) ? 1.5 : 2;
            if (size == 2 || size == 3)
                a.font = Font::system(pick(2) ? 12 : 20);
        }
        if (codec != Codec::Rtf && pick(4) == 0)
            a.link = "http://example.org/" + std::to_string(pick(3));
        return a;
    }

    ParagraphAttributes paragraph()
    {
        ParagraphAttributes p;
        if (codec == Codec::Markdown) {
            p.list = static_cast<uint32_t>(pick(3));
            if (p.list == 2)
                p.ordinal = 1;
            if (p.list != 0)
                p.indent_level = static_cast<uint8_t>(pick(3));
            p.indent = 24.0 * pick(3);
            return p;
        }
        if (codec == Codec::Html) {
            p.list = static_cast<uint32_t>(pick(6) < 4 ? 0 : pick(2) + 1);
            if (p.list == 2)
                p.ordinal = static_cast<uint32_t>(1 + pick(9));
        }
        p.alignment = static_cast<uint8_t>(pick(4));
        p.indent_level = static_cast<uint8_t>(pick(2));
        p.indent = pick(3) * 6.0;
        p.space_before = pick(3) * 2.0;
        p.space_after = pick(2) * 4.0;
        return p;
    }

    StyledText document()
    {
        StyledText doc;
        int paragraphs = 1 + pick(4);
        std::vector<TextRun> raw;
        for (int i = 0; i < paragraphs; ++i) {
            if (i)
                doc.text += '\n';
            uint64_t start = doc.text.size();
            int words = 1 + pick(4);
            for (int w = 0; w < words; ++w) {
                if (w)
                    doc.text += ' ';
                doc.text += word(w == 0);
            }
            uint64_t end = doc.text.size();
            // Runs inside the paragraph, ascending and non-overlapping.
            uint64_t at = start;
            while (at < end) {
                uint64_t len = 1 + static_cast<uint64_t>(pick(static_cast<int>(end - at)));
                if (coin())
                    raw.push_back({ attributes(), at, at + len });
                at += len;
            }
            ParagraphAttributes p = paragraph();
            if (!p.is_neutral())
                doc.paragraph_runs.push_back({ p, start, end + (i + 1 < paragraphs ? 1 : 0) });
        }
        doc.runs = StyledText::from_runs(std::move(raw), BASE);
        doc.normalize();
        return doc;
    }
};

// The character attributes a codec carries, as comparable text.
inline std::string carried(const ResolvedAttributes& r, Codec codec)
{
    std::string out;
    if (r.weight && static_cast<uint8_t>(*r.weight) >= 5)
        out += "B";
    if (r.italic)
        out += "I";
    if (r.monospace)
        out += "M";
    if (r.strikethrough)
        out += "S";
    if (codec != Codec::Markdown) {
        if (r.underline)
            out += codec == Codec::Rtf ? "U" + std::to_string(int(r.underline->pattern)) : "U";
        auto colour = [](const Rgba& c) {
            return std::to_string(int(c.red * 255 + 0.5)) + "," + std::to_string(int(c.green * 255 + 0.5))
                + "," + std::to_string(int(c.blue * 255 + 0.5));
        };
        if (r.foreground)
            out += "c" + colour(*r.foreground);
        if (r.background)
            out += "g" + colour(*r.background);
        double size = (r.font.tag == Font::System || r.font.tag == Font::Family) ? r.font.size : 16;
        out += "z" + shortest_decimal(std::round(r.scale * size * 100) / 100);
    }
    if (codec != Codec::Rtf && r.link)
        out += "L" + *r.link;
    return out;
}

inline std::string carried(const ParagraphAttributes& p, Codec codec)
{
    if (codec == Codec::Markdown)
        return "list"
            + std::to_string(p.list == 0 ? 0
                    : p.list == 1        ? 1
                                         : 2)
            + "/lvl" + std::to_string(p.list ? p.indent_level : 0) + "/in" + shortest_decimal(p.indent);
    std::string list = codec != Codec::Html || p.list == 0 ? "0"
        : p.list == 1                                      ? "1"
                                                           : "2#" + std::to_string(p.ordinal);
    return "list" + list + "/al" + std::to_string(p.alignment) + "/in"
        + shortest_decimal(p.indent_level * INDENT_STEP + p.indent) + "/sb" + shortest_decimal(p.space_before)
        + "/sa" + shortest_decimal(p.space_after);
}

}
