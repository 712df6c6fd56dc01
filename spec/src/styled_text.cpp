#include <zub/spec/styled_text.hpp>

#include <algorithm>

namespace zub::spec {

SharedAttributes::SharedAttributes(TextAttributes attributes)
    : m_set(std::make_shared<TextAttributes>(std::move(attributes)))
{
}

const TextAttributes& SharedAttributes::defaults()
{
    static const TextAttributes none;
    return none;
}

TextAttributes& SharedAttributes::edit()
{
    if (!m_set)
        m_set = std::make_shared<TextAttributes>();
    else if (m_set.use_count() > 1)
        m_set = std::make_shared<TextAttributes>(*m_set);
    return *m_set;
}

ResolvedAttributes ResolvedAttributes::neutral(const Font& base)
{
    ResolvedAttributes a;
    a.font = base;
    return a;
}

TextAttributes ResolvedAttributes::flags_only() const
{
    TextAttributes a;
    a.tabular_numerals = tabular_numerals;
    a.small_caps = small_caps;
    a.old_style_numerals = old_style_numerals;
    return a;
}

namespace {
    // A copy of every attribute in the other colour form; `convert` maps the colours.
    template <class To, class From, class Convert> To with_colors(const From& in, Convert convert)
    {
        To out;
        out.font = in.font;
        out.scale = in.scale;
        out.italic = in.italic;
        out.tabular_numerals = in.tabular_numerals;
        out.monospace = in.monospace;
        out.small_caps = in.small_caps;
        out.old_style_numerals = in.old_style_numerals;
        out.weight = in.weight;
        out.link = in.link;
        if (in.foreground)
            out.foreground = convert(*in.foreground);
        if (in.background)
            out.background = convert(*in.background);
        out.underline = in.underline;
        out.strikethrough = in.strikethrough;
        return out;
    }
}

ResolvedAttributes resolve(const TextAttributes& in)
{
    return with_colors<ResolvedAttributes>(in, [](const Color& color) { return resolve_color(color); });
}

TextAttributes unresolve(const ResolvedAttributes& in)
{
    return with_colors<TextAttributes>(in, [](const Rgba& color) { return Color::rgba(color); });
}

std::vector<StyledSegment> StyledText::segments(const Font& base) const
{
    std::vector<StyledSegment> out;
    uint64_t cursor = 0;
    for (const TextRun& run : runs) {
        if (cursor < run.start)
            out.push_back({ cursor, run.start, ResolvedAttributes::neutral(base) });
        if (run.start < run.end)
            out.push_back({ run.start, run.end, resolve(run.attributes) });
        cursor = std::max(cursor, run.end);
    }
    if (cursor < text.size())
        out.push_back({ cursor, text.size(), ResolvedAttributes::neutral(base) });
    return out;
}

namespace {

    // Whether `a` and `b` are equal once their colours are compared by `same_colour`: field by
    // field as the attributes' own equality goes (a NaN is never equal), without copying them.
    template <class A, class B, class SameColour>
    bool equal_with(const A& a, const B& b, SameColour same_colour)
    {
        auto colours = [&](const auto& x, const auto& y) {
            return x.has_value() == y.has_value() && (!x || same_colour(*x, *y));
        };
        return a.font == b.font && a.scale == b.scale && a.italic == b.italic
            && a.tabular_numerals == b.tabular_numerals && a.monospace == b.monospace
            && a.small_caps == b.small_caps && a.old_style_numerals == b.old_style_numerals
            && a.weight == b.weight && a.link == b.link && colours(a.foreground, b.foreground)
            && colours(a.background, b.background) && a.underline == b.underline
            && a.strikethrough == b.strikethrough;
    }

}

std::vector<TextRun> StyledText::from_runs(std::vector<TextRun> runs, const BaseStyle& base)
{
    // resolve(a) == resolve(b), and resolve(a) == neutral, against the one palette in force.
    const Palette palette = theme_palette();
    auto same_resolved = [&](const TextAttributes& a, const TextAttributes& b) {
        return equal_with(a, b, [&](const Color& x, const Color& y) {
            return resolve_color_with(x, palette) == resolve_color_with(y, palette);
        });
    };
    const ResolvedAttributes neutral = ResolvedAttributes::neutral(base.font);
    auto is_neutral = [&](const TextAttributes& a) {
        return equal_with(
            a, neutral, [&](const Color& x, const Rgba& y) { return resolve_color_with(x, palette) == y; });
    };
    // Merged in place: `kept` runs stand before `at`.
    size_t kept = 0;
    for (size_t at = 0; at < runs.size(); ++at) {
        TextRun& run = runs[at];
        if (run.start >= run.end)
            continue;
        if (kept > 0 && runs[kept - 1].end == run.start
            && same_resolved(runs[kept - 1].attributes, run.attributes)) {
            runs[kept - 1].end = run.end;
            continue;
        }
        if (kept != at)
            runs[kept] = std::move(run);
        ++kept;
    }
    runs.resize(kept);
    // Runs that share a set share the answer.
    std::optional<SharedAttributes> last;
    bool last_neutral = false;
    std::erase_if(runs, [&](const TextRun& run) {
        if (!last || !run.attributes.shares(*last)) {
            last = run.attributes;
            last_neutral = is_neutral(run.attributes);
        }
        return last_neutral;
    });
    return runs;
}

uint64_t snap_to_char_boundary(std::string_view text, uint64_t offset)
{
    uint64_t at = std::min<uint64_t>(offset, text.size());
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

void StyledText::normalize()
{
    for (TextRun& run : runs) {
        run.start = snap_to_char_boundary(text, run.start);
        run.end = snap_to_char_boundary(text, run.end);
    }
    for (ParagraphRun& run : paragraph_runs) {
        run.start = snap_to_char_boundary(text, run.start);
        run.end = snap_to_char_boundary(text, run.end);
    }
    std::erase_if(runs, [](const TextRun& r) { return r.start >= r.end; });
    std::erase_if(paragraph_runs, [](const ParagraphRun& r) { return r.start >= r.end; });
}

void StyledText::replace_range_adjust(uint64_t p, uint64_t r, uint64_t n)
{
    auto move = [&](uint64_t& b) {
        if (b <= p)
            return;
        if (b - p < r)
            b = p;
        else
            b = b - r + n;
    };
    auto extend = [&](auto& run) {
        if (n > 0 && run.end == p && run.start < p)
            run.end = p + n;
    };
    for (TextRun& run : runs) {
        move(run.start);
        move(run.end);
    }
    for (ParagraphRun& run : paragraph_runs) {
        move(run.start);
        move(run.end);
    }
    for (TextRun& run : runs)
        extend(run);
    for (ParagraphRun& run : paragraph_runs)
        extend(run);
    normalize();
}

ParagraphAttributes StyledText::paragraph_attributes_at(uint64_t offset) const
{
    for (const ParagraphRun& run : paragraph_runs)
        if (run.start <= offset && offset < run.end)
            return run.attributes;
    return {};
}

namespace {

    bool same_font(const Font& a, const Font& b) { return a == b; }

    bool same_decoration(const std::optional<LineDecoration>& a, const std::optional<LineDecoration>& b)
    {
        return a && b && a->pattern == b->pattern && a->color == b->color;
    }

    void fold(ResolvedAttributes& acc, const ResolvedAttributes& next)
    {
        if (!same_font(acc.font, next.font))
            acc.font = Font::style(Font::Body);
        if (acc.scale != next.scale)
            acc.scale = 1.0;
        acc.italic = acc.italic && next.italic;
        acc.tabular_numerals = acc.tabular_numerals && next.tabular_numerals;
        acc.monospace = acc.monospace && next.monospace;
        acc.small_caps = acc.small_caps && next.small_caps;
        acc.old_style_numerals = acc.old_style_numerals && next.old_style_numerals;
        if (!(acc.weight && next.weight && *acc.weight == *next.weight))
            acc.weight.reset();
        if (!(acc.foreground && next.foreground && *acc.foreground == *next.foreground))
            acc.foreground.reset();
        if (!(acc.background && next.background && *acc.background == *next.background))
            acc.background.reset();
        if (!same_decoration(acc.underline, next.underline))
            acc.underline.reset();
        if (!same_decoration(acc.strikethrough, next.strikethrough))
            acc.strikethrough.reset();
        if (!(acc.link && next.link && *acc.link == *next.link))
            acc.link.reset();
    }

}

ResolvedAttributes StyledText::common_attributes(uint64_t start, uint64_t end, const Font& base) const
{
    std::vector<StyledSegment> segs = segments(base);
    if (start < end) {
        std::optional<ResolvedAttributes> acc;
        for (const StyledSegment& s : segs) {
            if (s.end <= start || s.start >= end)
                continue;
            if (!acc)
                acc = s.attributes;
            else
                fold(*acc, s.attributes);
        }
        return acc ? *acc : ResolvedAttributes::neutral(base);
    }
    for (const StyledSegment& s : segs)
        if (s.start < start && s.end >= start)
            return s.attributes;
    for (const StyledSegment& s : segs)
        if (s.start <= start && s.end > start)
            return s.attributes;
    return ResolvedAttributes::neutral(base);
}

std::vector<std::pair<uint64_t, uint64_t>> split_paragraphs(std::string_view text)
{
    std::vector<std::pair<uint64_t, uint64_t>> out;
    if (text.empty())
        return out;
    uint64_t start = 0;
    for (uint64_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            out.emplace_back(start, i + 1);
            start = i + 1;
        }
    }
    out.emplace_back(start, text.size());
    return out;
}

}
