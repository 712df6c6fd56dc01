#include "app_fixture.hpp"

#include <algorithm>

#include <vitrello/app.hpp>
#include <vitrello/app_state.hpp>
#include <vitrello/commands.hpp>
#include <vitrello/messages.hpp>
#include <vitrello/shell.hpp>
#include <vitrello/toolbar_state.hpp>
#include <vitrello/window_root.hpp>
#include <zub/core/navigation/nav_registry.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/spec/host_props.hpp>

namespace vitrello {
namespace {

    using test::AppTest;
    using zub::core::NodeId;

    // The rows as text: "[section key]" before a row that opens a section, then the row's word.
    std::vector<std::string> outline(const std::vector<ShellRow>& rows)
    {
        std::vector<std::string> out;
        for (const ShellRow& row : rows) {
            if (row.section)
                out.push_back("[" + row.section->key.value_or("?") + "]");
            out.push_back(route_key(row.item));
        }
        return out;
    }
    size_t count_of(const std::vector<std::string>& lines, std::string_view line)
    {
        return size_t(std::count(lines.begin(), lines.end(), line));
    }

    TEST_F(AppTest, TheShellListsEveryDestinationUnderItsGroupsHeaders)
    {
        std::vector<Destination> pages = app_pages();
        std::vector<std::string> lines = outline(shell_rows(pages, "", ""));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "[group_overview]");
        EXPECT_EQ(lines[1], "about");
        EXPECT_EQ(lines[2], "[group_controls]");
        for (const char* header :
            { "[group_overview]", "[group_controls]", "[group_layout]", "[group_navigation]", "[group_data]",
                "[group_graphics]", "[group_platform]", "[group_app]" })
            EXPECT_EQ(count_of(lines, header), 1u) << header;
        EXPECT_EQ(count_of(lines, "[group_starred]"), 0u) << "nothing starred: no starred section";
        EXPECT_EQ(lines.size(), pages.size() + 8);
        // A query of blanks lists every destination too.
        EXPECT_EQ(outline(shell_rows(pages, "  \t ", "")), lines);
    }

    TEST_F(AppTest, StarringMovesARowIntoTheStarredSectionAndAnEmptiedGroupLosesItsHeader)
    {
        std::vector<Destination> pages = app_pages();
        std::vector<std::string> lines = outline(shell_rows(pages, "", "grid,about"));
        ASSERT_GE(lines.size(), 3u);
        // Starred rows keep the registry's order, the section's header on the first.
        EXPECT_EQ((std::vector<std::string>(lines.begin(), lines.begin() + 3)),
            (std::vector<std::string> { "[group_starred]", "about", "grid" }));
        EXPECT_EQ(count_of(lines, "grid"), 1u) << "listed once, in the starred section";
        EXPECT_EQ(count_of(lines, "about"), 1u);
        EXPECT_EQ(count_of(lines, "[group_overview]"), 0u) << "the overview's only page is starred";
        EXPECT_EQ(count_of(lines, "[group_layout]"), 1u) << "layout still has pages";
        EXPECT_EQ(lines[3], "[group_controls]");
        // A word that names no page and empty entries star nothing.
        EXPECT_EQ(outline(shell_rows(pages, "", ",nothing,,")), outline(shell_rows(pages, "", "")));
    }

    TEST_F(AppTest, AQueryThatBeginsAWordOfOneTitleLeavesThatRow)
    {
        std::vector<Destination> pages = app_pages();
        struct Case {
            const char* name;
            const char* query;
            const char* starred;
            std::vector<std::string> lines;
        } cases[] = {
            { "first word", "drag", "", { "[group_data]", "drag-drop" } },
            { "later word, other case", " DROP ", "", { "[group_data]", "drag-drop" } },
            { "starred", "drag", "drag-drop", { "[group_starred]", "drag-drop" } },
            { "inside a word", "rag", "", {} },
            { "two pages", "text", "", { "[group_controls]", "textfields", "text", "textareas" } },
        };
        for (const Case& c : cases)
            EXPECT_EQ(outline(shell_rows(pages, c.query, c.starred)), c.lines) << c.name;
    }

    TEST_F(AppTest, TheStarredTextAddsAndRemovesWords)
    {
        EXPECT_TRUE(is_starred("grid,about", Route::ABOUT));
        EXPECT_FALSE(is_starred("grid,about", Route::CONTROLS));
        EXPECT_FALSE(is_starred("gri", Route::GRID));
        EXPECT_EQ(with_starred("", Route::GRID, true), "grid");
        EXPECT_EQ(with_starred("grid", Route::ABOUT, true), "grid,about");
        EXPECT_EQ(with_starred("grid,about", Route::GRID, false), "about");
        EXPECT_EQ(with_starred("grid,grid", Route::GRID, true), "grid");
    }

    TEST_F(AppTest, TheDetailTitleIsTheAppsWithoutSelectionAndEmptyForAnUnknownNumber)
    {
        EXPECT_EQ(shell_detail_title(std::nullopt), "Vitrello");
        EXPECT_EQ(shell_detail_title(Route::GRID), "Grid");
        EXPECT_EQ(shell_detail_title(Route::PUSH), "") << "no destination has number 39";
        zub::localization::set_locale("fr");
        EXPECT_EQ(shell_detail_title(std::nullopt), msg::app_title().resolve());
    }

    TEST_F(AppTest, TheDestinationPageOfNoRouteOrAnUnknownNumberIsEmpty)
    {
        for (std::optional<Route> route : { std::optional<Route>(), std::optional<Route>(Route::CAMERA) }) {
            NodeId built = zub::pieces::build_piece(destination_page(route), tree->root());
            EXPECT_EQ(zub::core::with_tree_call(&zub::core::NativeTree::kind, built),
                std::optional<std::string_view>("zub.layout"));
            EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::first_child, built));
        }
    }

    // The shell in a window of its own: the root piece built under a child scope standing for
    // the window's root scope.
    class ShellWindows : public AppTest {
    protected:
        void SetUp() override
        {
            AppTest::SetUp();
            zub::core::reset_navigation();
        }
        void TearDown() override
        {
            AppTest::TearDown();
            zub::core::reset_navigation();
        }
        size_t registered() { return zub::core::nav_registry().stacks.borrow()->size(); }
        NodeId open(uint8_t launch, zub::reactive::ScopeKey window)
        {
            NodeId built = zub::reactive::with_scope(window,
                [&] { return zub::pieces::build_piece(std::make_unique<WindowRoot>(launch), tree->root()); });
            zub::reactive::drain_effects();
            return built;
        }
        // The row keys of the last rows the sidebar menu was sent.
        void watch_rows()
        {
            zub::core::headless_toolkit(*tree).on_update
                = [this](zub::core::HeadlessWidget&, const zub::core::PropsValue& props) {
                      if (const auto* change = props.get<zub::spec::NavMenuChange>())
                          if (change->tag == zub::spec::NavMenuChange::Tag::Items) {
                              sent.clear();
                              for (const zub::spec::NavMenuItem& item : change->items)
                                  sent.push_back(item.key.value_or(""));
                          }
                  };
        }
        std::vector<std::string> sent;
    };

    TEST_F(ShellWindows, ASecondWindowGetsItsOwnStateAndAShellOutsideRouting)
    {
        zub::reactive::ScopeKey first = zub::reactive::Scope::new_child();
        NodeId launch = zub::reactive::with_scope(
            first, [&] { return zub::pieces::build_piece(app_root(), tree->root()); });
        zub::reactive::drain_effects();
        EXPECT_EQ(zub::core::with_tree_call(&zub::core::NativeTree::element_id, launch),
            std::optional<std::string>("nav"));
        EXPECT_EQ(registered(), 1u) << "the launch window's shell takes part in routing";

        zub::reactive::ScopeKey second = zub::reactive::Scope::new_child();
        open(0, second);
        EXPECT_EQ(registered(), 1u) << "a later window's shell does not";

        std::optional<AppState> first_state = app_state_of(first);
        std::optional<AppState> second_state = app_state_of(second);
        ASSERT_TRUE(first_state && second_state);
        EXPECT_FALSE(first_state->page == second_state->page);
        // A page deep inside a window finds that window's state.
        zub::reactive::ScopeKey page
            = zub::reactive::Scope::new_child_of(zub::reactive::Scope::new_child_of(second));
        EXPECT_TRUE(app_state_of(page)->page == second_state->page);
        EXPECT_TRUE(
            zub::reactive::with_scope(page, [] { return current_app_state(); }).page == second_state->page);
        EXPECT_FALSE(app_state_of(scope)) << "nothing above the windows";

        // Navigation moves the launch window only.
        EXPECT_TRUE(zub::core::navigate("grid"));
        zub::reactive::drain_effects();
        EXPECT_EQ(first_state->page.get_untracked(), std::optional<Route>(Route::GRID));
        EXPECT_NE(second_state->page.get_untracked(), std::optional<Route>(Route::GRID));
        EXPECT_FALSE(zub::core::navigate("no-such-page"));
        EXPECT_EQ(first_state->page.get_untracked(), std::optional<Route>(Route::GRID));
    }

    TEST_F(ShellWindows, WithoutAWindowTheShellHasNoStateToActOn)
    {
        try {
            zub::pieces::build_piece(shell_navigation(true), tree->root());
            ADD_FAILURE() << "a shell was built without a window's state";
        } catch (const zub::Panic& panic) {
            EXPECT_STREQ(panic.what(), "no window is open, so there is no Scene to act on");
        }
        zub::reactive::reset_after_panic();
        EXPECT_EQ(registered(), 0u);
    }

    TEST_F(ShellWindows, StarringAndSearchingChangeTheSidebarsRows)
    {
        watch_rows();
        zub::reactive::ScopeKey window = zub::reactive::Scope::new_child();
        open(1, window);
        AppState state = *app_state_of(window);
        state.starred.set("drag-drop");
        zub::reactive::drain_effects();
        std::vector<std::string> rows = sent;
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), "item:drag-drop");
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "item:drag-drop"), 1);

        ToolbarState toolbar = *zub::reactive::Scope::lookup<ToolbarState>(window);
        toolbar.query.set("physi");
        zub::reactive::drain_effects();
        EXPECT_EQ(sent, (std::vector<std::string> { "item:physics" }));
        toolbar.query.set("");
        zub::reactive::drain_effects();
        EXPECT_EQ(sent, rows);
        state.starred.set("");
        zub::reactive::drain_effects();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), "item:about");
    }

    TEST_F(ShellWindows, TheStarCommandActsOnTheShownPageAndItsSidebarShowsTheStarredRow)
    {
        watch_rows();
        zub::reactive::ScopeKey window = zub::reactive::Scope::new_child();
        NodeId launch = zub::reactive::with_scope(
            window, [&] { return zub::pieces::build_piece(app_root(), tree->root()); });
        zub::reactive::drain_effects();
        ASSERT_FALSE(launch.is_null());
        AppState state = *app_state_of(window);

        EXPECT_TRUE(zub::core::navigate("dates"));
        zub::reactive::drain_effects();
        ASSERT_EQ(state.page.get_untracked(), Route::from_path("dates"));
        std::optional<CommandTarget> target
            = zub::reactive::with_scope(window, [] { return current_command_target(); });
        ASSERT_TRUE(target);
        EXPECT_EQ(target->page.get_untracked(), Route::from_path("dates")->number())
            << "the commands act on the page the shell shows";

        zub::reactive::with_scope(
            window, [&] { toggle_starred(effective_page(target->page.get_untracked())); });
        zub::reactive::drain_effects();
        EXPECT_EQ(starred_pages().get_untracked(), "dates");
        EXPECT_EQ(state.starred.get_untracked(), "dates");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), "item:dates") << "the starred row leads the sidebar";

        // The commands reach a page through the launch window's navigation.
        EXPECT_EQ(page_path(Route::from_path("focus")->number()), "focus");
        EXPECT_EQ(page_path(Route::NONE_BYTE), "");
        navigate_to_page(Route::from_path("focus")->number());
        zub::reactive::drain_effects();
        EXPECT_EQ(state.page.get_untracked(), Route::from_path("focus"));
        EXPECT_EQ(target->page.get_untracked(), Route::from_path("focus")->number());

        zub::reactive::with_scope(window, [&] { toggle_starred(Route::from_path("dates")->number()); });
        zub::reactive::drain_effects();
        EXPECT_EQ(state.starred.get_untracked(), "");
    }

}
}
