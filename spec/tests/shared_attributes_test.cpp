#include <zub/spec/markdown.hpp>
#include <zub/spec/styled_codec.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace zub::spec;

namespace {

const BaseStyle SHARING_BASE { Font::style(Font::Body), 16 };

// How many distinct attribute sets the runs hold between them.
size_t distinct_sets(const std::vector<TextRun>& runs)
{
    std::set<const TextAttributes*> sets;
    for (const TextRun& r : runs)
        sets.insert(&r.attributes.get());
    return sets.size();
}

TEST(SharedAttributes, CopiesShareOneSetUntilOneIsEdited)
{
    TextAttributes bold;
    bold.weight = FontWeight::Bold;
    TextRun first { bold, 0, 1 };
    TextRun second = first;
    EXPECT_TRUE(second.attributes.shares(first.attributes));
    EXPECT_EQ(&second.attributes.get(), &first.attributes.get());

    second.attributes.edit().italic = true;
    EXPECT_FALSE(second.attributes.shares(first.attributes));
    EXPECT_FALSE(first.attributes->italic) << "the other handle keeps what it had";
    EXPECT_TRUE(second.attributes->italic);
    EXPECT_EQ(second.attributes->weight, FontWeight::Bold);

    // A set held by one handle alone is changed in place.
    const TextAttributes* own = &second.attributes.get();
    second.attributes.edit().monospace = true;
    EXPECT_EQ(&second.attributes.get(), own);

    TextRun plain;
    EXPECT_EQ(plain.attributes, TextAttributes {}) << "a default run has the default attributes";
    plain.attributes.edit().link = "x";
    EXPECT_EQ(plain.attributes->link, "x");
    EXPECT_EQ(TextRun {}.attributes->link, std::nullopt) << "editing one default run leaves the others";
}

TEST(SharedAttributes, RunsSharingASetWithANanStayApart)
{
    // Equality never holds with a NaN, shared set or not, so the two runs are not merged.
    TextAttributes odd;
    odd.scale = std::nan("");
    SharedAttributes set = odd;
    std::vector<TextRun> runs { { set, 0, 2 }, { set, 2, 4 } };
    EXPECT_EQ(StyledText::from_runs(runs, SHARING_BASE).size(), 2u);

    TextAttributes bold;
    bold.weight = FontWeight::Bold;
    SharedAttributes bold_set = bold;
    std::vector<TextRun> equal { { bold_set, 0, 2 }, { bold, 2, 4 }, { bold_set, 4, 5 } };
    std::vector<TextRun> merged = StyledText::from_runs(equal, SHARING_BASE);
    ASSERT_EQ(merged.size(), 1u) << "equal attributes merge whether they share a set or not";
    EXPECT_EQ(merged[0].end, 5u);
}

// A long document in three styles: every reader's runs, thousands of them, hold one set per style
// between them.
TEST(SharedAttributes, ReadersGiveEqualRunsOneSet)
{
    StyledText doc;
    TextAttributes bold, tinted, linked;
    bold.weight = FontWeight::Bold;
    tinted.italic = true;
    tinted.foreground = Color::rgba(0.2, 0.4, 0.6, 1);
    linked.link = "https://example.org/a";
    for (int i = 0; i < 5000; ++i) {
        if (i)
            doc.text += '\n';
        uint64_t s = doc.text.size();
        doc.text += "some bold, some tinted and a link";
        doc.runs.push_back({ bold, s + 5, s + 9 });
        doc.runs.push_back({ tinted, s + 16, s + 22 });
        doc.runs.push_back({ linked, s + 29, s + 33 });
    }
    EXPECT_EQ(distinct_sets(doc.runs), doc.runs.size()) << "each run was made from its own copy";

    struct Case {
        const char* name;
        StyledText read;
        size_t runs;
    } cases[] = {
        { "html", read_html(write_html(doc, SHARING_BASE), SHARING_BASE), 15000 },
        { "rtf", read_rtf(write_rtf(doc, SHARING_BASE), SHARING_BASE), 10000 },
        { "markdown", read_markdown(write_markdown(doc, SHARING_BASE), SHARING_BASE), 15000 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read.text, doc.text) << c.name;
        EXPECT_EQ(c.read.runs.size(), c.runs) << c.name;
        EXPECT_LE(distinct_sets(c.read.runs), 3u) << c.name;
    }
}

}
