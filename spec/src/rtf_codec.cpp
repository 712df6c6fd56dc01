#include <zub/spec/styled_codec.hpp>

#include <zub/process/utf8.hpp>
#include <zub/spec/keys.hpp>
#include <zub/spec/text_util.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

#include <unicode/ucnv.h>

#include "attribute_sets.hpp"
#include "reader_document.hpp"
#include "writer_support.hpp"

namespace zub::spec {

using zub::process::utf8::hex_digit_value;

namespace {

    // Rounded half away from zero into a signed 64-bit number (NaN gives 0, saturating).
    int64_t rounded(double x)
    {
        double v = std::round(x);
        if (std::isnan(v))
            return 0;
        if (v >= 9.2e18)
            return std::numeric_limits<int64_t>::max();
        if (v <= -9.2e18)
            return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(v);
    }

    int64_t twips(double x) { return rounded(x * 20.0); }

    // Decodes the scalar at `at` (invalid bytes count as U+FFFD, one byte each).
    char32_t next_scalar(std::string_view text, size_t& at)
    {
        unsigned char b = static_cast<unsigned char>(text[at]);
        size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (len > 1 && at + len <= text.size())
            if (auto c = utf8_single(text.substr(at, len))) {
                at += len;
                return *c;
            }
        at += 1;
        return b < 0x80 ? b : 0xFFFD;
    }

    // Backslash and braces escaped, characters above U+007F as "\\uN?" UTF-16 units.
    void write_rtf_text(std::string_view text, std::string& out)
    {
        size_t at = 0;
        while (at < text.size()) {
            char32_t c = next_scalar(text, at);
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c > 0x7F) {
                auto unit = [&](uint32_t u) { out += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?"; };
                if (c > 0xFFFF) {
                    uint32_t v = c - 0x10000;
                    unit(0xD800 + (v >> 10));
                    unit(0xDC00 + (v & 0x3FF));
                } else {
                    unit(c);
                }
            } else {
                out += static_cast<char>(c);
            }
        }
    }

}

std::string write_rtf(const StyledText& doc, const BaseStyle& base)
{
    std::vector<Rgba> colours;
    auto colour_index = [&](const Rgba& c) {
        for (size_t i = 0; i < colours.size(); ++i) {
            const Rgba& e = colours[i];
            if (e.red == c.red && e.green == c.green && e.blue == c.blue && e.alpha == c.alpha)
                return i + 1;
        }
        colours.push_back(c);
        return colours.size();
    };
    std::string body;
    std::string_view text = doc.text;
    writer::Segments segments(doc, base.font);
    for (const writer::Paragraph& para : writer::paragraphs(doc)) {
        const ParagraphAttributes& p = para.attributes;
        body += "\\pard";
        static const char* const align[] = { "\\ql", "\\qc", "\\qr", "\\qj" };
        body += p.alignment < 4 ? align[p.alignment] : "\\ql";
        double x = p.indent_level * INDENT_STEP + p.indent;
        if (x > 0)
            body += "\\li" + std::to_string(twips(x));
        if (p.space_before > 0)
            body += "\\sb" + std::to_string(twips(p.space_before));
        if (p.space_after > 0)
            body += "\\sa" + std::to_string(twips(p.space_after));
        if (p.list == 0)
            body += " ";
        else if (p.list == 1)
            body += "\\bullet\\tab ";
        else
            body += " " + std::to_string(p.ordinal) + ".\\tab ";
        segments.each(para.start, para.end, [&](uint64_t a, uint64_t b, const ResolvedAttributes& r) {
            body += "{";
            size_t words_at = body.size();
            if (r.weight && static_cast<uint8_t>(*r.weight) >= 5)
                body += "\\b";
            if (r.italic)
                body += "\\i";
            if (r.underline) {
                switch (r.underline->pattern) {
                case UnderlinePattern::Double:
                    body += "\\uldb";
                    break;
                case UnderlinePattern::Dotted:
                    body += "\\uld";
                    break;
                case UnderlinePattern::Wavy:
                    body += "\\ulwave";
                    break;
                default:
                    body += "\\ul";
                }
            }
            if (r.strikethrough)
                body += "\\strike";
            double size
                = (r.font.tag == Font::System || r.font.tag == Font::Family) ? r.font.size : base.size;
            double w = r.scale * size;
            if (!(w > 1))
                w = 1.0;
            if (std::fabs(w - base.size) > 0.01)
                body += "\\fs" + std::to_string(rounded(w * 2));
            if (r.foreground)
                body += "\\cf" + std::to_string(colour_index(*r.foreground));
            if (r.background)
                body += "\\highlight" + std::to_string(colour_index(*r.background));
            if (r.monospace)
                body += "\\f1";
            if (body.size() > words_at)
                body += " ";
            write_rtf_text(text.substr(a, b - a), body);
            body += "}";
        });
        body += "\\par\n";
    }
    std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 ";
    if (base.font.tag == Font::Family) {
        // A family name is text like any other: escaped, so that a brace or backslash in it cannot
        // end the font table early; a ";" would end the entry and is left out.
        std::string family = base.font.family;
        std::erase(family, ';');
        write_rtf_text(family, out);
    } else {
        out += "Helvetica";
    }
    out += ";}{\\f1 Courier New;}}{\\colortbl;";
    for (const Rgba& c : colours)
        out += "\\red" + std::to_string(channel_byte(c.red)) + "\\green"
            + std::to_string(channel_byte(c.green)) + "\\blue" + std::to_string(channel_byte(c.blue)) + ";";
    out += "}\\fs" + std::to_string(rounded(base.size * 2)) + "\n";
    out += body;
    out += "}";
    return out;
}

}

namespace zub::spec {

namespace {

    // Group states beyond this depth are counted, not stored, so that deeply nested input cannot
    // exhaust memory; their attribute changes are lost.
    constexpr size_t MAX_GROUPS = 256;

    struct GroupState {
        ResolvedAttributes attributes;
        bool skip { false };
        // How many fallback characters follow each "\\u" ("\\ucN"; 1 unless a group says otherwise).
        int64_t fallback { 1 };
    };

    // The characters of the document's single-byte code page ("\\ansicpg", 1252 unless the
    // document names another) for the bytes 0x80 to 0xFF; a code page ICU does not know, or one
    // of several bytes per character, keeps 1252.
    class CodePage {
    public:
        CodePage() { load(1252); }

        void load(int64_t number)
        {
            if (number == m_number)
                return;
            if (number == 1252 || !fill(number)) {
                if (m_number == 1252)
                    return;
                fill(1252);
                number = 1252;
            }
            m_number = number;
        }

        char32_t operator[](unsigned char byte) const { return byte < 0x80 ? byte : m_high[byte - 0x80]; }

    private:
        bool fill(int64_t number)
        {
            if (number <= 0 || number > 65535)
                return false;
            UErrorCode status = U_ZERO_ERROR;
            std::string name = "windows-" + std::to_string(number);
            UConverter* converter = ucnv_open(name.c_str(), &status);
            if (U_FAILURE(status)) {
                status = U_ZERO_ERROR;
                name = "cp" + std::to_string(number);
                converter = ucnv_open(name.c_str(), &status);
            }
            if (U_FAILURE(status) || !converter)
                return false;
            bool single = ucnv_getMaxCharSize(converter) == 1;
            std::array<char32_t, 128> high {};
            for (unsigned b = 0x80; b <= 0xFF && single; ++b) {
                char in = static_cast<char>(b);
                UChar out[4];
                status = U_ZERO_ERROR;
                int32_t n = ucnv_toUChars(converter, out, 4, &in, 1, &status);
                high[b - 0x80] = U_SUCCESS(status) && n == 1 && !(out[0] >= 0xD800 && out[0] <= 0xDFFF)
                    ? out[0]
                    : U'\uFFFD';
            }
            ucnv_close(converter);
            if (single)
                m_high = high;
            return single;
        }

        int64_t m_number { 0 };
        std::array<char32_t, 128> m_high {};
    };

    class RtfReader {
    public:
        RtfReader(std::string_view input, const BaseStyle& base)
            : m_in(input)
            , m_base(base)
            , m_neutral(ResolvedAttributes::neutral(base.font))
        {
            m_groups.push_back({ m_neutral, false });
        }

        StyledText run()
        {
            while (m_pos < m_in.size()) {
                unsigned char c = static_cast<unsigned char>(m_in[m_pos]);
                if (c == '\r' || c == '\n') {
                    ++m_pos;
                } else if (c == '{') {
                    ++m_pos;
                    push_group();
                } else if (c == '}') {
                    ++m_pos;
                    close_run();
                    pop_group();
                } else if (c == '\\') {
                    backslash();
                } else {
                    ++m_pos;
                    flush_units();
                    append_code_page_byte(c);
                }
            }
            close_run();
            finish_paragraph();
            return reader_document(std::move(m_out), std::move(m_runs), m_base, std::move(m_paragraph_runs));
        }

    private:
        GroupState& top() { return m_groups.back(); }
        bool skipping() const { return m_groups.back().skip; }

        void push_group()
        {
            if (m_groups.size() >= MAX_GROUPS)
                ++m_overflow;
            else
                m_groups.push_back(m_groups.back());
        }

        void pop_group()
        {
            if (m_overflow)
                --m_overflow;
            else if (m_groups.size() > 1)
                m_groups.pop_back();
        }

        // Text added while groups overflow goes by the deepest stored state.
        void append_text(std::string_view s)
        {
            if (!skipping())
                m_out += s;
        }

        void append_scalar(char32_t c)
        {
            if (!skipping())
                zub::process::utf8::append(m_out, c);
        }

        // A byte of text in the document's code page (only "\\'hh" and raw bytes go by it).
        void append_code_page_byte(unsigned char c) { append_scalar(m_code_page[c]); }
        void append_byte(unsigned char c) { append_scalar(c); }

        void backslash()
        {
            if (m_pos + 1 >= m_in.size()) {
                m_pos = m_in.size();
                return;
            }
            unsigned char n = static_cast<unsigned char>(m_in[m_pos + 1]);
            if (n == '*') {
                top().skip = true;
                m_pos += 2;
                return;
            }
            if (n == '\'') {
                flush_units();
                int hi = m_pos + 2 < m_in.size() ? hex_digit_value(m_in[m_pos + 2]) : -1;
                int lo = m_pos + 3 < m_in.size() ? hex_digit_value(m_in[m_pos + 3]) : -1;
                if (hi >= 0 && lo >= 0)
                    append_code_page_byte(static_cast<unsigned char>(hi * 16 + lo));
                m_pos = std::min(m_in.size(), m_pos + 4);
                return;
            }
            if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z')) {
                control_word();
                return;
            }
            flush_units();
            append_byte(n);
            m_pos += 2;
        }

        struct Word {
            std::string_view name;
            std::optional<int64_t> parameter;
            size_t end; // just after the word (and its parameter), before the optional space
        };

        Word read_word(size_t at) const
        {
            size_t start = at + 1;
            size_t i = start;
            while (i < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in[i])))
                ++i;
            Word w { m_in.substr(start, i - start), std::nullopt, i };
            size_t j = i;
            bool negative = j < m_in.size() && m_in[j] == '-';
            if (negative)
                ++j;
            size_t digits_start = j;
            int64_t value = 0;
            while (j < m_in.size() && m_in[j] >= '0' && m_in[j] <= '9') {
                if (value < (int64_t(1) << 40))
                    value = value * 10 + (m_in[j] - '0');
                ++j;
            }
            if (j > digits_start) {
                w.parameter = negative ? -value : value;
                w.end = j;
            }
            return w;
        }

        void control_word()
        {
            Word w = read_word(m_pos);
            m_pos = w.end;
            size_t after_word = m_pos;
            if (m_pos < m_in.size() && m_in[m_pos] == ' ')
                ++m_pos;
            static constexpr std::string_view closing[] = { "b", "f", "i", "ul", "fs", "cf", "uld", "uldb",
                "plain", "ulnone", "ulwave", "strike", "striked", "highlight" };
            if (std::find(std::begin(closing), std::end(closing), w.name) != std::end(closing))
                close_run();
            if (w.name.size() > 17)
                return;
            bool on = !w.parameter || *w.parameter != 0;
            ResolvedAttributes& a = top().attributes;
            const std::string_view name = w.name;
            if (name == "b") {
                if (on)
                    a.weight = FontWeight::Bold;
                else
                    a.weight.reset();
            } else if (name == "i") {
                a.italic = on;
            } else if (name == "f") {
                a.monospace = w.parameter && m_monospace.count(*w.parameter) != 0;
            } else if (name == "u") {
                if (w.parameter) {
                    int64_t v = *w.parameter % 65536;
                    if (v < 0)
                        v += 65536;
                    m_units.push_back(static_cast<uint16_t>(v));
                    skip_fallback(top().fallback);
                    decode_units(false);
                }
            } else if (name == "uc") {
                top().fallback = w.parameter ? std::clamp<int64_t>(*w.parameter, 0, 64) : 1;
            } else if (name == "ansicpg") {
                if (w.parameter)
                    m_code_page.load(*w.parameter);
            } else if (name == "ul") {
                if (on)
                    a.underline = LineDecoration {};
                else
                    a.underline.reset();
            } else if (name == "uld") {
                a.underline = LineDecoration { std::nullopt, UnderlinePattern::Dotted };
            } else if (name == "uldb") {
                a.underline = LineDecoration { std::nullopt, UnderlinePattern::Double };
            } else if (name == "ulwave") {
                a.underline = LineDecoration { std::nullopt, UnderlinePattern::Wavy };
            } else if (name == "ulnone") {
                a.underline.reset();
            } else if (name == "strike" || name == "striked") {
                if (on)
                    a.strikethrough = LineDecoration {};
                else
                    a.strikethrough.reset();
            } else if (name == "fs") {
                if (w.parameter) {
                    double size = static_cast<double>(*w.parameter) / 2;
                    a.scale = 1.0;
                    a.font = std::fabs(size - m_base.size) < 0.01 ? m_base.font : Font::system(size);
                }
            } else if (name == "cf" || name == "highlight") {
                std::optional<Rgba> c;
                if (w.parameter && *w.parameter > 0 && static_cast<uint64_t>(*w.parameter) < m_colours.size())
                    c = m_colours[static_cast<size_t>(*w.parameter)];
                (name == "cf" ? a.foreground : a.background) = c;
            } else if (name == "plain") {
                a = m_neutral;
            } else if (name == "ql" || name == "qc" || name == "qr" || name == "qj") {
                m_paragraph.alignment = name == "ql" ? 0 : name == "qc" ? 1 : name == "qr" ? 2 : 3;
            } else if (name == "li" || name == "sb" || name == "sa") {
                double v = w.parameter ? static_cast<double>(*w.parameter) / 20 : 0;
                (name == "li"          ? m_paragraph.indent
                        : name == "sb" ? m_paragraph.space_before
                                       : m_paragraph.space_after)
                    = v;
            } else if (name == "pard") {
                m_paragraph = {};
            } else if (name == "par") {
                close_run();
                append_text("\n");
                finish_paragraph();
            } else if (name == "line") {
                close_run();
                append_text("\n");
            } else if (name == "tab") {
                append_text("\t");
            } else if (name == "bullet") {
                append_scalar(0x2022);
            } else if (name == "emdash") {
                append_scalar(0x2014);
            } else if (name == "endash") {
                append_scalar(0x2013);
            } else if (name == "lquote") {
                append_scalar(0x2018);
            } else if (name == "rquote") {
                append_scalar(0x2019);
            } else if (name == "ldblquote") {
                append_scalar(0x201C);
            } else if (name == "rdblquote") {
                append_scalar(0x201D);
            } else if (name == "info" || name == "pict" || name == "object" || name == "generator"
                || name == "listtable" || name == "stylesheet" || name == "listoverridetable") {
                top().skip = true;
            } else if (name == "colortbl") {
                top().skip = true;
                read_colour_table();
                skip_group();
            } else if (name == "fonttbl") {
                read_font_table(after_word);
                m_pos = after_word;
                skip_group();
            }
        }

        // Skips the `count` characters that stand after "\\uN" for readers without Unicode: a
        // byte, a "\\'hh" escape or a control word or symbol each count as one; a brace ends them.
        void skip_fallback(int64_t count)
        {
            while (count > 0 && m_pos < m_in.size()) {
                char c = m_in[m_pos];
                if (c == '{' || c == '}')
                    return;
                if (c == '\r' || c == '\n') {
                    ++m_pos;
                    continue;
                }
                if (c == '\\' && m_pos + 1 < m_in.size()) {
                    char n = m_in[m_pos + 1];
                    if (n == '\'') {
                        m_pos = std::min(m_in.size(), m_pos + 4);
                    } else if (std::isalpha(static_cast<unsigned char>(n))) {
                        m_pos = read_word(m_pos).end;
                        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
                            ++m_pos;
                    } else {
                        m_pos += 2;
                    }
                } else {
                    ++m_pos;
                }
                --count;
            }
        }

        // Moves past the "}" that closes the current group and pops it.
        void skip_group()
        {
            int depth = 1;
            while (m_pos < m_in.size()) {
                char c = m_in[m_pos++];
                if (c == '\\') {
                    ++m_pos;
                } else if (c == '{') {
                    ++depth;
                } else if (c == '}') {
                    if (--depth == 0)
                        break;
                }
            }
            pop_group();
        }

        void read_colour_table()
        {
            size_t at = m_pos;
            unsigned rgb[3] = { 0, 0, 0 };
            bool seen = false;
            while (at < m_in.size() && m_in[at] != '}') {
                char c = m_in[at];
                if (c == ';') {
                    m_colours.push_back(seen ? Rgba { rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, 1.0 }
                                             : Rgba { 0, 0, 0, 1.0 });
                    rgb[0] = rgb[1] = rgb[2] = 0;
                    seen = false;
                    ++at;
                } else if (c == '\\' && at + 1 < m_in.size()
                    && std::isalpha(static_cast<unsigned char>(m_in[at + 1]))) {
                    Word w = read_word(at);
                    at = w.end;
                    int slot = w.name == "red" ? 0 : w.name == "green" ? 1 : w.name == "blue" ? 2 : -1;
                    if (slot >= 0) {
                        rgb[slot] = w.parameter && *w.parameter >= 0 && *w.parameter <= 255
                            ? static_cast<unsigned>(*w.parameter)
                            : 0;
                        seen = true;
                    }
                } else {
                    ++at;
                }
            }
            m_pos = at;
        }

        void read_font_table(size_t from)
        {
            size_t at = from;
            int depth = 1;
            std::optional<int64_t> number;
            std::string name;
            auto end_entry = [&] {
                if (!number)
                    return;
                std::string lowered = name;
                for (char& ch : lowered)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                for (const char* mono : { "courier", "consolas", "mono", "menlo", "monaco" })
                    if (lowered.find(mono) != std::string::npos) {
                        m_monospace.insert(*number);
                        break;
                    }
                number.reset();
                name.clear();
            };
            while (at < m_in.size() && depth >= 1) {
                unsigned char c = static_cast<unsigned char>(m_in[at]);
                if (c == '\\') {
                    if (at + 1 < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in[at + 1]))) {
                        Word w = read_word(at);
                        at = w.end;
                        if (at < m_in.size() && m_in[at] == ' ')
                            ++at;
                        if (w.name == "f" && w.parameter && *w.parameter >= 0 && *w.parameter <= UINT32_MAX) {
                            number = w.parameter;
                            name.clear();
                        } else if (w.name == "fmodern" && number) {
                            m_monospace.insert(*number);
                        }
                    } else {
                        at += 2;
                    }
                } else if (c == '{') {
                    ++depth;
                    ++at;
                } else if (c == '}') {
                    if (number)
                        end_entry();
                    --depth;
                    ++at;
                } else if (c == ';') {
                    end_entry();
                    ++at;
                } else {
                    if (number)
                        name += utf8_encode(c);
                    ++at;
                }
            }
        }

        // Appends the pending UTF-16 units when they decode (or `force`, with U+FFFD for an
        // unpaired surrogate).
        void decode_units(bool force)
        {
            if (m_units.empty())
                return;
            std::u32string decoded;
            bool replaced = false;
            for (size_t i = 0; i < m_units.size(); ++i) {
                uint16_t u = m_units[i];
                if (u >= 0xD800 && u <= 0xDBFF && i + 1 < m_units.size() && m_units[i + 1] >= 0xDC00
                    && m_units[i + 1] <= 0xDFFF) {
                    decoded
                        += static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (m_units[i + 1] - 0xDC00));
                    ++i;
                } else if (u >= 0xD800 && u <= 0xDFFF) {
                    decoded += U'\uFFFD';
                    replaced = true;
                } else {
                    decoded += u;
                }
            }
            if (!force && replaced && m_units.size() == 1)
                return; // a lone high surrogate waits for its partner
            for (char32_t c : decoded)
                append_scalar(c);
            m_units.clear();
        }

        void flush_units() { decode_units(true); }

        void close_run()
        {
            flush_units();
            if (m_run_start < m_out.size() && !(top().attributes == m_neutral))
                m_runs.push_back(TextRun {
                    m_sets.of(top().attributes, [](const ResolvedAttributes& a) { return unresolve(a); }),
                    m_run_start, m_out.size() });
            m_run_start = m_out.size();
        }

        void finish_paragraph()
        {
            ParagraphAttributes p = m_paragraph;
            p.ordinal = 0;
            if (m_paragraph_start < m_out.size() && !p.is_neutral())
                m_paragraph_runs.push_back({ m_paragraph, m_paragraph_start, m_out.size() });
            m_paragraph_start = m_out.size();
        }

        std::string_view m_in;
        BaseStyle m_base;
        ResolvedAttributes m_neutral;
        size_t m_pos { 0 };
        std::string m_out;
        std::vector<GroupState> m_groups;
        size_t m_overflow { 0 };
        std::vector<uint16_t> m_units;
        std::vector<Rgba> m_colours;
        // The font numbers of monospaced fonts: a font table can name a great many.
        std::unordered_set<int64_t> m_monospace;
        CodePage m_code_page;
        ParagraphAttributes m_paragraph;
        size_t m_run_start { 0 };
        size_t m_paragraph_start { 0 };
        std::vector<TextRun> m_runs;
        attribute_sets::AttributeSets<ResolvedAttributes> m_sets;
        std::vector<ParagraphRun> m_paragraph_runs;
    };

}

StyledText read_rtf(std::string_view rtf, const BaseStyle& base) { return RtfReader(rtf, base).run(); }

}
