#include "app_fixture.hpp"

#include <map>

#include <vitrello/pages/grid.hpp>
#include <vitrello/pages/tabs.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/pieces/sidebar_navigation.hpp>

namespace vitrello {
namespace {

    using test::AppTest;
    using zub::core::NodeId;

    struct MemoryStore final : zub::core::NavStateStore {
        std::map<std::string, std::string> texts;
        std::optional<std::string> load(std::string_view key) override
        {
            auto found = texts.find(std::string(key));
            return found == texts.end() ? std::nullopt : std::optional<std::string>(found->second);
        }
        void save(std::string_view key, std::string_view route) override
        {
            texts[std::string(key)] = std::string(route);
        }
    };

    class Hosts : public AppTest {
    protected:
        void SetUp() override
        {
            AppTest::SetUp();
            zub::core::reset_navigation();
        }
        void TearDown() override
        {
            zub::core::install_nav_store(nullptr);
            AppTest::TearDown();
            zub::core::reset_navigation();
        }
        NodeId build(zub::pieces::BoxedPiece piece)
        {
            NodeId built = zub::pieces::build_piece(std::move(piece), tree->root());
            zub::reactive::drain_effects();
            return built;
        }
        std::optional<std::string> id_of(NodeId node)
        {
            return zub::core::with_tree_call(&zub::core::NativeTree::element_id, node);
        }
    };

    TEST_F(Hosts, TheGridPageShowsTabsWhereTheSplitIsNativeAndAStackElsewhere)
    {
        struct Case {
            zub::core::Support split;
            const char* id;
        } cases[] = {
            { zub::core::Support::Native, "grid_tabs" },
            { zub::core::Support::Emulated, "grid_stack" },
            { zub::core::Support::Unsupported, "grid_stack" },
        };
        for (const Case& c : cases) {
            auto& support = zub::core::headless_toolkit(*tree).support;
            support.clear();
            support.emplace_back(zub::core::Cap::NavSplit, c.split);
            EXPECT_EQ(id_of(build(pages::grid::page())), std::optional<std::string>(c.id)) << c.id;
        }
    }

    TEST_F(Hosts, TheGridStacksButtonsPushTheirDemos)
    {
        auto routes = zub::reactive::Signal<std::vector<GridTab>>::create({});
        build(pages::grid::stack_shape(routes));
        std::optional<NodeId> button = zub::core::with_tree_call(
            &zub::core::NativeTree::find_by_id, std::string_view("grid_open_composite"));
        ASSERT_TRUE(button);
        zub::core::post_event(button->key(), zub::core::NativeEvent::tap());
        zub::core::pump_events();
        zub::reactive::drain_effects();
        EXPECT_EQ(routes.get_untracked(), (std::vector<GridTab> { GridTab::Composite }));
        // The route names the demo by its key; back returns to the buttons.
        EXPECT_EQ(zub::core::current_route(), std::optional<std::string>("composite"));
        EXPECT_TRUE(zub::core::navigate_back());
        EXPECT_TRUE(routes.get_untracked().empty());
        EXPECT_FALSE(zub::core::navigate_back()) << "nothing left to pop";
    }

    TEST_F(Hosts, AStoredGridTabIsRestoredOnlyByItsExactKey)
    {
        auto store = std::make_shared<MemoryStore>();
        zub::core::install_nav_store(store);
        struct Case {
            const char* stored;
            GridTab selected;
        } cases[] = {
            { "Basics", GridTab::Stress },
            { "basics", GridTab::Basics },
            { "", GridTab::Stress },
            { "composite", GridTab::Composite },
        };
        for (const Case& c : cases) {
            store->texts["grid.tab"] = c.stored;
            auto selection = zub::reactive::Signal<GridTab>::create(GridTab::Stress);
            std::vector<zub::pieces::SidebarSource<GridTab>> rows;
            for (uint8_t i = 0; i < GRID_TAB_COUNT; ++i)
                rows.push_back(zub::pieces::SidebarRow<GridTab> { grid_tab_title(GridTab(i)), GridTab(i) });
            zub::reactive::ScopeKey view = zub::reactive::Scope::new_child();
            zub::reactive::with_scope(view, [&] {
                build(zub::pieces::boxed(zub::pieces::SidebarNavigation<GridTab>(selection, std::move(rows))
                                             .state_key("grid.tab")));
            });
            EXPECT_EQ(selection.get_untracked(), c.selected) << c.stored;
            zub::reactive::Scope::dispose(view);
        }
    }

    TEST_F(Hosts, TheTabsPageHoldsItsFixedTabsAndTheRunTimeTabsFollowTheirNames)
    {
        auto selection = zub::reactive::Signal<DemoTab>::create(DemoTab::One);
        EXPECT_EQ(id_of(build(pages::tabs::demo_tabs(selection))), std::optional<std::string>("demo_tabs"));
        EXPECT_TRUE(zub::core::navigate("two"));
        EXPECT_EQ(selection.get_untracked(), DemoTab::Two);
        EXPECT_FALSE(zub::core::navigate("Two"));
        EXPECT_EQ(selection.get_untracked(), DemoTab::Two);
        zub::reactive::drain_effects();
        // The second tab holds the run-time tabs, the first of them shown.
        std::optional<NodeId> content = zub::core::with_tree_call(
            &zub::core::NativeTree::find_by_id, std::string_view("dyn_tab_content"));
        ASSERT_TRUE(content);
        EXPECT_EQ(zub::core::with_tree_call(&zub::core::NativeTree::piece_props, *content)->text, "alpha");

        auto names = zub::reactive::Signal<std::vector<std::string>>::create({ "alpha", "beta" });
        auto chosen = zub::reactive::Signal<std::string>::create("beta");
        zub::reactive::ScopeKey own = zub::reactive::Scope::new_child();
        zub::reactive::with_scope(own, [&] { build(pages::tabs::dynamic_tabs(names, chosen)); });
        EXPECT_FALSE(zub::core::navigate("gamma")) << "the run-time tabs take no part in routing";
        names.set({ "alpha" });
        zub::reactive::drain_effects();
        EXPECT_EQ(chosen.get_untracked(), "alpha") << "a removed tab's selection moves to the first";
        zub::reactive::Scope::dispose(own);
    }

}
}
