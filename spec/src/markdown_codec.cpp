#include <zub/process/utf8.hpp>
#include <zub/spec/markdown.hpp>
#include <zub/spec/styled_codec.hpp>

#include <cmath>
#include <optional>

#include "inline_markdown.hpp"
#include "writer_support.hpp"

namespace zub::spec {

namespace {

    constexpr double HEADING_SCALES[6] = { 2.0, 1.5, 1.17, 1.0, 0.83, 0.67 };

    int heading_level(double m)
    {
        if (std::fabs(m - 1) < 1e-6)
            return 0;
        for (int level : { 1, 2, 3, 5, 6 })
            if (std::fabs(m - HEADING_SCALES[level - 1]) < 1e-6)
                return level;
        return 0;
    }

    // Characters that inline markup would read as markup (or, for "&" and "<", that a CommonMark
    // reader takes for an entity or raw HTML); written after a backslash.
    bool inline_special(char c)
    {
        return c == '\\' || c == '*' || c == '_' || c == '`' || c == '[' || c == ']' || c == '~' || c == '&'
            || c == '<';
    }

    // Writes `piece` with its markup characters escaped. `line_start` is true while nothing but
    // spaces has been written of the paragraph's own text: there a character that would open a
    // block (a heading, a quote, a list item, a rule or a setext underline) is escaped too, and so
    // is the "." or ")" after up to nine digits. In a heading every "#" is escaped, so that
    // closing hashes stay text.
    void write_escaped(std::string_view piece, bool heading, bool& line_start, std::string& out)
    {
        for (size_t i = 0; i < piece.size(); ++i) {
            char c = piece[i];
            if (line_start && c != ' ') {
                line_start = false;
                if (c == '#' || c == '>' || c == '-' || c == '+' || c == '=') {
                    out += '\\';
                    out += c;
                    continue;
                }
                size_t digits = 0;
                while (i + digits < piece.size() && digits < 10 && piece[i + digits] >= '0'
                    && piece[i + digits] <= '9')
                    ++digits;
                if (digits >= 1 && digits <= 9 && i + digits < piece.size()
                    && (piece[i + digits] == '.' || piece[i + digits] == ')')) {
                    out.append(piece.substr(i, digits));
                    out += '\\';
                    out += piece[i + digits];
                    i += digits;
                    continue;
                }
            }
            if (inline_special(c) || (heading && c == '#'))
                out += '\\';
            out += c;
        }
    }

}

std::string write_markdown(const StyledText& doc, const BaseStyle& base)
{
    std::string out;
    if (doc.text.empty())
        return out;
    out.reserve(doc.text.size() + 32);
    writer::Segments segments(doc, base.font);
    std::string_view text = doc.text;
    for (const writer::Paragraph& para : writer::paragraphs(doc)) {
        const uint64_t s = para.start, e = para.end;
        const ParagraphAttributes& p = para.attributes;
        // The scale the whole paragraph agrees on, as common_attributes folds it.
        int level = 0;
        if (s < e) {
            std::optional<double> scale;
            segments.each(s, e, [&](uint64_t, uint64_t, const ResolvedAttributes& attributes) {
                if (!scale)
                    scale = attributes.scale;
                else if (!(*scale == attributes.scale))
                    scale = 1.0;
            });
            level = heading_level(scale.value_or(1.0));
        }
        double q = std::round(p.indent / INDENT_STEP);
        int quotes = std::isnan(q) || q < 0 ? 0 : static_cast<int>(std::min(q, 1e6));
        for (int i = 0; i < quotes; ++i)
            out += "> ";
        for (int i = 0; i < p.indent_level; ++i)
            out += "  ";
        if (p.list == 1)
            out += "- ";
        else if (p.list != 0)
            out += std::to_string(p.ordinal) + ". ";
        if (level > 0)
            out += std::string(static_cast<size_t>(level), '#') + " ";
        bool line_start = true;
        segments.each(s, e, [&](uint64_t a, uint64_t b, const ResolvedAttributes& r) {
            char prefix[8];
            size_t n = 0;
            if (level == 0 && r.weight && static_cast<uint8_t>(*r.weight) >= 5) {
                prefix[n++] = '*';
                prefix[n++] = '*';
            }
            if (r.italic)
                prefix[n++] = '*';
            if (r.strikethrough) {
                prefix[n++] = '~';
                prefix[n++] = '~';
            }
            if (r.monospace)
                prefix[n++] = '`';
            std::string_view piece = text.substr(a, b - a);
            if (r.link)
                out += '[';
            if (n > 0)
                line_start = false;
            out.append(prefix, n);
            write_escaped(piece, level > 0, line_start, out);
            for (size_t i = n; i-- > 0;)
                out += prefix[i];
            if (r.link) {
                out += "](";
                out += *r.link;
                out += ')';
            }
        });
        if (para.newline)
            out += '\n';
    }
    return out;
}

StyledText read_markdown(std::string_view raw, const BaseStyle& base)
{
    StyledText doc;
    if (raw.empty())
        return doc;
    // Bytes that are not UTF-8 never reach the document: each ill-formed sequence reads as U+FFFD.
    std::string repaired;
    if (!zub::process::utf8::is_valid(raw))
        repaired = zub::process::utf8::decode_lossy(raw);
    std::string_view input = repaired.empty() ? raw : std::string_view(repaired);
    std::vector<TextRun> runs;
    attribute_sets::AttributeSets<TextAttributes> sets;
    auto shared = [&](const TextAttributes& a) {
        return sets.of(a, [](const TextAttributes& same) { return same; });
    };
    uint32_t running = 1;
    bool previous_numbered = false;
    size_t at = 0;
    while (at < input.size()) {
        size_t nl = input.find('\n', at);
        std::string_view line
            = input.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        at = nl == std::string_view::npos ? input.size() : nl + 1;

        double indent = 0;
        while (!line.empty() && line[0] == '>') {
            line.remove_prefix(1);
            if (!line.empty() && line[0] == ' ')
                line.remove_prefix(1);
            indent += INDENT_STEP;
        }
        size_t n = 0;
        while (n < line.size() && line[n] == ' ')
            ++n;
        std::string_view after = line.substr(n);
        ParagraphAttributes p;
        p.indent = indent;
        std::string_view content = line;
        int heading = 0;
        bool numbered = false;
        size_t digits = 0;
        while (digits < after.size() && digits < 10 && after[digits] >= '0' && after[digits] <= '9')
            ++digits;
        if (after.substr(0, 2) == "- " || after.substr(0, 2) == "* ") {
            p.list = 1;
            p.indent_level = static_cast<uint8_t>(std::min<size_t>(n / 2, 255));
            content = after.substr(2);
        } else if (digits >= 1 && digits <= 9 && after.substr(digits, 2) == ". ") {
            p.list = 2;
            p.ordinal = previous_numbered ? running : 1;
            running = p.ordinal == UINT32_MAX ? p.ordinal : p.ordinal + 1;
            p.indent_level = static_cast<uint8_t>(std::min<size_t>(n / 2, 255));
            content = after.substr(digits + 2);
            numbered = true;
        } else {
            size_t hashes = 0;
            while (hashes < line.size() && line[hashes] == '#')
                ++hashes;
            if (hashes >= 1 && hashes <= 6 && hashes < line.size() && line[hashes] == ' ') {
                heading = static_cast<int>(hashes);
                content = line.substr(hashes + 1);
            }
        }
        previous_numbered = numbered;

        StyledText parsed = parse_inline_markdown_shared(content, base.font, sets);
        uint64_t offset = doc.text.size();
        if (heading > 0 && !parsed.text.empty()) {
            double scale = HEADING_SCALES[heading - 1];
            std::vector<TextRun> filled;
            uint64_t cursor = 0;
            auto gap = [&](uint64_t from, uint64_t to) {
                if (from >= to)
                    return;
                TextAttributes a;
                a.font = base.font;
                a.scale = scale;
                a.weight = FontWeight::Bold;
                filled.push_back({ shared(a), from, to });
            };
            for (TextRun& r : parsed.runs) {
                gap(cursor, r.start);
                TextAttributes a = r.attributes;
                a.scale = scale;
                if (!a.weight)
                    a.weight = FontWeight::Bold;
                r.attributes = shared(a);
                cursor = std::max(cursor, r.end);
                filled.push_back(std::move(r));
            }
            gap(cursor, parsed.text.size());
            parsed.runs = std::move(filled);
        }
        for (TextRun& r : parsed.runs) {
            r.start += offset;
            r.end += offset;
            runs.push_back(std::move(r));
        }
        doc.text += parsed.text;
        doc.text += '\n';
        if (p.list != 0 || p.indent > 0)
            doc.paragraph_runs.push_back({ p, offset, doc.text.size() });
    }
    if (input.back() != '\n' && !doc.text.empty() && doc.text.back() == '\n')
        doc.text.pop_back();
    doc.runs = StyledText::from_runs(std::move(runs), base);
    doc.normalize();
    return doc;
}

}
