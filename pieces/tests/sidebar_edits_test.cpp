#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <zub/pieces/sidebar_edits.hpp>
#include <zub/pieces/sidebar_entries.hpp>

namespace zub::pieces {
namespace {

    using Titles = std::vector<std::optional<std::string>>;
    const std::string IN_THE_WAY = "reorder denied: a fixed row or a section header is in the way";
    const std::string REORDER_FIXED = "reorder denied: the row is fixed or the target is out of range";

    std::string key_of(const std::string& route) { return route; }

    SidebarItem<std::string> item(std::string route, std::optional<std::string> section = std::nullopt,
        std::optional<std::string> id = std::nullopt)
    {
        SidebarItem<std::string> out { route, "Title " + route };
        out.section_title = std::move(section);
        out.section_id = std::move(id);
        return out;
    }

    TEST(SidebarEntries, HeadersStandBeforeTheirSectionsAndRowsNameTheirParent)
    {
        EXPECT_TRUE(sidebar_entries(std::vector<SidebarItem<std::string>> {}, key_of).empty());

        std::vector<SidebarItem<std::string>> items { item("intro"), item("text", "Controls", "controls"),
            item("drag-drop"), item("grid", ""), item("", "Other"), item("tree", "Again", "controls") };
        std::vector<SidebarEntry<std::string>> entries = sidebar_entries(items, key_of);
        struct Expected {
            const char* key;
            const char* title;
            std::optional<std::string> parent;
            std::optional<std::string> section_id;
            bool header;
        };
        std::vector<Expected> expected {
            { "item:intro", "Title intro", std::nullopt, std::nullopt, false },
            { "header:controls", "Controls", std::nullopt, "controls", true },
            { "item:text", "Title text", "header:controls", std::nullopt, false },
            { "item:drag-drop", "Title drag-drop", "header:controls", std::nullopt, false },
            // A section without an id takes the route's key; an empty title still opens it.
            { "header:grid", "", std::nullopt, std::nullopt, true },
            { "item:grid", "Title grid", "header:grid", std::nullopt, false },
            { "header:", "Other", std::nullopt, std::nullopt, true },
            { "item:", "Title ", "header:", std::nullopt, false },
            // Equal section ids are not de-duplicated.
            { "header:controls", "Again", std::nullopt, "controls", true },
            { "item:tree", "Title tree", "header:controls", std::nullopt, false },
        };
        ASSERT_EQ(entries.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].key);
            EXPECT_EQ(entries[i].key, expected[i].key);
            EXPECT_EQ(entries[i].title, expected[i].title);
            EXPECT_EQ(entries[i].parent, expected[i].parent);
            EXPECT_EQ(entries[i].section_id, expected[i].section_id);
            EXPECT_EQ(entries[i].is_header(), expected[i].header);
        }
        EXPECT_EQ(sidebar_element_id("item:drag-drop"), "sidebar:item%3Adrag-drop");
        EXPECT_EQ(sidebar_element_id("header:"), "sidebar:header%3A");
    }

    struct Reorders {
        // Rows: header, a, b, header, c, d (fixed).
        std::vector<std::string> items { "a", "b", "c", "d" };
        Titles titles { "One", std::nullopt, "Two" };
        std::vector<std::pair<std::string, std::string>> moves;
        ReorderCallbacks<std::string> callbacks {
            std::make_shared<const std::function<bool(const std::string&)>>(
                [](const std::string& item) { return item != "d"; }),
            std::make_shared<const std::function<void(const std::string&, const std::string&)>>(
                [this](const std::string& moved, const std::string& target) {
                    moves.emplace_back(moved, target);
                }),
        };
    };

    TEST(SidebarReorder, MovesAlongARunOfMovableRowsOnly)
    {
        struct Case {
            const char* name;
            size_t from;
            size_t to;
            std::optional<size_t> accepted;
            std::string refusal;
            bool moved;
        };
        std::vector<Case> cases {
            { "onto itself", 1, 1, 1, "", false },
            { "within the run", 1, 2, 2, "", true },
            { "back within the run", 2, 1, 1, "", true },
            { "across a header", 1, 4, std::nullopt, IN_THE_WAY, false },
            { "onto the next header", 2, 3, std::nullopt, IN_THE_WAY, false },
            { "onto a fixed row", 4, 5, std::nullopt, IN_THE_WAY, false },
            { "from a header", 0, 1, std::nullopt, REORDER_FIXED, false },
            { "from a fixed row", 5, 4, std::nullopt, REORDER_FIXED, false },
            { "source out of range", 6, 1, std::nullopt, REORDER_FIXED, false },
            { "target out of range", 1, 6, std::nullopt, REORDER_FIXED, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Reorders fixture;
            auto result = sidebar_reorder(fixture.items, fixture.titles, fixture.callbacks, c.from, c.to);
            if (c.accepted) {
                ASSERT_TRUE(result.has_value());
                EXPECT_EQ(result.value(), *c.accepted);
            } else {
                ASSERT_FALSE(result.has_value());
                EXPECT_EQ(result.error(), c.refusal);
            }
            EXPECT_EQ(fixture.moves.size(), c.moved ? 1u : 0u);
        }
        Reorders fixture;
        ASSERT_TRUE(sidebar_reorder(fixture.items, fixture.titles, fixture.callbacks, 2, 1).has_value());
        ASSERT_EQ(fixture.moves.size(), 1u);
        EXPECT_EQ(fixture.moves[0], std::make_pair(std::string("b"), std::string("a")));

        // A fixed row strictly between source and target.
        Reorders between;
        between.items = { "a", "d", "b" };
        between.titles = {};
        auto refused = sidebar_reorder(between.items, between.titles, between.callbacks, 0, 2);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), IN_THE_WAY);
        EXPECT_EQ(IN_THE_WAY.size(), 61u);
        EXPECT_EQ(REORDER_FIXED.size(), 62u);

        auto empty = sidebar_reorder(std::vector<std::string> {}, {}, between.callbacks, 0, 0);
        ASSERT_FALSE(empty.has_value());
        EXPECT_EQ(empty.error(), REORDER_FIXED);
    }

    struct Regroups {
        // Rows: H0, a, b, H1, c.
        SectionLayout<std::string> layout { { "a", "b", "c" }, { true, false, true },
            { "h0", std::nullopt, "h1" } };
        std::vector<std::pair<std::string, RowMobility>> mobilities;
        RegroupCallbacks<std::string> callbacks {
            std::make_shared<const std::function<RowMobility(const std::string&)>>(
                [this](const std::string& item) {
                    for (const auto& [name, mobility] : mobilities)
                        if (name == item)
                            return mobility;
                    return RowMobility::Movable;
                }),
            nullptr,
        };
    };

    TEST(SidebarRegroup, FindsTheSectionAboveTheDropAndTheItemBelowIt)
    {
        using Mob = RowMobility;
        struct Case {
            const char* name;
            std::optional<SectionLayout<std::string>> layout;
            std::vector<std::pair<std::string, Mob>> mobilities;
            size_t from;
            size_t to;
            // A refusal text, or the record (none: nothing to do).
            std::optional<std::string> refusal;
            std::optional<Regroup<std::string>> regroup;
        };
        const std::optional<std::string> none;
        SectionLayout<std::string> leading { { "x", "a", "b" }, { false, true, false },
            { none, "h1", none } };
        std::vector<Case> cases {
            { "last of its own section", {}, {}, 1, 2, none, Regroup<std::string> { "h0", "a", none } },
            { "before the next section's first row", {}, {}, 1, 3, none,
                Regroup<std::string> { "h1", "a", "c" } },
            { "up into the section above", {}, {}, 4, 1, none, Regroup<std::string> { "h0", "c", "a" } },
            { "above the first header", {}, {}, 4, 0, "regroup denied: no section above the first header",
                {} },
            { "onto its own place", {}, {}, 1, 1, none, {} },
            { "last row stays last", {}, {}, 2, 2, none, {} },
            { "into the leading section", leading, {}, 3, 0, none, Regroup<std::string> { none, "b", "x" } },
            { "from a header", {}, {}, 0, 1, "regroup denied: the row is a section header or out of range",
                {} },
            { "from out of range", {}, {}, 5, 1,
                "regroup denied: the row is a section header or out of range", {} },
            { "to out of range", {}, {}, 1, 5, "regroup denied: the target is out of range", {} },
            { "a fixed row moves nowhere", {}, { { "a", Mob::Fixed } }, 1, 3,
                "regroup denied: the row is fixed or out of range", {} },
            { "a fixed row holds the section", {}, { { "c", Mob::Fixed } }, 1, 3,
                "regroup denied: a fixed row holds that section", {} },
            { "a fixed row far from the drop", leading, { { "x", Mob::Fixed } }, 3, 1,
                "regroup denied: a fixed row holds that section", {} },
            { "sorted within its section", {}, { { "b", Mob::Sorted } }, 2, 1,
                "regroup denied: the row keeps its section's sorted order", {} },
            { "sorted onto its own place", {}, { { "a", Mob::Sorted } }, 1, 1,
                "regroup denied: the row keeps its section's sorted order", {} },
            { "sorted into another section", {}, { { "b", Mob::Sorted } }, 2, 4, none,
                Regroup<std::string> { "h1", "b", none } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Regroups fixture;
            if (c.layout)
                fixture.layout = *c.layout;
            fixture.mobilities = c.mobilities;
            auto result = sidebar_regroup(fixture.layout, fixture.callbacks, c.from, c.to);
            if (c.refusal) {
                ASSERT_FALSE(result.has_value());
                EXPECT_EQ(result.error(), *c.refusal);
            } else {
                ASSERT_TRUE(result.has_value()) << result.error();
                EXPECT_EQ(result.value(), c.regroup);
            }
        }
        Regroups empty;
        empty.layout = {};
        auto refused = sidebar_regroup(empty.layout, empty.callbacks, 0, 0);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), "regroup denied: the row is a section header or out of range");
    }

    TEST(SidebarRegroup, TheCheckOfANativeMoveTestsTheSectionAndTheItemBelow)
    {
        struct Case {
            const char* name;
            size_t item;
            size_t section;
            std::optional<size_t> before;
            std::optional<std::string> refusal;
        };
        std::vector<Case> cases {
            { "item out of range", 3, 0, std::nullopt, "regroup denied: the row is fixed or out of range" },
            { "section out of range", 0, 3, std::nullopt, "regroup denied: no section starts at that row" },
            { "not a section start", 0, 1, std::nullopt, "regroup denied: no section starts at that row" },
            { "before itself", 0, 0, 0, "regroup denied: the row it lands before is not in that section" },
            { "before a row of another section", 0, 2, 1,
                "regroup denied: the row it lands before is not in that section" },
            { "before a row above the section", 2, 0, 2,
                "regroup denied: the row it lands before is not in that section" },
            { "into the other section", 0, 2, 2, std::nullopt },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Regroups fixture;
            auto result
                = sidebar_regroup_check(fixture.layout, fixture.callbacks, c.item, c.section, c.before);
            if (c.refusal) {
                ASSERT_FALSE(result.has_value());
                EXPECT_EQ(result.error(), *c.refusal);
            } else {
                ASSERT_TRUE(result.has_value() && result.value().has_value());
                EXPECT_EQ(*result.value(), (Regroup<std::string> { "h1", "a", "c" }));
            }
        }
    }

    TEST(SidebarRegroup, SectionLayoutsFromItemsAndFromEntries)
    {
        std::vector<SidebarItem<std::string>> items { item("x"), item("a", "A", "ka"), item("b"),
            item("c", "C") };
        SectionLayout<std::string> from_items = SectionLayout<std::string>::from_items(items);
        EXPECT_EQ(from_items.items, (std::vector<std::string> { "x", "a", "b", "c" }));
        EXPECT_EQ(from_items.starts, (std::vector<bool> { false, true, false, true }));
        EXPECT_EQ(from_items.keys, (std::vector<std::optional<std::string>> { {}, "ka", {}, {} }));

        // Two headers in a row: one section start, keyed by the second; a trailing header is ignored.
        std::vector<SidebarEntry<std::string>> entries(5);
        entries[0].key = "header:first";
        entries[0].section_id = "first";
        entries[1].key = "header:second";
        entries[1].section_id = "second";
        entries[2].route = "a";
        entries[3].route = "b";
        entries[4].key = "header:last";
        SectionLayout<std::string> from_entries = SectionLayout<std::string>::from_entries(entries);
        EXPECT_EQ(from_entries.items, (std::vector<std::string> { "a", "b" }));
        EXPECT_EQ(from_entries.starts, (std::vector<bool> { true, false }));
        EXPECT_EQ(from_entries.keys, (std::vector<std::optional<std::string>> { "second", {} }));

        // The first item of a section dropped into the section above joins it under that key.
        Regroups fixture;
        auto result = sidebar_regroup(fixture.layout, fixture.callbacks, 4, 2);
        ASSERT_TRUE(result.has_value() && result.value().has_value());
        EXPECT_EQ(*result.value(), (Regroup<std::string> { "h0", "c", "b" }));
    }

}
}
