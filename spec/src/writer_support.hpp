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

// The segments of a document (as StyledText::segments gives them), visited paragraph by paragraph
// in ascending order. When the runs are in text order (as every reader and editor makes them) the
// segments are made on the way from a cursor over the runs, the attributes resolved once for each
// stretch of runs that share a set, so nothing is kept per segment; otherwise they are all made
// first and each paragraph looks at every one.
class Segments {
public:
    Segments(const StyledText& doc, const Font& base)
        : m_text(doc.text)
        , m_runs(doc.runs)
        , m_neutral(ResolvedAttributes::neutral(base))
    {
        for (size_t i = 1; i < m_runs.size() && m_ordered; ++i)
            m_ordered = m_runs[i].start >= m_runs[i - 1].end && m_runs[i - 1].start <= m_runs[i - 1].end;
        if (!m_ordered)
            m_all = doc.segments(base);
    }

    // Calls f(a, b, attributes) for each segment clipped to [s, e) and snapped down to character
    // boundaries, when that leaves it not empty, in segment order; a run boundary inside a
    // character so moves to the character's start instead of dropping its text. Calls must come
    // with ascending s.
    template <class F> void each(uint64_t s, uint64_t e, F&& f)
    {
        auto visit = [&](uint64_t from, uint64_t to, const ResolvedAttributes& attributes) {
            uint64_t a = snap_to_char_boundary(m_text, std::max(from, s));
            uint64_t b = snap_to_char_boundary(m_text, std::min(to, e));
            if (a < b)
                f(a, b, attributes);
        };
        if (!m_ordered) {
            for (const StyledSegment& seg : m_all)
                visit(seg.start, seg.end, seg.attributes);
            return;
        }
        while (m_first < m_runs.size() && m_runs[m_first].end <= s)
            ++m_first;
        for (size_t i = m_first;; ++i) {
            uint64_t gap = i == 0 ? 0 : m_runs[i - 1].end;
            if (gap >= e)
                break;
            if (i == m_runs.size()) {
                if (gap < m_text.size())
                    visit(gap, m_text.size(), m_neutral);
                break;
            }
            const TextRun& run = m_runs[i];
            if (gap < run.start)
                visit(gap, run.start, m_neutral);
            if (run.start >= e)
                break;
            if (run.start < run.end)
                visit(run.start, run.end, resolved(i));
        }
    }

private:
    // Runs that share a set share its resolved attributes too.
    const ResolvedAttributes& resolved(size_t i)
    {
        if (m_resolved_index != i) {
            if (m_resolved_index == SIZE_MAX
                || !m_runs[i].attributes.shares(m_runs[m_resolved_index].attributes))
                m_resolved = resolve(m_runs[i].attributes);
            m_resolved_index = i;
        }
        return m_resolved;
    }

    std::string_view m_text;
    const std::vector<TextRun>& m_runs;
    ResolvedAttributes m_neutral;
    std::vector<StyledSegment> m_all;
    ResolvedAttributes m_resolved;
    size_t m_resolved_index { SIZE_MAX };
    size_t m_first { 0 };
    bool m_ordered { true };
};

}
