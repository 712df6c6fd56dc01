// Linked exactly like zubapp: every link-time table holds the registrations that the sources
// zubapp links define (EXPECTED_REGISTRATIONS, listed from those sources at build time), and the
// zubapp binary itself contains every registration object.

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <expected_registrations.hpp>
#include <zub/core/automation/conformance.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/core/menus/launcher.hpp>
#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/testing/support.hpp>

namespace {

std::vector<std::string> expected_keys(std::string_view table)
{
    std::vector<std::string> keys;
    for (const ExpectedRegistration& row : EXPECTED_REGISTRATIONS)
        if (row.table == table)
            keys.emplace_back(row.key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<std::string> declared_ids()
{
    std::vector<std::string> ids;
    for (const zub::core::ElementDeclaration& declaration : zub::core::element_declarations())
        ids.emplace_back(declaration.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string> conformance_paths()
{
    std::vector<std::string> paths;
    for (const zub::core::ConformanceTest& test : zub::core::conformance_table())
        paths.emplace_back(test.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> first_shortcut_routes()
{
    std::vector<std::string> routes;
    for (const std::vector<zub::core::LauncherShortcut>& element : zub::core::launcher_shortcut_table())
        routes.emplace_back(element.empty() ? std::string_view("<empty>") : element.front().route);
    std::sort(routes.begin(), routes.end());
    return routes;
}

TEST(LinkTables, TheSourcesDefineRegistrations)
{
    // A listing that found nothing would make the other checks vacuous: the application's sources
    // declare element ids and launcher shortcuts.
    EXPECT_FALSE(expected_keys("DECLARATIONS").empty());
    EXPECT_FALSE(expected_keys("LAUNCHER_SHORTCUTS").empty());
}

TEST(LinkTables, EveryTableHoldsWhatItsSourcesRegister)
{
    struct Case {
        const char* table;
        std::vector<std::string> held;
    };
    const Case cases[] = {
        { "DECLARATIONS", declared_ids() },
        { "TESTS", conformance_paths() },
        { "LAUNCHER_SHORTCUTS", first_shortcut_routes() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.held, expected_keys(c.table)) << c.table;
    // A renderer's row names its maker function, which the table holds only as a pointer: the
    // table holds one maker per registration, each for a kind of its own.
    const std::vector<zub::gtk::RendererMaker>& renderers = zub::gtk::renderer_table();
    EXPECT_EQ(renderers.size(), expected_keys("RENDERERS").size());
    std::set<std::string_view> kinds;
    for (zub::gtk::RendererMaker make : renderers)
        kinds.insert(make().kind);
    EXPECT_EQ(kinds.size(), renderers.size());
}

TEST(LinkTables, TheApplicationBinaryContainsEveryRegistrationObject)
{
    std::string command = NM_PATH;
    command.append(" -C '").append(LINKED_LIKE_PATH).append("'");
    zub::testing::CommandResult listing = zub::testing::run_command(command);
    ASSERT_EQ(listing.status, 0) << NM_PATH << " failed on " << LINKED_LIKE_PATH;
    std::set<std::string> symbols;
    size_t start = 0;
    while (start < listing.output.size()) {
        size_t end = listing.output.find('\n', start);
        if (end == std::string::npos)
            end = listing.output.size();
        std::string line = listing.output.substr(start, end - start);
        start = end + 1;
        // "<address> <type> <name>": the objects of the data sections, by their name's last part.
        if (line.size() < 20 || line[16] != ' ' || line[18] != ' ')
            continue;
        if (std::string_view("bBdDrR").find(line[17]) == std::string_view::npos)
            continue;
        std::string name = line.substr(19);
        const size_t colon = name.rfind("::");
        symbols.insert(colon == std::string::npos ? name : name.substr(colon + 2));
    }
    for (const ExpectedRegistration& row : EXPECTED_REGISTRATIONS)
        EXPECT_TRUE(symbols.count(std::string(row.object)))
            << row.table << " registration " << row.object << " of " << row.file << " is not in "
            << LINKED_LIKE_PATH;
}

}
