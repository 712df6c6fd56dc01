#include <zub/spec/selection.hpp>
#include <zub/spec/styled_text.hpp>

#include <gtest/gtest.h>

using namespace zub::spec;

namespace {

using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

TextAttributes bold()
{
    TextAttributes a;
    a.weight = FontWeight::Bold;
    return a;
}

TextAttributes italic()
{
    TextAttributes a;
    a.italic = true;
    return a;
}

TextRun run(TextAttributes a, uint64_t start, uint64_t end) { return TextRun { std::move(a), start, end }; }

Ranges run_ranges(const std::vector<TextRun>& runs)
{
    Ranges out;
    for (const TextRun& r : runs)
        out.emplace_back(r.start, r.end);
    return out;
}

TEST(SplitParagraphs, NewlineBelongsToItsParagraph)
{
    struct Case {
        const char* name;
        std::string text;
        Ranges expected;
    } cases[] = {
        { "empty", "", {} },
        { "single_line_feed", "\n", { { 0, 1 }, { 1, 1 } } },
        { "two_lines", "a\nb", { { 0, 2 }, { 2, 3 } } },
        { "no_newline", "abc", { { 0, 3 } } },
        { "blank_middle", "a\n\nb\n", { { 0, 2 }, { 2, 3 }, { 3, 5 }, { 5, 5 } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_paragraphs(c.text), c.expected) << c.name;
}

TEST(Segments, GapsRunsAndOverlaps)
{
    Font base = Font::style(Font::Body);
    struct Case {
        const char* name;
        std::string text;
        std::vector<TextRun> runs;
        Ranges expected;
        std::vector<bool> styled;
    } cases[] = {
        { "one_run_in_the_middle", "abcdef", { run(bold(), 2, 4) }, { { 0, 2 }, { 2, 4 }, { 4, 6 } },
            { false, true, false } },
        { "no_runs", "abcdef", {}, { { 0, 6 } }, { false } },
        { "empty_text", "", {}, {}, {} },
        { "overlap_is_kept", "abcdef", { run(bold(), 0, 4), run(italic(), 2, 6) }, { { 0, 4 }, { 2, 6 } },
            { true, true } },
        { "empty_run_skipped_but_no_gap", "abcdef", { run(bold(), 3, 3) }, { { 0, 3 }, { 3, 6 } },
            { false, false } },
    };
    for (const Case& c : cases) {
        StyledText doc { c.text, c.runs, {} };
        auto segs = doc.segments(base);
        Ranges ranges;
        for (const auto& s : segs)
            ranges.emplace_back(s.start, s.end);
        EXPECT_EQ(ranges, c.expected) << c.name;
        for (size_t i = 0; i < segs.size() && i < c.styled.size(); ++i)
            EXPECT_EQ(!(segs[i].attributes == ResolvedAttributes::neutral(base)), c.styled[i]) << c.name << i;
    }
}

TEST(FromRuns, MergesTouchingEqualRunsAndDropsNeutralOnes)
{
    BaseStyle base { Font::style(Font::Body), 16 };
    TextAttributes base_font_only;
    base_font_only.font = Font::style(Font::Body);
    TextAttributes other_font;
    other_font.font = Font::named("Sans", 12);
    struct Case {
        const char* name;
        std::vector<TextRun> raw;
        Ranges expected;
    } cases[] = {
        { "touching_bold_merges", { run(bold(), 0, 3), run(bold(), 3, 5) }, { { 0, 5 } } },
        { "gap_keeps_apart", { run(bold(), 0, 3), run(bold(), 4, 5) }, { { 0, 3 }, { 4, 5 } } },
        { "different_attributes_apart", { run(bold(), 0, 3), run(italic(), 3, 5) }, { { 0, 3 }, { 3, 5 } } },
        { "base_font_only_dropped", { run(base_font_only, 0, 3) }, {} },
        { "other_font_kept", { run(other_font, 0, 3) }, { { 0, 3 } } },
        { "empty_and_reversed_dropped", { run(bold(), 2, 2), run(bold(), 5, 1) }, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run_ranges(StyledText::from_runs(c.raw, base)), c.expected) << c.name;
}

TEST(FromRuns, MergedRunKeepsItsOwnUnresolvedColour)
{
    TextAttributes role;
    role.foreground = Color::role(ColorRole::Accent);
    TextAttributes literal;
    literal.foreground = Color::rgba(resolve_color(Color::role(ColorRole::Accent)));
    auto out = StyledText::from_runs({ run(role, 0, 2), run(literal, 2, 4) }, BaseStyle { Font {}, 16 });
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].end, 4u);
    EXPECT_EQ(out[0].attributes->foreground, Color::role(ColorRole::Accent));
}

TEST(Normalize, SnapsToCharacterBoundariesAndDropsEmptyRuns)
{
    // "aé" + "b": the é occupies bytes 1..3.
    struct Case {
        const char* name;
        uint64_t start, end;
        Ranges expected;
    } cases[] = {
        { "into_the_middle_of_e_acute", 0, 2, { { 0, 1 } } },
        { "start_inside_collapses", 2, 2, {} },
        { "past_the_end_clamps", 1, 99, { { 1, 4 } } },
        { "both_past_end_collapses", 50, 99, {} },
        { "boundaries_unchanged", 1, 3, { { 1, 3 } } },
    };
    for (const Case& c : cases) {
        StyledText doc { "a\xc3\xa9"
                         "b",
            { run(bold(), c.start, c.end) }, { ParagraphRun { {}, c.start, c.end } } };
        doc.normalize();
        EXPECT_EQ(run_ranges(doc.runs), c.expected) << c.name;
        EXPECT_EQ(doc.paragraph_runs.size(), c.expected.size()) << c.name;
    }
}

TEST(ReplaceRangeAdjust, MovesBoundaries)
{
    struct Case {
        const char* name;
        std::string text; // the text after the edit
        uint64_t start, end, p, r, n;
        Ranges expected;
    } cases[] = {
        { "typing_at_run_end_extends", "abcdefgh", 0, 5, 5, 0, 3, { { 0, 8 } } },
        { "edit_before_run_shifts", "abcdefg", 6, 9, 2, 3, 1, { { 4, 7 } } },
        { "run_inside_removed_range_collapses", "abcdef", 3, 4, 2, 4, 0, {} },
        { "edit_after_run_leaves_it", "abcdefghij", 0, 3, 5, 1, 2, { { 0, 3 } } },
        { "deletion_at_run_end_no_extend", "abcd", 0, 3, 3, 1, 0, { { 0, 3 } } },
        { "typing_at_run_start_takes_the_run", "xxabc", 0, 3, 0, 0, 2, { { 0, 5 } } },
        { "typing_before_run_shifts", "axxbcd", 2, 4, 1, 0, 2, { { 4, 6 } } },
        { "partial_removal_clips", "abcdef", 2, 8, 4, 3, 0, { { 2, 5 } } },
    };
    for (const Case& c : cases) {
        StyledText doc { c.text, { run(bold(), c.start, c.end) }, {} };
        doc.replace_range_adjust(c.p, c.r, c.n);
        EXPECT_EQ(run_ranges(doc.runs), c.expected) << c.name;
    }
}

TEST(ParagraphAttributesAt, HalfOpenRangesFirstMatchWins)
{
    ParagraphAttributes centred;
    centred.alignment = 1;
    ParagraphAttributes listed;
    listed.list = 1;
    StyledText doc { "one\ntwo\n", {}, { { centred, 0, 4 }, { listed, 2, 8 } } };
    EXPECT_EQ(doc.paragraph_attributes_at(0), centred);
    EXPECT_EQ(doc.paragraph_attributes_at(3), centred);
    EXPECT_EQ(doc.paragraph_attributes_at(4), listed); // 4 is the first run's end
    EXPECT_EQ(doc.paragraph_attributes_at(8), ParagraphAttributes {});
}

TEST(CommonAttributes, RangeAndCaretRules)
{
    Font base = Font::named("Serif", 11);
    StyledText doc { "abcdef", { run(bold(), 0, 3) }, {} };
    struct Case {
        const char* name;
        uint64_t start, end;
        std::optional<FontWeight> weight;
    } cases[] = {
        { "range_inside_bold", 0, 3, FontWeight::Bold },
        { "range_spanning_gap", 2, 5, std::nullopt },
        { "caret_at_run_end", 3, 3, FontWeight::Bold },
        { "caret_at_start", 0, 0, FontWeight::Bold },
        { "caret_in_gap", 5, 5, std::nullopt },
        { "range_past_end", 10, 20, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.common_attributes(c.start, c.end, base).weight, c.weight) << c.name;
    EXPECT_EQ(doc.common_attributes(10, 20, base), ResolvedAttributes::neutral(base));
}

TEST(CommonAttributes, FieldFolding)
{
    auto scaled = [](double s) {
        TextAttributes a;
        a.scale = s;
        return a;
    };
    auto family = [](const char* f) {
        TextAttributes a;
        a.font = Font::named(f, 14);
        return a;
    };
    Font base = Font::system(9);
    {
        StyledText doc { "abcd", { run(scaled(2.0), 0, 2), run(scaled(2.0), 2, 4) }, {} };
        EXPECT_EQ(doc.common_attributes(0, 4, base).scale, 2.0);
    }
    {
        StyledText doc { "abcd", { run(scaled(2.0), 0, 2), run(scaled(1.5), 2, 4) }, {} };
        EXPECT_EQ(doc.common_attributes(0, 4, base).scale, 1.0);
    }
    {
        StyledText doc { "abcd", { run(family("A"), 0, 2), run(family("B"), 2, 4) }, {} };
        EXPECT_EQ(doc.common_attributes(0, 4, base).font.tag, Font::Body);
    }
    {
        TextAttributes both = italic();
        both.weight = FontWeight::Bold;
        StyledText doc { "abcd", { run(both, 0, 2), run(italic(), 2, 4) }, {} };
        ResolvedAttributes r = doc.common_attributes(0, 4, base);
        EXPECT_TRUE(r.italic);
        EXPECT_FALSE(r.weight);
    }
    {
        // A fallen-back field stays neutral even when a later segment agrees with the first.
        TextAttributes link_a, link_b;
        link_a.link = "a";
        link_b.link = "b";
        StyledText doc { "abcdef", { run(link_a, 0, 2), run(link_b, 2, 4), run(link_a, 4, 6) }, {} };
        EXPECT_FALSE(doc.common_attributes(0, 6, base).link);
        EXPECT_EQ(doc.common_attributes(4, 6, base).link, "a");
    }
}

TEST(ClampSelection, CharacterCountsAndOrder)
{
    struct Case {
        const char* name;
        uint64_t a, b;
        std::string text;
        std::pair<uint64_t, uint64_t> expected;
    } cases[] = {
        { "reversed", 5, 2, "hello", { 2, 5 } },
        { "past_end", 2, 99, "hello", { 2, 5 } },
        { "both_past_end", 7, 9, "ab", { 2, 2 } },
        { "two_byte_char", 3, 0, "\xc3\xa9x", { 0, 2 } },
        { "empty", 4, 1, "", { 0, 0 } },
        { "long_text", 1000, 3, std::string(300, 'a').append("\xe2\x82\xac"), { 3, 301 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(clamp_selection(c.a, c.b, c.text), c.expected) << c.name;
}

}
