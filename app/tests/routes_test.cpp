#include "app_fixture.hpp"

#include <thread>

#include <vitrello/app_state.hpp>
#include <vitrello/lifecycle_logging.hpp>
#include <vitrello/routes.hpp>
#include <zub/core/navigation/nav_registry.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/pieces/sidebar_entries.hpp>
#include <zub/testing/support.hpp>

namespace vitrello {
namespace {

    using test::AppTest;

    TEST_F(AppTest, EveryRouteWordParsesBackToItsRouteAndOnlyExactWordsParse)
    {
        for (uint8_t number = 0; number < Route::COUNT; ++number) {
            std::optional<Route> route = Route::from_number(number);
            ASSERT_TRUE(route);
            std::string word = route->path();
            EXPECT_GE(word.size(), 3u) << word;
            EXPECT_LE(word.size(), 12u) << word;
            EXPECT_EQ(Route::from_path(word), route) << word;
        }
        EXPECT_FALSE(Route::from_number(52));
        EXPECT_FALSE(Route::from_number(Route::NONE_BYTE));

        struct Case {
            const char* text;
            std::optional<uint8_t> number;
        } cases[] = {
            { "controls", 0 },
            { "settings", 51 },
            { "content-list", 29 },
            { "drag-drop", 23 },
            { "map", 32 },
            { "localization", 8 },
            { "about", 50 },
            { "Controls", std::nullopt },
            { "controls/", std::nullopt },
            { " controls", std::nullopt },
            { "controls ", std::nullopt },
            { "content_list", std::nullopt },
            { "", std::nullopt },
            { "ma", std::nullopt },
            { "localizationx", std::nullopt },
            { "info", std::nullopt },
            { "nav_grid", std::nullopt },
        };
        for (const Case& c : cases) {
            std::optional<Route> parsed = Route::from_path(c.text);
            EXPECT_EQ(parsed ? std::optional<uint8_t>(parsed->number()) : std::nullopt, c.number) << c.text;
        }
        EXPECT_EQ(Route::CONTROLS.path(), "controls");
        EXPECT_EQ(route_byte(std::nullopt), 255);
        EXPECT_EQ(route_byte(Route::GRID), 17);
    }

    TEST_F(AppTest, TheStartOptionNamesItsPageByTheTextBeforeTheFirstSlashOrQuestionMark)
    {
        struct Case {
            const char* option;
            std::optional<uint8_t> number;
        } cases[] = {
            { "grid", 17 },
            { "stack/3", 28 },
            { "content-list?sort=name", 29 },
            { "about/?x", 50 },
            { "Grid", std::nullopt },
            { "/grid", std::nullopt },
            { "", std::nullopt },
            { "nowhere/grid", std::nullopt },
        };
        for (const Case& c : cases) {
            std::optional<Route> route = start_route(c.option);
            EXPECT_EQ(route ? std::optional<uint8_t>(route->number()) : std::nullopt, c.number) << c.option;
        }
        zub::testing::ScopedEnv option("ZUB_DEMO_ROUTE", "tabs/two");
        EXPECT_EQ(AppState::create().page.get_untracked(), Route::from_path("tabs"));
    }

    TEST_F(AppTest, GridAndDemoTabsHaveExactKeysAndTheirTitlesFollowTheLocale)
    {
        const char* grid_words[] = { "basics", "sizing", "spanning", "composite", "stress" };
        for (uint8_t i = 0; i < GRID_TAB_COUNT; ++i) {
            EXPECT_EQ(grid_tab_key(GridTab(i)), grid_words[i]);
            EXPECT_EQ(grid_tab_from_key(grid_words[i]), std::optional<GridTab>(GridTab(i)));
        }
        EXPECT_EQ(grid_tab_key(GridTab::Composite), "composite");
        EXPECT_EQ(grid_tab_title_key(GridTab::Composite), "grid_tab_composite");
        for (const char* refused : { "Basics", "composit", "basics ", "", "stresss" })
            EXPECT_FALSE(grid_tab_from_key(refused)) << refused;

        zub::pieces::TextSource title = grid_tab_title(GridTab::Composite);
        EXPECT_TRUE(title.is_dynamic());
        EXPECT_EQ(title.evaluate_untracked(), "Composite");
        zub::localization::set_locale("fr");
        EXPECT_NE(title.evaluate_untracked(), "grid_tab_composite");

        const char* demo_words[] = { "one", "two", "three" };
        for (uint8_t i = 0; i < 3; ++i) {
            EXPECT_EQ(demo_tab_key(DemoTab(i)), demo_words[i]);
            EXPECT_EQ(demo_tab_from_key(demo_words[i]), std::optional<DemoTab>(DemoTab(i)));
        }
        for (const char* refused : { "One", "one ", "on", "", "four" })
            EXPECT_FALSE(demo_tab_from_key(refused)) << refused;
    }

    TEST_F(AppTest, TheShellsKeyTextsAreThePathWordsAndNoRouteIsTheEmptyText)
    {
        using Traits = zub::pieces::SidebarItemTraits<std::optional<Route>>;
        EXPECT_EQ(
            zub::pieces::sidebar_item_key(Traits::key(Route::from_path("drag-drop"))), "item:drag-drop");
        EXPECT_EQ(zub::pieces::sidebar_item_key(Traits::key(std::nullopt)), "item:");
        ASSERT_TRUE(Traits::none());
        EXPECT_FALSE(*Traits::none());
        EXPECT_FALSE(zub::pieces::SidebarItemTraits<GridTab>::none());
        EXPECT_EQ(zub::pieces::NavRouteTraits<GridTab>::from_key("stress"),
            std::optional<GridTab>(GridTab::Stress));
        EXPECT_FALSE(zub::pieces::NavRouteTraits<GridTab>::from_key("Stress"));
    }

    TEST_F(AppTest, NavigatingToARouteAsksTheNavigationForItsWordAlone)
    {
        zub::core::reset_navigation();
        auto asked = std::make_shared<std::vector<std::string>>();
        auto accepts = std::make_shared<bool>(true);
        zub::core::NavStackEntry entry;
        entry.show = [asked, accepts](std::string_view segment) {
            asked->push_back(std::string(segment));
            return *accepts;
        };
        entry.push = entry.show;
        entry.current = [] { return std::string(); };
        entry.path = [] { return std::vector<std::string> {}; };
        entry.back = [] { return false; };
        uint64_t id = zub::core::register_nav_stack(std::move(entry));
        asked->clear();

        EXPECT_TRUE(navigate_to_route(Route::ABOUT));
        EXPECT_EQ(*asked, (std::vector<std::string> { "about" }));
        asked->clear();
        EXPECT_TRUE(navigate_to_route(*Route::from_path("content-list")));
        EXPECT_EQ(*asked, (std::vector<std::string> { "content-list" }));
        *accepts = false;
        EXPECT_FALSE(navigate_to_route(Route::SCRIPTING)) << "the refusal is the answer";
        zub::core::unregister_navigation(id);
        zub::core::reset_navigation();
    }

    TEST_F(AppTest, TheLifecycleReadoutShowsADashBeforeAnyPhase)
    {
        // A thread of its own has a root scope where nothing was recorded yet.
        std::vector<std::string> seen;
        std::thread reader([&] {
            seen.push_back(last_lifecycle_phase().name.get_untracked());
            lifecycle_log_hook(zub::core::LifecyclePhase::DidLaunch);
            seen.push_back(last_lifecycle_phase().name.get_untracked());
        });
        reader.join();
        EXPECT_EQ(seen, (std::vector<std::string> { "\u2014", "DidLaunch" }));
    }

}
}
