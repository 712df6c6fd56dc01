#include <zub/core/automation/element_ids.hpp>

#include <thread>

#include <zub/reactive/format.hpp>

#include <gtest/gtest.h>

using namespace zub::core;

namespace {

// This binary's own declarations: one family declared three times from two places, one keyed family
// and one declaration without a file. Registered in an order that the table sorts.
const ElementDeclarationRegistration row_family { { "test_row", "zub-core-tests", "1.0", "", 0, true } };
const ElementDeclarationRegistration panel_b { { "test_panel", "zub-core-tests", "1.0", "b_test.cpp", 9,
    false } };
const ElementDeclarationRegistration panel_a { { "test_panel", "zub-core-tests", "1.0", "a_test.cpp", 30,
    false } };
const ElementDeclarationRegistration panel_a_again { { "test_panel", "zub-core-tests", "1.0", "a_test.cpp",
    30, false } };
const ElementDeclarationRegistration upper { { "Test_upper", "zub-core-tests", "1.0" } };

ElementCatalogEntry entry(std::string family, std::string package, std::string version,
    std::vector<std::string> locations, bool keyed = false)
{
    return { std::move(family), std::move(package), std::move(version), std::move(locations), keyed };
}

ElementCatalogEntry candidate(std::string_view id, std::string_view package, std::string_view version,
    std::string_view file = "", uint32_t line = 0, bool keyed = false)
{
    return catalog_candidate({ id, package, version, file, line, keyed });
}

TEST(ElementIds, CandidateOfADeclaration)
{
    EXPECT_EQ(
        candidate("about_docs", "zub-vitrello", "0.6.1"), entry("about_docs", "zub-vitrello", "0.6.1", {}));
    EXPECT_EQ(candidate("pager_dot", "zub-vitrello", "0.6.1", "pager.cpp", 42, true),
        entry("pager_dot", "zub-vitrello", "0.6.1", { "pager.cpp:42" }, true));
}

TEST(ElementIds, CatalogFolds)
{
    struct Case {
        const char* name;
        std::vector<ElementCatalogEntry> candidates;
        std::vector<ElementCatalogEntry> entries;
    } cases[] = {
        { "empty_table_is_an_empty_catalog", {}, {} },
        { "identical_records_merge_without_locations", { candidate("a", "p", "1"), candidate("a", "p", "1") },
            { entry("a", "p", "1", {}) } },
        { "two_places_sorted_each_once",
            { candidate("a", "p", "1", "z.cpp", 5), candidate("a", "p", "1", "b.cpp", 7),
                candidate("a", "p", "1", "z.cpp", 5), candidate("a", "p", "1") },
            { entry("a", "p", "1", { "b.cpp:7", "z.cpp:5" }) } },
        { "lines_sort_as_text",
            { candidate("a", "p", "1", "f.cpp", 10), candidate("a", "p", "1", "f.cpp", 9) },
            { entry("a", "p", "1", { "f.cpp:10", "f.cpp:9" }) } },
        { "bytewise_order_of_families",
            { candidate("b", "p", "1"), candidate("ab", "p", "1"), candidate("a", "p", "1"),
                candidate("B", "p", "1"), candidate("\xC3\xA9", "p", "1"), candidate("a_b", "p", "1") },
            { entry("B", "p", "1", {}), entry("a", "p", "1", {}), entry("a_b", "p", "1", {}),
                entry("ab", "p", "1", {}), entry("b", "p", "1", {}), entry("\xC3\xA9", "p", "1", {}) } },
        { "keyed_family_kept_keyed",
            { candidate("row", "p", "1", "", 0, true), candidate("row", "p", "1", "", 0, true) },
            { entry("row", "p", "1", {}, true) } },
    };
    for (Case& c : cases) {
        auto built = build_element_catalog(c.candidates);
        ASSERT_TRUE(built.is_ok()) << c.name << ": " << built.error();
        EXPECT_EQ(built.value(), c.entries) << c.name;
    }
}

TEST(ElementIds, ConflictMessages)
{
    struct Case {
        const char* name;
        std::vector<ElementCatalogEntry> candidates;
        const char* message;
    } cases[] = {
        { "static_then_keyed_without_files",
            { candidate("row", "zub-vitrello", "0.6.1"),
                candidate("row", "zub-vitrello", "0.6.1", "", 0, true) },
            "conflicting element ID declaration: row (static in zub-vitrello 0.6.1; keyed in zub-vitrello "
            "0.6.1)" },
        { "keyed_then_static", { candidate("row", "p", "1", "", 0, true), candidate("row", "p", "1") },
            "conflicting element ID declaration: row (keyed in p 1; static in p 1)" },
        { "two_packages_both_static",
            { candidate("id", "zub-pieces", "0.6.1"), candidate("id", "zub-vitrello", "0.6.1") },
            "conflicting element ID declaration: id (static in zub-pieces 0.6.1; static in zub-vitrello "
            "0.6.1)" },
        { "two_versions", { candidate("id", "p", "1.0"), candidate("id", "p", "1.1") },
            "conflicting element ID declaration: id (static in p 1.0; static in p 1.1)" },
        { "earlier_side_shows_its_smallest_merged_location",
            { candidate("id", "p", "1", "m.cpp", 4), candidate("id", "p", "1", "c.cpp", 8),
                candidate("id", "q", "1", "z.cpp", 1) },
            "conflicting element ID declaration: id (static in p 1 at c.cpp:8; static in q 1 at z.cpp:1)" },
        { "location_only_on_one_side", { candidate("id", "p", "1"), candidate("id", "p", "2", "x.cpp", 3) },
            "conflicting element ID declaration: id (static in p 1; static in p 2 at x.cpp:3)" },
        { "first_conflict_in_table_order_wins",
            { candidate("b", "p", "1"), candidate("a", "p", "1"), candidate("b", "q", "1"),
                candidate("a", "q", "1") },
            "conflicting element ID declaration: b (static in p 1; static in q 1)" },
    };
    for (Case& c : cases) {
        auto built = build_element_catalog(c.candidates);
        ASSERT_TRUE(built.is_err()) << c.name;
        EXPECT_EQ(built.error(), c.message) << c.name;
    }
}

TEST(ElementIds, TableIsSortedAndComplete)
{
    std::span<const ElementDeclaration> table = element_declarations();
    ASSERT_EQ(table.size(), 5u);
    std::vector<std::string> rows;
    for (const ElementDeclaration& d : table)
        rows.push_back(zub::format("{} {}:{} {}", d.id, d.file, d.line, d.keyed ? "keyed" : "static"));
    EXPECT_EQ(rows,
        (std::vector<std::string> { "Test_upper :0 static", "test_panel a_test.cpp:30 static",
            "test_panel a_test.cpp:30 static", "test_panel b_test.cpp:9 static", "test_row :0 keyed" }));
}

TEST(ElementIds, ProgramCatalogIsBuiltOnceAndShared)
{
    std::vector<const ElementCatalogEntry*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = element_catalog().value().data(); });
    for (std::thread& t : threads)
        t.join();
    for (const ElementCatalogEntry* data : seen)
        EXPECT_EQ(data, seen[0]);

    auto catalog = element_catalog();
    ASSERT_TRUE(catalog.is_ok());
    std::vector<ElementCatalogEntry> entries(catalog.value().begin(), catalog.value().end());
    EXPECT_EQ(entries,
        (std::vector<ElementCatalogEntry> {
            entry("Test_upper", "zub-core-tests", "1.0", {}),
            entry("test_panel", "zub-core-tests", "1.0", { "a_test.cpp:30", "b_test.cpp:9" }),
            entry("test_row", "zub-core-tests", "1.0", {}, true),
        }));
    EXPECT_EQ(element_catalog().value().data(), seen[0]);
}

}
