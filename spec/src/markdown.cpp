#include <zub/spec/markdown.hpp>

#include <zub/core/lists/shared_ends.hpp>
#include <zub/spec/text_util.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_set>

#include "inline_markdown.hpp"

namespace zub::spec {

namespace {

    std::string_view trim_start(std::string_view s)
    {
        while (size_t n = space_at_front(s))
            s.remove_prefix(n);
        return s;
    }

    std::string_view trim_end(std::string_view s)
    {
        while (size_t n = space_at_back(s))
            s.remove_suffix(n);
        return s;
    }

    std::string_view trim(std::string_view s) { return trim_space(s); }

    void trim_end_in_place(std::string& s) { s.resize(trim_end(s).size()); }

    bool blank(std::string_view s) { return trim(s).empty(); }

    size_t leading_spaces(std::string_view s, size_t from)
    {
        size_t n = 0;
        while (from + n < s.size() && s[from + n] == ' ')
            ++n;
        return n;
    }

    uint8_t cap8(size_t n) { return static_cast<uint8_t>(std::min<size_t>(n, 255)); }

    bool thematic_break(std::string_view t)
    {
        t = trim(t);
        if (t.empty() || (t[0] != '*' && t[0] != '-' && t[0] != '_'))
            return false;
        char c = t[0];
        size_t count = 0;
        for (char x : t) {
            if (x == c)
                ++count;
            else if (x != ' ' && x != '\t')
                return false;
        }
        return count >= 3;
    }

    // Level of an ATX heading opening (1..6), or 0.
    int atx_level(std::string_view t)
    {
        size_t k = 0;
        while (k < t.size() && t[k] == '#')
            ++k;
        if (k < 1 || k > 6)
            return 0;
        if (k < t.size() && t[k] != ' ')
            return 0;
        return static_cast<int>(k);
    }

    struct Fence {
        char ch;
        size_t length;
        std::string language;
    };

    std::optional<Fence> fence_opening(std::string_view t)
    {
        t = trim(t);
        if (t.empty() || (t[0] != '`' && t[0] != '~'))
            return std::nullopt;
        char c = t[0];
        size_t n = 0;
        while (n < t.size() && t[n] == c)
            ++n;
        if (n < 3)
            return std::nullopt;
        std::string_view info = trim(t.substr(n));
        if (c == '`' && info.find('`') != std::string_view::npos)
            return std::nullopt;
        size_t word = 0;
        while (word < info.size() && space_at_front(info.substr(word)) == 0)
            ++word;
        return Fence { c, n, std::string(info.substr(0, word)) };
    }

    struct Marker {
        int32_t kind; // 1 bullet, 2 ordered
        uint32_t number;
        size_t content; // offset of the content in the line
    };

    std::optional<Marker> list_marker(std::string_view line, size_t q)
    {
        if (q >= line.size())
            return std::nullopt;
        char c = line[q];
        if (c == '*' || c == '+' || c == '-') {
            if (q + 1 == line.size())
                return Marker { 1, 0, q + 1 };
            if (line[q + 1] == ' ')
                return Marker { 1, 0, q + 2 };
            return std::nullopt;
        }
        size_t d = 0;
        uint64_t value = 0;
        while (q + d < line.size() && d < 10 && line[q + d] >= '0' && line[q + d] <= '9') {
            value = value * 10 + static_cast<uint64_t>(line[q + d] - '0');
            ++d;
        }
        if (d < 1 || d > 9 || q + d >= line.size())
            return std::nullopt;
        char delim = line[q + d];
        if (delim != '.' && delim != ')')
            return std::nullopt;
        size_t after = q + d + 1;
        if (after == line.size())
            return Marker { 2, static_cast<uint32_t>(value), after };
        if (line[after] == ' ')
            return Marker { 2, static_cast<uint32_t>(value), after + 1 };
        return std::nullopt;
    }

    struct Container {
        int32_t kind; // -1 quote, 0 used item, 1 bullet, 2 ordered
        uint32_t number;
        size_t content_column;
    };

    struct BlockAttrs {
        ListMarker marker { ListMarker::None };
        uint32_t number { 0 };
        uint8_t after_blank { 0 };
        uint8_t quote_depth { 0 };
        uint8_t list_depth { 0 };
    };

    class BlockParser {
    public:
        BlockParser(
            std::vector<MarkdownBlock>& blocks, std::vector<ResumePoint>& points, const ResumePoint& from)
            : m_blocks(blocks)
            , m_points(points)
            , m_after_blank(from.after_blank)
            , m_counters(from.counters)
        {
        }

        void run(std::string_view text, size_t offset)
        {
            size_t at = offset;
            while (at < text.size()) {
                const void* hit = std::memchr(text.data() + at, '\n', text.size() - at);
                size_t end
                    = hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : text.size();
                std::string_view line = text.substr(at, end - at);
                if (hit && !line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                process(line);
                if (hit) {
                    at = end + 1;
                    if (m_containers.empty() && m_open == Open::None)
                        m_points.push_back({ at, m_blocks.size(), m_after_blank, m_counters });
                } else {
                    at = text.size();
                }
            }
            close_block();
        }

    private:
        enum class Open { None, Paragraph, Fence };

        void process(std::string_view line)
        {
            // 4: match the open containers.
            size_t pos = 0;
            size_t m = 0;
            bool line_blank = blank(line);
            for (const Container& c : m_containers) {
                if (c.kind < 0) {
                    size_t sp = std::min<size_t>(leading_spaces(line, pos), 3);
                    if (pos + sp < line.size() && line[pos + sp] == '>') {
                        pos = pos + sp + 1;
                        if (pos < line.size() && line[pos] == ' ')
                            ++pos;
                    } else {
                        break;
                    }
                } else if (!line_blank) {
                    if (pos + leading_spaces(line, pos) >= c.content_column)
                        pos = std::min(c.content_column, line.size());
                    else
                        break;
                }
                ++m;
            }
            // 5: an open fence takes the line.
            if (m_open == Open::Fence) {
                if (m == m_containers.size()) {
                    std::string_view rest = line.substr(pos);
                    std::string_view t = trim(rest);
                    bool closes = leading_spaces(rest, 0) <= 3 && t.size() >= m_fence_length
                        && std::all_of(t.begin(), t.end(), [&](char c) { return c == m_fence_char; });
                    if (closes) {
                        close_block();
                    } else {
                        if (m_fence_has_content)
                            m_text += '\n';
                        m_text += rest;
                        m_fence_has_content = true;
                    }
                    return;
                }
                close_block();
            }
            // 6: fewer containers matched than are open.
            if (m < m_containers.size()) {
                if (m_open == Open::Paragraph && !line_blank) {
                    if (!starts_new_block(line.substr(pos))) {
                        append_paragraph(trim(line.substr(pos)));
                        return;
                    }
                    close_block();
                    m_containers.resize(m);
                } else if (m_open == Open::Paragraph) {
                    close_block();
                    m_containers.resize(m);
                    m_after_blank = 1;
                    return;
                } else {
                    close_block();
                    m_containers.resize(m);
                }
            }
            // 7: a blank line.
            if (line_blank) {
                close_block();
                m_after_blank = 1;
                return;
            }
            // 8: new containers. A line of many markers ("- - - … x") asks at each marker whether
            // the rest is a thematic break: the last character that rules each break character
            // out is found once per line, so the whole line costs linear time.
            bool pushed_item = false;
            size_t items = 0;
            for (const Container& c : m_containers)
                items += c.kind >= 0;
            static constexpr char BREAK_CHARS[3] = { '-', '*', '_' };
            size_t last_bad[3] = { std::string_view::npos, std::string_view::npos, std::string_view::npos };
            for (size_t i = 0; i < line.size(); ++i) {
                char ch = line[i];
                if (ch == ' ' || ch == '\t')
                    continue;
                for (int k = 0; k < 3; ++k)
                    if (ch != BREAK_CHARS[k])
                        last_bad[k] = i;
            }
            auto break_from = [&](size_t q) {
                if (q >= line.size())
                    return false;
                if (line[q] == ' ' || line[q] == '\t')
                    return thematic_break(line.substr(q));
                const char* k = std::find(std::begin(BREAK_CHARS), std::end(BREAK_CHARS), line[q]);
                if (k == std::end(BREAK_CHARS))
                    return false;
                size_t bad = last_bad[k - std::begin(BREAK_CHARS)];
                if (bad != std::string_view::npos && bad >= q)
                    return false;
                return thematic_break(line.substr(q));
            };
            while (true) {
                size_t sp = leading_spaces(line, pos);
                if (sp > 3)
                    break;
                size_t q = pos + sp;
                if (break_from(q))
                    break;
                if (q < line.size() && line[q] == '>') {
                    close_block();
                    m_containers.push_back({ -1, 0, 0 });
                    pos = q + 1;
                    if (pos < line.size() && line[pos] == ' ')
                        ++pos;
                    continue;
                }
                if (auto marker = list_marker(line, q)) {
                    uint32_t number = count_ordinal(*marker, items++);
                    close_block();
                    m_containers.push_back({ marker->kind, number, marker->content });
                    pos = marker->content;
                    pushed_item = true;
                    continue;
                }
                break;
            }
            if (!pushed_item)
                m_counters.resize(std::min<size_t>(m_counters.size(), list_depth()));
            // 10: the leaf.
            std::string_view rest = line.substr(std::min(pos, line.size()));
            std::string_view t = trim(rest);
            if (t.empty())
                return;
            if (thematic_break(t)) {
                close_block();
                add_block(MarkdownBlockKind { MarkdownBlockKind::Tag::Rule, 0, {} }, {});
                return;
            }
            if (int level = atx_level(t)) {
                close_block();
                std::string_view heading = trim(t.substr(static_cast<size_t>(level)));
                size_t run = 0;
                while (run < heading.size() && heading[heading.size() - 1 - run] == '#')
                    ++run;
                if (run == heading.size())
                    heading = {};
                else if (run > 0 && heading[heading.size() - 1 - run] == ' ')
                    heading = trim_end(heading.substr(0, heading.size() - run));
                add_block(
                    MarkdownBlockKind { MarkdownBlockKind::Tag::Heading, static_cast<uint8_t>(level), {} },
                    std::string(heading));
                return;
            }
            if (auto fence = fence_opening(t)) {
                close_block();
                m_open = Open::Fence;
                m_attrs = take_attrs();
                m_text.clear();
                m_language = fence->language;
                m_fence_char = fence->ch;
                m_fence_length = fence->length;
                m_fence_has_content = false;
                return;
            }
            if (m_open != Open::Paragraph) {
                m_open = Open::Paragraph;
                m_attrs = take_attrs();
                m_text.clear();
            }
            append_paragraph(trim_start(rest));
        }

        bool starts_new_block(std::string_view rest)
        {
            size_t sp = leading_spaces(rest, 0);
            if (sp >= 4)
                return false;
            std::string_view t = rest.substr(sp);
            return (!t.empty() && t[0] == '>') || thematic_break(t) || atx_level(t) > 0 || fence_opening(t)
                || list_marker(t, 0);
        }

        size_t list_depth() const
        {
            size_t n = 0;
            for (const Container& c : m_containers)
                n += c.kind >= 0;
            return std::min<size_t>(n, 255);
        }

        // `d` is the number of open list items around the new one.
        uint32_t count_ordinal(const Marker& marker, size_t d)
        {
            if (marker.kind == 1) {
                m_counters.resize(d);
                m_counters.push_back(0);
                return 0;
            }
            if (m_counters.size() <= d) {
                m_counters.resize(d, 0);
                m_counters.push_back(marker.number);
                return marker.number;
            }
            m_counters.resize(d + 1);
            uint32_t& c = m_counters[d];
            if (c != std::numeric_limits<uint32_t>::max())
                ++c;
            return c;
        }

        BlockAttrs take_attrs()
        {
            BlockAttrs a;
            size_t quotes = 0, items = 0;
            for (const Container& c : m_containers)
                (c.kind < 0 ? quotes : items)++;
            a.quote_depth = cap8(quotes);
            a.list_depth = cap8(items);
            for (auto it = m_containers.rbegin(); it != m_containers.rend(); ++it) {
                if (it->kind < 0)
                    continue;
                if (it->kind > 0) {
                    a.marker = static_cast<ListMarker>(it->kind);
                    a.number = it->number;
                }
                it->kind = 0;
                break;
            }
            a.after_blank = m_after_blank;
            m_after_blank = 0;
            return a;
        }

        void add_block(MarkdownBlockKind kind, std::string text)
        {
            BlockAttrs a = take_attrs();
            push(std::move(kind), std::move(text), a);
        }

        void push(MarkdownBlockKind kind, std::string text, const BlockAttrs& a)
        {
            MarkdownBlock b;
            b.text = std::move(text);
            b.kind = std::move(kind);
            b.marker = a.marker;
            b.number = a.marker == ListMarker::None ? 0 : a.number;
            b.after_blank = a.after_blank;
            b.quote_depth = a.quote_depth;
            b.list_depth = a.list_depth;
            m_blocks.push_back(std::move(b));
        }

        void append_paragraph(std::string_view line)
        {
            if (!m_text.empty()) {
                if (m_text.back() == '\\') {
                    m_text.pop_back();
                    m_text += '\n';
                } else if (m_text.size() >= 2 && m_text.compare(m_text.size() - 2, 2, "  ") == 0) {
                    trim_end_in_place(m_text);
                    m_text += '\n';
                } else {
                    trim_end_in_place(m_text);
                    m_text += ' ';
                }
            }
            m_text += line;
        }

        void close_block()
        {
            if (m_open == Open::Paragraph) {
                trim_end_in_place(m_text);
                push(MarkdownBlockKind {}, std::move(m_text), m_attrs);
            } else if (m_open == Open::Fence) {
                push(MarkdownBlockKind { MarkdownBlockKind::Tag::CodeBlock, 0, std::move(m_language) },
                    std::move(m_text), m_attrs);
            }
            m_open = Open::None;
            m_text.clear();
            m_language.clear();
        }

        std::vector<MarkdownBlock>& m_blocks;
        std::vector<ResumePoint>& m_points;
        uint8_t m_after_blank;
        std::vector<uint32_t> m_counters;
        std::vector<Container> m_containers;
        Open m_open { Open::None };
        BlockAttrs m_attrs;
        std::string m_text;
        std::string m_language;
        char m_fence_char { '`' };
        size_t m_fence_length { 0 };
        bool m_fence_has_content { false };
    };

}

uint64_t render_markdown(MarkdownDocument& doc, std::string_view text)
{
    size_t prefix
        = zub::core::shared_prefix(doc.source.data(), text.data(), std::min(doc.source.size(), text.size()));
    if (prefix == text.size() && prefix == doc.source.size())
        return doc.blocks.size();
    while (!doc.resume_points.empty() && doc.resume_points.back().offset > prefix)
        doc.resume_points.pop_back();
    ResumePoint from = doc.resume_points.empty() ? ResumePoint {} : doc.resume_points.back();
    size_t keep = std::min<size_t>(from.block_count, doc.blocks.size());
    std::vector<MarkdownBlock> old_tail(
        std::make_move_iterator(doc.blocks.begin() + static_cast<std::ptrdiff_t>(keep)),
        std::make_move_iterator(doc.blocks.end()));
    doc.blocks.resize(keep);

    BlockParser parser(doc.blocks, doc.resume_points, from);
    parser.run(text, from.offset);
    // Only the changed tail is copied, so an append costs the appended bytes.
    doc.source.resize(prefix);
    doc.source.append(text.substr(prefix));

    size_t equal = 0;
    while (keep + equal < doc.blocks.size() && equal < old_tail.size()
        && doc.blocks[keep + equal] == old_tail[equal])
        ++equal;
    return keep + equal;
}

namespace {

    struct InlineStyle {
        bool strong { false };
        bool emphasis { false };
        bool code { false };
        bool strike { false };
        std::optional<std::string> link;
    };

    bool ascii_punct(unsigned char c)
    {
        return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60)
            || (c >= 0x7B && c <= 0x7E);
    }

    // Inline levels nest at most this deep; an opener beyond it is literal text. With the failure
    // memo and the step budget below this keeps hostile input (long runs of unmatched openers)
    // from exhausting the stack or taking more than linear time.
    constexpr size_t MAX_INLINE_DEPTH = 64;

    int delimiter_id(std::string_view d)
    {
        static constexpr std::string_view ids[] = { "**", "__", "*", "_", "`", "~~", "]" };
        for (int i = 0; i < 7; ++i)
            if (ids[i] == d)
                return i;
        return 7;
    }

    class InlineParser {
    public:
        InlineParser(
            std::string_view input, const Font& base, attribute_sets::AttributeSets<TextAttributes>& sets)
            : m_in(input)
            , m_base(base)
            , m_budget(64 * input.size() + 100000)
            , m_sets(sets)
        {
        }

        StyledText run() { return run(nullptr); }

        // With `from`, answers for each byte of the plain text the source byte it was copied
        // from (ascending: the parser copies forward only).
        StyledText run(std::vector<size_t>* from)
        {
            m_from = from;
            level(InlineStyle {}, {});
            StyledText out;
            std::sort(m_runs.begin(), m_runs.end(),
                [](const TextRun& a, const TextRun& b) { return a.start < b.start; });
            out.text = std::move(m_out);
            out.runs = std::move(m_runs);
            return out;
        }

    private:
        bool starts(std::string_view s) const { return m_in.substr(m_pos, s.size()) == s; }

        bool level(const InlineStyle& style, std::string_view close)
        {
            size_t pending = m_out.size();
            while (m_pos < m_in.size()) {
                if (m_budget > 0)
                    --m_budget;
                if (!close.empty() && starts(close)) {
                    m_pos += close.size();
                    emit(pending, m_out.size(), style);
                    return true;
                }
                unsigned char c = static_cast<unsigned char>(m_in[m_pos]);
                if (c == '\\' && m_pos + 1 < m_in.size()
                    && ascii_punct(static_cast<unsigned char>(m_in[m_pos + 1]))) {
                    copy(m_pos + 1);
                    m_pos += 2;
                    continue;
                }
                if (style.code) {
                    copy(m_pos++);
                    continue;
                }
                std::string_view opener;
                InlineStyle inner = style;
                if (starts("**") || starts("__")) {
                    opener = m_in.substr(m_pos, 2);
                    inner.strong = true;
                } else if (c == '*' || c == '_') {
                    opener = m_in.substr(m_pos, 1);
                    inner.emphasis = true;
                } else if (c == '`') {
                    opener = m_in.substr(m_pos, 1);
                    inner.code = true;
                } else if (starts("~~")) {
                    opener = m_in.substr(m_pos, 2);
                    inner.strike = true;
                }
                if (!opener.empty()) {
                    nested(pending, style, inner, opener, std::nullopt);
                    continue;
                }
                if (c == '[') {
                    size_t rb = find_cached(']', m_pos + 1, m_bracket);
                    if (rb != std::string_view::npos && rb + 1 < m_in.size() && m_in[rb + 1] == '(') {
                        size_t rp = find_cached(')', rb + 2, m_paren);
                        if (rp != std::string_view::npos) {
                            std::string url(trim(m_in.substr(rb + 2, rp - rb - 2)));
                            InlineStyle linked = style;
                            if (!linked.link)
                                linked.link = std::move(url);
                            nested(pending, style, linked, "]", rp + 1);
                            continue;
                        }
                    }
                }
                copy(m_pos++);
            }
            emit(pending, m_out.size(), style);
            return false;
        }

        // Parses an inner level opened at the current position; on success the outer stretch up to
        // the opening is emitted and a new outer stretch starts, else the opening's first byte is
        // literal and everything the inner level added is taken back.
        void nested(size_t& pending, const InlineStyle& outer, const InlineStyle& inner,
            std::string_view opener, std::optional<size_t> resume_at)
        {
            size_t out_len = m_out.size();
            size_t runs_len = m_runs.size();
            size_t open_pos = m_pos;
            // A level's course depends only on where it starts and what closes it, so a level that
            // reached the end once will again.
            uint64_t memo_key = (uint64_t(delimiter_id(opener)) << 56) | open_pos;
            bool closed = false;
            if (m_depth < MAX_INLINE_DEPTH && m_budget > 0 && !m_failed.count(memo_key)) {
                m_pos += opener == "]" ? 1 : opener.size();
                ++m_depth;
                closed = level(inner, opener);
                --m_depth;
                if (!closed)
                    m_failed.insert(memo_key);
            }
            if (closed) {
                if (resume_at)
                    m_pos = std::max(m_pos, *resume_at);
                emit(pending, out_len, outer);
                pending = m_out.size();
                return;
            }
            m_out.resize(out_len);
            if (m_from)
                m_from->resize(out_len);
            m_runs.resize(runs_len);
            m_pos = open_pos;
            copy(m_pos++);
        }

        void emit(size_t start, size_t end, const InlineStyle& s)
        {
            if (start >= end || !(s.strong || s.emphasis || s.code || s.strike || s.link))
                return;
            TextAttributes a;
            a.font = m_base;
            if (s.strong)
                a.weight = FontWeight::Bold;
            a.italic = s.emphasis;
            a.monospace = s.code;
            if (s.strike)
                a.strikethrough = LineDecoration {};
            if (s.link) {
                a.link = s.link;
                a.foreground = Color::role(ColorRole::AccentForeground);
                a.underline = LineDecoration {};
            }
            // Runs are appended as levels finish and sorted once at the end: they never overlap,
            // so their starts order them.
            m_runs.push_back({ m_sets.of(a, [](const TextAttributes& same) { return same; }), start, end });
        }

        void copy(size_t at)
        {
            m_out += m_in[at];
            if (m_from)
                m_from->push_back(at);
        }

        struct FindCache {
            size_t from { std::string_view::npos };
            size_t found { std::string_view::npos };
        };

        // The first `c` at or after `from`; a search from inside the last searched stretch reuses
        // its answer, so scanning forward stays linear.
        size_t find_cached(char c, size_t from, FindCache& cache) const
        {
            if (cache.from != std::string_view::npos && from >= cache.from
                && (cache.found == std::string_view::npos || from <= cache.found))
                return cache.found;
            cache.from = from;
            // A backslash-escaped character is text (the level reads it so), never the closer.
            size_t at = from;
            while (at < m_in.size() && m_in[at] != c)
                at += m_in[at] == '\\' && at + 1 < m_in.size()
                        && ascii_punct(static_cast<unsigned char>(m_in[at + 1]))
                    ? 2
                    : 1;
            cache.found = at < m_in.size() ? at : std::string_view::npos;
            return cache.found;
        }

        std::string_view m_in;
        Font m_base;
        size_t m_pos { 0 };
        size_t m_depth { 0 };
        // Steps left before openers stop nesting: bounds the rescans after rolled-back levels.
        size_t m_budget;
        std::unordered_set<uint64_t> m_failed;
        FindCache m_bracket;
        FindCache m_paren;
        std::string m_out;
        std::vector<TextRun> m_runs;
        std::vector<size_t>* m_from { nullptr };
        attribute_sets::AttributeSets<TextAttributes>& m_sets;
    };

    // The markup's styling over the caller's attributes.
    TextAttributes overlay_markup(TextAttributes own, const TextAttributes& markup)
    {
        if (markup.weight)
            own.weight = markup.weight;
        own.italic = own.italic || markup.italic;
        own.monospace = own.monospace || markup.monospace;
        if (markup.strikethrough)
            own.strikethrough = markup.strikethrough;
        if (markup.link) {
            own.link = markup.link;
            own.foreground = markup.foreground;
            own.underline = markup.underline;
        }
        return own;
    }

    // The run of the ascending list that covers [start, end), if any; `at` walks forward.
    const TextRun* covering(const std::vector<TextRun>& runs, size_t& at, uint64_t start, uint64_t end)
    {
        while (at < runs.size() && runs[at].end <= start)
            ++at;
        if (at < runs.size() && runs[at].start <= start && runs[at].end >= end)
            return &runs[at];
        return nullptr;
    }

}

StyledText parse_inline_markdown_shared(
    std::string_view text, const Font& base, attribute_sets::AttributeSets<TextAttributes>& sets)
{
    return InlineParser(text, base, sets).run();
}

StyledText parse_inline_markdown(std::string_view text, const Font& base)
{
    attribute_sets::AttributeSets<TextAttributes> sets;
    return parse_inline_markdown_shared(text, base, sets);
}

StyledText parse_inline_markdown(std::string_view text, const Font& base, const std::vector<TextRun>& runs)
{
    if (runs.empty())
        return parse_inline_markdown(text, base);
    std::vector<size_t> from;
    attribute_sets::AttributeSets<TextAttributes> sets;
    StyledText out = InlineParser(text, base, sets).run(&from);
    // A source offset lands on the first plain byte copied from at or after it.
    auto shown_at = [&](uint64_t source) {
        return uint64_t(std::lower_bound(from.begin(), from.end(), source) - from.begin());
    };
    std::vector<TextRun> own;
    for (const TextRun& run : runs) {
        TextRun moved = run;
        moved.start = shown_at(run.start);
        moved.end = shown_at(run.end);
        if (moved.start < moved.end)
            own.push_back(std::move(moved));
    }
    // Cut both lists at every edge; each piece takes the caller's attributes, the markup's, or
    // the caller's with the markup's laid over them.
    std::vector<uint64_t> edges;
    for (const auto* list : { &own, &out.runs })
        for (const TextRun& run : *list) {
            edges.push_back(run.start);
            edges.push_back(run.end);
        }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<TextRun> merged;
    size_t own_at = 0, markup_at = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const TextRun* mine = covering(own, own_at, edges[i], edges[i + 1]);
        const TextRun* markup = covering(out.runs, markup_at, edges[i], edges[i + 1]);
        if (!mine && !markup)
            continue;
        TextRun piece;
        piece.start = edges[i];
        piece.end = edges[i + 1];
        piece.attributes = mine ? (markup ? sets.of(overlay_markup(mine->attributes, markup->attributes),
                                       [](const TextAttributes& same) { return same; })
                                          : mine->attributes)
                                : markup->attributes;
        merged.push_back(std::move(piece));
    }
    out.runs = std::move(merged);
    return out;
}

}
