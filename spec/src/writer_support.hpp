#pragma once

#include <zub/spec/styled_codec.hpp>

#include <algorithm>
#include <numeric>
#include <string_view>
#include <vector>

// What the HTML, RTF and Markdown writers share: the paragraphs with their attributes, and the
// segments of each paragraph, found in time linear in the document rather than per paragraph.
namespace zub::spec::writer {

struct Paragraph {
    uint64_t start { 0 };
    uint64_t end { 0 }; // without its closing "\n"
    bool newline { false };
    ParagraphAttributes attributes;
};

// Every paragraph of `doc` with the attributes `paragraph_attributes_for` gives it: the first
// paragraph run in list order that covers it. Each run covers a contiguous range of paragraphs
// (found by binary search) and each paragraph is assigned once, skipping assigned ones.
inline std::vector<Paragraph> paragraphs(const StyledText& doc)
{
    std::vector<Paragraph> out;
    for (auto [s, e] : split_paragraphs(doc.text)) {
        bool newline = e > s && doc.text[e - 1] == '\n';
        out.push_back({ s, newline ? e - 1 : e, newline, {} });
    }
    const size_t n = out.size();
    std::vector<size_t> next(n + 1); // the first unassigned paragraph at or after i
    std::iota(next.begin(), next.end(), size_t { 0 });
    auto find = [&](size_t i) {
        size_t root = i;
        while (next[root] != root)
            root = next[root];
        while (next[i] != root) {
            size_t up = next[i];
            next[i] = root;
            i = up;
        }
        return root;
    };
    auto reach = [](const Paragraph& p) { return std::max(p.start + 1, p.end); };
    for (const ParagraphRun& run : doc.paragraph_runs) {
        size_t first = static_cast<size_t>(std::lower_bound(out.begin(), out.end(), run.start,
                                               [](const Paragraph& p, uint64_t v) { return p.start < v; })
            - out.begin());
        size_t last = static_cast<size_t>(std::upper_bound(out.begin(), out.end(), run.end,
                                              [&](uint64_t v, const Paragraph& p) { return v < reach(p); })
            - out.begin());
        for (size_t i = find(first); i < last; i = find(i + 1)) {
            out[i].attributes = run.attributes;
            next[i] = i + 1;
        }
    }
    return out;
}

// The segments of a document, visited paragraph by paragraph in ascending order. When the runs
// are in text order (as every reader and editor makes them) a cursor moves forward through them;
// otherwise each paragraph looks at every segment.
class Segments {
public:
    Segments(const StyledText& doc, const Font& base)
        : m_text(doc.text)
        , m_segments(doc.segments(base))
    {
        for (size_t i = 1; i < m_segments.size() && m_ordered; ++i)
            m_ordered = m_segments[i].start >= m_segments[i - 1].end;
    }

    // Calls f(a, b, segment) for each segment clipped to [s, e) and snapped down to character
    // boundaries, when that leaves it not empty, in segment order; a run boundary inside a
    // character so moves to the character's start instead of dropping its text. Calls must come
    // with ascending s.
    template <class F> void each(uint64_t s, uint64_t e, F&& f)
    {
        size_t i = 0;
        if (m_ordered) {
            while (m_first < m_segments.size() && m_segments[m_first].end <= s)
                ++m_first;
            i = m_first;
        }
        for (; i < m_segments.size(); ++i) {
            const StyledSegment& seg = m_segments[i];
            if (m_ordered && seg.start >= e)
                break;
            uint64_t a = snap_to_char_boundary(m_text, std::max(seg.start, s));
            uint64_t b = snap_to_char_boundary(m_text, std::min(seg.end, e));
            if (a < b)
                f(a, b, seg);
        }
    }

private:
    std::string_view m_text;
    std::vector<StyledSegment> m_segments;
    size_t m_first { 0 };
    bool m_ordered { true };
};

}
