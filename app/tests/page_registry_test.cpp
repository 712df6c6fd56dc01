#include "app_fixture.hpp"

#include <set>

#include <vitrello/page_registry.hpp>
#include <zub/core/environment/native_support.hpp>

namespace vitrello {
namespace {

    using test::AppTest;
    using zub::core::Cap;
    using zub::core::Support;

    class PageRegistry : public AppTest {
    protected:
        void answer(Cap feature, Support support)
        {
            zub::core::headless_toolkit(*tree).support.emplace_back(feature, support);
        }
        static std::optional<Destination> find(const std::vector<Destination>& pages, std::string_view id)
        {
            for (const Destination& row : pages)
                if (row.id == id)
                    return row;
            return std::nullopt;
        }
    };

    TEST_F(PageRegistry, IdsTitlesAndNumbersAreTheRegistrysOwn)
    {
        answer(Cap::Toolbar, Support::Native);
        answer(Cap::AppMenu, Support::Native);
        std::vector<Destination> pages = app_pages();
        ASSERT_EQ(pages.size(), 49u) << "51 rows less push and camera";
        EXPECT_EQ(pages.front().id, "nav_about");
        EXPECT_EQ(pages.front().ordinal, 50) << "ordinals are not positions";
        EXPECT_EQ(pages.front().group, Group::Overview);
        EXPECT_EQ(pages[1].id, "nav_controls");
        EXPECT_EQ(pages[1].ordinal, 0);

        std::optional<Destination> feedback = find(pages, "info");
        ASSERT_TRUE(feedback);
        EXPECT_EQ(feedback->title().key(), "nav_feedback");
        EXPECT_EQ(feedback->ordinal, 35);
        EXPECT_FALSE(find(pages, "nav_feedback"));

        struct Case {
            const char* id;
            const char* title_key;
        } differing[] = {
            { "nav_cursor", "nav_cursors" },
            { "nav_network", "nav_network_http" },
            { "nav_notify", "nav_notify_badge" },
            { "nav_speech", "nav_speech_haptics" },
            { "nav_files", "nav_files_storage" },
        };
        for (const Case& c : differing) {
            std::optional<Destination> row = find(pages, c.id);
            ASSERT_TRUE(row) << c.id;
            EXPECT_EQ(row->title().key(), c.title_key) << c.id;
        }

        // Numbers are unique, every one names a route, and every title resolves in the catalog.
        std::set<uint8_t> numbers;
        for (const Destination& row : pages) {
            EXPECT_TRUE(numbers.insert(row.ordinal).second) << row.id;
            EXPECT_LT(row.ordinal, Route::COUNT) << row.id;
            EXPECT_NE(row.title().resolve(), row.title().key()) << row.id;
        }
        EXPECT_FALSE(numbers.contains(39)) << "push";
        EXPECT_FALSE(numbers.contains(41)) << "camera";
        EXPECT_FALSE(numbers.contains(51)) << "settings open from the application menu";
        EXPECT_TRUE(numbers.contains(7)) << "toolbars";

        // Groups come in their fixed order.
        for (size_t i = 1; i < pages.size(); ++i)
            EXPECT_LE(uint8_t(pages[i - 1].group), uint8_t(pages[i].group)) << pages[i].id;

        EXPECT_EQ(app_pages(), pages) << "two calls give equal lists";
    }

    TEST_F(PageRegistry, TheBackendsAnswersDecideToolbarsAndSettings)
    {
        struct Case {
            const char* name;
            Support toolbar;
            Support app_menu;
            bool has_toolbars;
            bool has_settings;
        } cases[] = {
            { "both native", Support::Native, Support::Native, true, false },
            { "toolbar emulated", Support::Emulated, Support::Native, true, false },
            { "no toolbar", Support::Unsupported, Support::Native, false, false },
            { "no application menu", Support::Native, Support::Unsupported, true, true },
            { "application menu emulated", Support::Native, Support::Emulated, true, false },
            { "neither", Support::Unsupported, Support::Unsupported, false, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto& support = zub::core::headless_toolkit(*tree).support;
            support.clear();
            answer(Cap::Toolbar, c.toolbar);
            answer(Cap::AppMenu, c.app_menu);
            std::vector<Destination> pages = app_pages();
            EXPECT_EQ(find(pages, "nav_toolbars").has_value(), c.has_toolbars);
            EXPECT_EQ(find(pages, "nav_settings").has_value(), c.has_settings);
            EXPECT_EQ(pages.size(), 49u - (c.has_toolbars ? 0 : 1) + (c.has_settings ? 1 : 0));
            if (c.has_settings) {
                EXPECT_EQ(pages.back().id, "nav_settings");
                EXPECT_EQ(pages.back().ordinal, 51);
                EXPECT_EQ(pages.back().group, Group::App);
                EXPECT_EQ(pages.back().title().key(), "prefs_window_title");
                EXPECT_EQ(destination_of(Route::SETTINGS), pages.back());
            } else {
                EXPECT_FALSE(destination_of(Route::SETTINGS));
            }
        }
    }

    TEST_F(PageRegistry, RoutesFindTheirRowsByNumber)
    {
        ASSERT_TRUE(destination_of(Route::GRID));
        EXPECT_EQ(destination_of(Route::GRID)->id, "nav_grid");
        EXPECT_EQ(destination_of(*Route::from_path("feedback"))->id, "info");
        EXPECT_FALSE(destination_of(Route::PUSH));
        EXPECT_FALSE(destination_of(Route::CAMERA));
        EXPECT_EQ(group_header(Group::Platform).key(), "group_platform");
        EXPECT_EQ(starred_header().key(), "group_starred");
    }

}
}
