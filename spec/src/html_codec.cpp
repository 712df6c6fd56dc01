#include <zub/spec/styled_codec.hpp>

#include <zub/spec/keys.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <zub/process/utf8.hpp>

#include "attribute_sets.hpp"
#include "reader_document.hpp"
#include "writer_support.hpp"

namespace zub::spec {

namespace {

    std::string number(double v) { return std::isnan(v) ? std::string("NaN") : shortest_decimal(v); }

    std::string css_colour(const Rgba& c) { return hex_rgb(c); }

}

std::string write_html(const StyledText& doc, const BaseStyle& base)
{
    std::string out;
    if (doc.text.empty())
        return out;
    out.reserve(doc.text.size() * 2);
    writer::Segments segments(doc, base.font);
    // List items stand inside the list element of their kind, so that a browser numbers the
    // numbered ones; "value" carries the item's own number.
    uint32_t open_list = 0;
    auto close_list = [&] {
        if (open_list != 0)
            out += open_list == 1 ? "</ul>\n" : "</ol>\n";
        open_list = 0;
    };
    for (const writer::Paragraph& para : writer::paragraphs(doc)) {
        const uint64_t s = para.start, e = para.end;
        const ParagraphAttributes& p = para.attributes;
        uint32_t kind = p.list == 0 ? 0 : p.list == 1 ? 1 : 2;
        if (kind != open_list) {
            close_list();
            if (kind != 0)
                out += kind == 1 ? "<ul>\n" : "<ol>\n";
            open_list = kind;
        }
        const char* tag = p.list != 0 ? "li" : "p";
        std::string style;
        if (p.alignment == 1)
            style += "text-align:center;";
        else if (p.alignment == 2)
            style += "text-align:end;";
        else if (p.alignment == 3)
            style += "text-align:justify;";
        double x = p.indent_level * INDENT_STEP + p.indent;
        if (x > 0)
            style += "margin-inline-start:" + number(x) + "px;";
        if (p.space_before > 0)
            style += "margin-block-start:" + number(p.space_before) + "px;";
        if (p.space_after > 0)
            style += "margin-block-end:" + number(p.space_after) + "px;";
        out += '<';
        out += tag;
        if (kind == 2)
            out += " value=\"" + std::to_string(p.ordinal) + "\"";
        if (!style.empty())
            out += " style=\"" + style + "\"";
        out += '>';
        segments.each(s, e, [&](uint64_t a, uint64_t b, const ResolvedAttributes& r) {
            std::string css;
            if (r.foreground)
                css += "color:" + css_colour(*r.foreground) + ";";
            if (r.background)
                css += "background-color:" + css_colour(*r.background) + ";";
            // One font-size declaration: a browser keeps only the last of two.
            if (r.font.tag == Font::System || r.font.tag == Font::Family)
                css += "font-size:" + number(r.font.size * r.scale) + "px;";
            else if (!(r.scale == 1.0))
                css += "font-size:" + number(r.scale) + "em;";
            if (r.link) {
                out += "<a href=\"";
                escape_markup(*r.link, out);
                out += "\">";
            }
            if (!css.empty())
                out += "<span style=\"" + css + "\">";
            const char* names[5];
            size_t count = 0;
            if (r.weight && static_cast<uint8_t>(*r.weight) >= 5)
                names[count++] = "b";
            if (r.italic)
                names[count++] = "i";
            if (r.underline)
                names[count++] = "u";
            if (r.strikethrough)
                names[count++] = "s";
            if (r.monospace)
                names[count++] = "code";
            for (size_t i = 0; i < count; ++i) {
                out += '<';
                out += names[i];
                out += '>';
            }
            escape_markup(std::string_view(doc.text).substr(a, b - a), out);
            for (size_t i = count; i-- > 0;) {
                out += "</";
                out += names[i];
                out += '>';
            }
            if (!css.empty())
                out += "</span>";
            if (r.link)
                out += "</a>";
        });
        out += "</";
        out += tag;
        out += ">\n";
    }
    close_list();
    return out;
}

namespace {

    // Frames beyond this depth are counted, not stored: deeply nested input keeps its text and
    // the styles of its outer levels without unbounded memory.
    constexpr size_t MAX_FRAMES = 256;

    std::string lower(std::string_view s)
    {
        std::string out(s);
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    }

    // The first occurrence of `needle` (ASCII, lower case) at or after `from`, ignoring ASCII case.
    size_t find_ascii_ci(std::string_view hay, std::string_view needle, size_t from)
    {
        if (needle.empty() || hay.size() < needle.size())
            return std::string_view::npos;
        for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
            size_t k = 0;
            while (k < needle.size() && std::tolower(static_cast<unsigned char>(hay[i + k])) == needle[k])
                ++k;
            if (k == needle.size())
                return i;
        }
        return std::string_view::npos;
    }

    bool is_space_char(char32_t c)
    {
        return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
            || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
            || c == 0x3000;
    }

    std::string_view trim_ascii(std::string_view s)
    {
        auto sp = [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        };
        while (!s.empty() && sp(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && sp(s.back()))
            s.remove_suffix(1);
        return s;
    }

    std::optional<double> parse_number(std::string_view s)
    {
        s = trim_ascii(s);
        if (!s.empty() && s.front() == '+')
            s.remove_prefix(1);
        if (s.empty())
            return std::nullopt;
        double v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc {} || end != s.data() + s.size())
            return std::nullopt;
        return v;
    }

    std::optional<Rgba> parse_css_colour(std::string_view value)
    {
        if (value.size() >= 5 && value.substr(0, 4) == "rgb(" && value.back() == ')') {
            std::string_view inner = value.substr(4, value.size() - 5);
            double parts[3];
            for (int i = 0; i < 3; ++i) {
                size_t comma = inner.find(',');
                if (comma == std::string_view::npos && i < 2)
                    return std::nullopt;
                auto n = parse_number(inner.substr(0, comma));
                if (!n)
                    return std::nullopt;
                parts[i] = *n / 255.0;
                inner = comma == std::string_view::npos ? std::string_view {} : inner.substr(comma + 1);
            }
            return Rgba { parts[0], parts[1], parts[2], 1.0 };
        }
        return parse_hex_color(value);
    }

    class HtmlReader {
    public:
        HtmlReader(std::string_view input, const BaseStyle& base)
            : m_in(input)
            , m_base(base)
            , m_neutral(ResolvedAttributes::neutral(base.font))
        {
            m_styles.push_back(m_neutral);
            m_paragraphs.push_back({});
        }

        StyledText run()
        {
            while (m_pos < m_in.size()) {
                char c = m_in[m_pos];
                if (c == '<' && starts_markup(m_pos)) {
                    close_run();
                    if (m_in.compare(m_pos, 4, "<!--") == 0) {
                        // A comment is skipped whole and styles nothing.
                        size_t end = m_in.find("-->", m_pos + 4);
                        m_pos = end == std::string_view::npos ? m_in.size() : end + 3;
                        m_run_start = m_out.size();
                        continue;
                    }
                    size_t gt = m_in.find('>', m_pos + 1);
                    if (gt == std::string_view::npos) {
                        m_pos = m_in.size();
                        break;
                    }
                    std::string_view tag = m_in.substr(m_pos + 1, gt - m_pos - 1);
                    m_pos = gt + 1;
                    // Declarations and processing instructions ("<!DOCTYPE …>", "<?xml …?>") open
                    // no element.
                    if (tag.front() != '!' && tag.front() != '?')
                        handle_tag(tag);
                    m_run_start = m_out.size();
                    continue;
                }
                if (c == '&') {
                    if (auto decoded = entity()) {
                        take(*decoded);
                        continue;
                    }
                    take(U'&');
                    ++m_pos;
                    continue;
                }
                // One character; an ill-formed UTF-8 sequence reads as one U+FFFD.
                size_t at = m_pos;
                char32_t scalar = zub::process::utf8::next(m_in, at);
                if (scalar == 0xFFFD)
                    take(scalar);
                else
                    take(scalar, m_in.substr(m_pos, at - m_pos));
                m_pos = at;
            }
            close_run();
            finish_paragraph();
            return reader_document(std::move(m_out), std::move(m_runs), m_base, std::move(m_paragraph_runs));
        }

    private:
        // Whether the "<" at `at` opens a tag, an end tag, a comment or a declaration, as an HTML
        // parser decides it: any other "<" (as in "1 < 2") is text.
        bool starts_markup(size_t at) const
        {
            auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
            if (at + 1 >= m_in.size())
                return false;
            char next = m_in[at + 1];
            if (alpha(next) || next == '!' || next == '?')
                return true;
            return next == '/' && at + 2 < m_in.size() && alpha(m_in[at + 2]);
        }

        void take(char32_t c, std::string_view raw = {})
        {
            if (is_space_char(c)) {
                if (!m_out.empty() && (m_out.back() == '\n' || m_out.back() == ' '))
                    return;
                m_out += ' ';
                return;
            }
            if (!raw.empty())
                m_out += raw;
            else
                zub::process::utf8::append(m_out, c);
        }

        std::optional<char32_t> entity()
        {
            size_t limit = std::min(m_in.size(), m_pos + 12);
            size_t semi = std::string_view::npos;
            for (size_t i = m_pos + 1; i < limit; ++i)
                if (m_in[i] == ';') {
                    semi = i;
                    break;
                }
            if (semi == std::string_view::npos)
                return std::nullopt;
            std::string_view name = m_in.substr(m_pos + 1, semi - m_pos - 1);
            std::optional<char32_t> c;
            if (name == "lt")
                c = U'<';
            else if (name == "gt")
                c = U'>';
            else if (name == "amp")
                c = U'&';
            else if (name == "quot")
                c = U'"';
            else if (name == "apos" || name == "#39")
                c = U'\'';
            else if (name == "nbsp")
                c = U'\u00A0';
            else if (name.size() > 1 && name[0] == '#') {
                bool hex = name[1] == 'x';
                std::string_view digits = name.substr(hex ? 2 : 1);
                if (!digits.empty() && digits[0] == '+')
                    digits.remove_prefix(1);
                uint64_t v = 0;
                bool ok = !digits.empty();
                for (char d : digits) {
                    int x = -1;
                    if (d >= '0' && d <= '9')
                        x = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        x = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        x = d - 'A' + 10;
                    if (x < 0) {
                        ok = false;
                        break;
                    }
                    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(x);
                    if (v > 0x10FFFF) {
                        ok = false;
                        break;
                    }
                }
                if (ok && !(v >= 0xD800 && v <= 0xDFFF))
                    c = static_cast<char32_t>(v);
            }
            if (c)
                m_pos = semi + 1;
            return c;
        }

        void close_run()
        {
            if (m_run_start < m_out.size() && !(top() == m_neutral)) {
                m_runs.push_back(
                    TextRun { m_sets.of(top(), [](const ResolvedAttributes& a) { return unresolve(a); }),
                        m_run_start, m_out.size() });
            }
            m_run_start = m_out.size();
        }

        void finish_paragraph()
        {
            if (m_out.empty())
                return;
            while (!m_out.empty() && m_out.back() == ' ')
                m_out.pop_back();
            if (m_out.size() > m_paragraph_start) {
                m_out += '\n';
                ParagraphAttributes p = m_paragraphs.back();
                p.ordinal = 0;
                if (!p.is_neutral())
                    m_paragraph_runs.push_back({ m_paragraphs.back(), m_paragraph_start, m_out.size() });
                m_paragraph_start = m_out.size();
            }
            m_run_start = std::min(m_run_start, m_out.size());
        }

        const ResolvedAttributes& top() const { return m_styles.back(); }

        void push_style(ResolvedAttributes a)
        {
            if (m_styles.size() >= MAX_FRAMES)
                ++m_style_overflow;
            else
                m_styles.push_back(std::move(a));
        }
        void pop_style()
        {
            if (m_style_overflow)
                --m_style_overflow;
            else if (m_styles.size() > 1)
                m_styles.pop_back();
        }
        void push_paragraph(ParagraphAttributes p)
        {
            if (m_paragraphs.size() >= MAX_FRAMES)
                ++m_paragraph_overflow;
            else
                m_paragraphs.push_back(p);
        }
        void pop_paragraph()
        {
            if (m_paragraph_overflow)
                --m_paragraph_overflow;
            else if (m_paragraphs.size() > 1)
                m_paragraphs.pop_back();
        }
        void push_list(uint32_t counter)
        {
            if (m_lists.size() >= MAX_FRAMES)
                ++m_list_overflow;
            else
                m_lists.push_back(counter);
        }
        void pop_list()
        {
            if (m_list_overflow)
                --m_list_overflow;
            else if (!m_lists.empty())
                m_lists.pop_back();
        }
        size_t open_lists() const { return m_lists.size() + m_list_overflow; }

        // An item number of "ol start" or "li value": a positive decimal integer.
        static std::optional<uint32_t> list_number(std::string_view text)
        {
            text = trim_ascii(text);
            uint32_t v = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (ec != std::errc {} || end != text.data() + text.size() || v == 0)
                return std::nullopt;
            return v;
        }

        // `name` in lower case.
        static std::optional<std::string_view> attribute(std::string_view tag, std::string_view name)
        {
            size_t at = find_ascii_ci(tag, name, 0);
            while (at != std::string_view::npos
                && (at + name.size() >= tag.size() || tag[at + name.size()] != '='))
                at = find_ascii_ci(tag, name, at + 1);
            if (at == std::string_view::npos)
                return std::nullopt;
            std::string_view rest = tag.substr(at + name.size() + 1);
            if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
                size_t close = rest.find(rest[0], 1);
                if (close == std::string_view::npos)
                    return std::nullopt;
                return rest.substr(1, close - 1);
            }
            size_t end = rest.find_first_of(" \t");
            return rest.substr(0, end);
        }

        template <class F> static void declarations(std::string_view style, F apply)
        {
            while (true) {
                size_t semi = style.find(';');
                std::string_view piece = style.substr(0, semi);
                size_t colon = piece.find(':');
                if (colon != std::string_view::npos)
                    apply(lower(trim_ascii(piece.substr(0, colon))), trim_ascii(piece.substr(colon + 1)));
                if (semi == std::string_view::npos)
                    break;
                style.remove_prefix(semi + 1);
            }
        }

        static void inline_declarations(std::string_view tag, ResolvedAttributes& a)
        {
            auto style = attribute(tag, "style");
            if (!style)
                return;
            declarations(*style, [&](const std::string& prop, std::string_view value) {
                auto ends = [&](std::string_view suffix) {
                    return value.size() >= suffix.size()
                        && value.substr(value.size() - suffix.size()) == suffix;
                };
                auto cut = [&](size_t n) { return value.substr(0, value.size() - n); };
                if (prop == "color") {
                    auto c = parse_css_colour(value);
                    a.foreground = c;
                } else if (prop == "background-color" || prop == "background") {
                    a.background = parse_css_colour(value);
                } else if (prop == "font-size") {
                    if (ends("em")) {
                        if (auto n = parse_number(cut(2)))
                            a.scale = *n;
                    } else if (ends("px")) {
                        if (auto n = parse_number(cut(2))) {
                            a.font = Font::system(*n);
                            a.scale = 1.0;
                        }
                    } else if (ends("%")) {
                        if (auto n = parse_number(cut(1)))
                            a.scale = *n / 100;
                    } else if (ends("pt")) {
                        if (auto n = parse_number(cut(2))) {
                            a.font = Font::system(*n * 96 / 72);
                            a.scale = 1.0;
                        }
                    }
                } else if (prop == "font-style") {
                    a.italic = value == "italic" || value == "oblique";
                } else if (prop == "font-weight") {
                    bool bold = value == "bold";
                    if (!bold) {
                        std::string_view digits = value;
                        if (!digits.empty() && digits[0] == '+')
                            digits.remove_prefix(1);
                        uint64_t v = 0;
                        bool ok = !digits.empty();
                        for (char d : digits) {
                            if (d < '0' || d > '9') {
                                ok = false;
                                break;
                            }
                            v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(d - '0'), 1u << 30);
                        }
                        bold = ok && v >= 600;
                    }
                    if (bold)
                        a.weight = FontWeight::Bold;
                    else
                        a.weight.reset();
                } else if (prop == "font-family") {
                    a.monospace = value.find("monospace") != std::string_view::npos
                        || value.find("Courier") != std::string_view::npos;
                } else if (prop == "text-decoration" || prop == "text-decoration-line") {
                    if (value.find("underline") != std::string_view::npos)
                        a.underline = LineDecoration {};
                    if (value.find("line-through") != std::string_view::npos)
                        a.strikethrough = LineDecoration {};
                }
            });
        }

        static void block_declarations(std::string_view tag, ParagraphAttributes& p)
        {
            auto style = attribute(tag, "style");
            if (!style)
                return;
            declarations(*style, [&](const std::string& prop, std::string_view value) {
                auto length = [&]() -> std::optional<double> {
                    std::string_view v = value;
                    while (v.size() >= 2 && v.substr(v.size() - 2) == "px")
                        v.remove_suffix(2);
                    return parse_number(v);
                };
                if (prop == "text-align") {
                    p.alignment = (value == "end" || value == "right") ? 2
                        : value == "center"                            ? 1
                        : value == "justify"                           ? 3
                                                                       : 0;
                } else if (prop == "margin-left" || prop == "margin-inline-start"
                    || prop == "padding-inline-start") {
                    if (auto n = length())
                        p.indent = *n;
                } else if (prop == "margin-top" || prop == "margin-block-start") {
                    if (auto n = length())
                        p.space_before = *n;
                } else if (prop == "margin-bottom" || prop == "margin-block-end") {
                    if (auto n = length())
                        p.space_after = *n;
                }
            });
        }

        void handle_tag(std::string_view tag)
        {
            bool closing = !tag.empty() && tag[0] == '/';
            std::string_view inner = tag;
            while (!inner.empty() && inner.front() == '/')
                inner.remove_prefix(1);
            while (!inner.empty() && inner.back() == '/')
                inner.remove_suffix(1);
            std::string name = lower(inner.substr(0, inner.find_first_of(" \t\n")));
            static const char* const blocks[]
                = { "p", "div", "pre", "blockquote", "ul", "ol", "li", "h1", "h2", "h3", "h4", "h5", "h6" };
            bool block = std::find_if(std::begin(blocks), std::end(blocks), [&](const char* b) {
                return name == b;
            }) != std::end(blocks);

            if (!closing && (name == "style" || name == "script")) {
                size_t at = find_ascii_ci(m_in, "</" + name, m_pos);
                m_pos = at == std::string_view::npos ? m_in.size() : at;
                return;
            }
            if (name == "br") {
                finish_paragraph();
                return;
            }
            // Void elements have no content and no end tag: they open no style level, and an end
            // tag of one closes nothing.
            static const char* const voids[] = { "area", "base", "col", "embed", "hr", "img", "input", "link",
                "meta", "param", "source", "track", "wbr" };
            if (std::find_if(std::begin(voids), std::end(voids), [&](const char* v) { return name == v; })
                != std::end(voids)) {
                if (name == "hr" && !closing)
                    finish_paragraph();
                return;
            }
            if (closing) {
                if (block) {
                    finish_paragraph();
                    pop_paragraph();
                    if (name == "ul" || name == "ol")
                        pop_list();
                }
                pop_style();
                return;
            }
            if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
                static const double scales[] = { 2.0, 1.5, 1.17, 1.0, 0.83, 0.67 };
                finish_paragraph();
                ResolvedAttributes h = m_neutral;
                h.weight = FontWeight::Bold;
                h.scale = scales[name[1] - '1'];
                push_style(std::move(h));
                push_paragraph({});
                return;
            }
            if (name == "ul" || name == "ol") {
                finish_paragraph();
                uint32_t first = 1;
                if (name == "ol")
                    if (auto start = attribute(tag, "start"))
                        first = list_number(*start).value_or(1);
                push_list(name == "ul" ? 0 : first);
                // A list inside a quote or an item keeps that indent.
                ParagraphAttributes outer;
                outer.indent = m_paragraphs.back().indent;
                push_paragraph(outer);
                push_style(top());
                return;
            }
            if (block) {
                finish_paragraph();
                // A block inside a list item or a quote stays part of it ("<li><p>", "<blockquote>
                // <p>"): it starts from the enclosing block's attributes, less its spacing, and
                // its own margins add to the enclosing indent.
                const ParagraphAttributes& outer = m_paragraphs.back();
                ParagraphAttributes p;
                if (name != "li") {
                    p.list = outer.list;
                    p.ordinal = outer.ordinal;
                    p.indent_level = outer.indent_level;
                    p.alignment = outer.alignment;
                }
                if (name == "li") {
                    // The innermost list's counter is 0 for "ul" and counts from 1 for "ol"; past
                    // the stored depth the list kind is unknown and the item is a bullet.
                    if (open_lists() == 0 || m_list_overflow > 0 || m_lists.back() == 0) {
                        p.list = 1;
                    } else {
                        p.list = 2;
                        if (auto value = attribute(tag, "value"))
                            if (auto n = list_number(*value))
                                m_lists.back() = *n;
                        p.ordinal = m_lists.back();
                        if (m_lists.back() != UINT32_MAX)
                            ++m_lists.back();
                    }
                    size_t lists = open_lists();
                    p.indent_level = static_cast<uint8_t>(std::min<size_t>(lists == 0 ? 0 : lists - 1, 255));
                }
                block_declarations(tag, p);
                p.indent += outer.indent + (name == "blockquote" ? INDENT_STEP : 0);
                push_paragraph(p);
                push_style(top());
                return;
            }
            ResolvedAttributes a = top();
            if (name == "a") {
                auto href = attribute(tag, "href");
                a.link = href ? std::optional<std::string>(std::string(*href)) : std::nullopt;
            } else if (name == "b" || name == "strong") {
                a.weight = FontWeight::Bold;
            } else if (name == "i" || name == "em") {
                a.italic = true;
            } else if (name == "u" || name == "ins") {
                a.underline = LineDecoration {};
            } else if (name == "s" || name == "del" || name == "strike") {
                a.strikethrough = LineDecoration {};
            } else if (name == "tt" || name == "kbd" || name == "code" || name == "samp") {
                a.monospace = true;
            }
            inline_declarations(tag, a);
            push_style(std::move(a));
        }

        std::string_view m_in;
        BaseStyle m_base;
        ResolvedAttributes m_neutral;
        size_t m_pos { 0 };
        std::string m_out;
        size_t m_run_start { 0 };
        size_t m_paragraph_start { 0 };
        std::vector<ResolvedAttributes> m_styles;
        std::vector<ParagraphAttributes> m_paragraphs;
        std::vector<uint32_t> m_lists;
        size_t m_style_overflow { 0 };
        size_t m_paragraph_overflow { 0 };
        size_t m_list_overflow { 0 };
        std::vector<TextRun> m_runs;
        attribute_sets::AttributeSets<ResolvedAttributes> m_sets;
        std::vector<ParagraphRun> m_paragraph_runs;
    };

}

StyledText read_html(std::string_view html, const BaseStyle& base) { return HtmlReader(html, base).run(); }

}
