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
        // The headless backend has no split, so the tabs stand one column at a time: a removed
        // tab's selection goes, and the rows stand alone until one is picked.
        EXPECT_EQ(chosen.get_untracked(), "") << "a removed tab's selection goes";
        zub::reactive::Scope::dispose(own);
    }

    // Add appends "tab-" and the count plus one; Remove takes the last name off and notifies even
    // on an empty list; neither touches the selection.
    TEST_F(Hosts, TheRunTimeTabButtonsAppendANumberedNameAndRemoveTheLast)
    {
        enum Step { Add, Remove };
        struct Case {
            const char* name;
            std::vector<std::string> before;
            std::vector<Step> steps;
            std::vector<std::string> after;
        };
        const Case cases[] = {
            { "first add after the two names", { "alpha", "beta" }, { Add }, { "alpha", "beta", "tab-3" } },
            { "two adds", { "alpha", "beta" }, { Add, Add }, { "alpha", "beta", "tab-3", "tab-4" } },
            { "remove takes the last", { "alpha", "beta" }, { Remove }, { "alpha" } },
            { "remove past empty", { "alpha" }, { Remove, Remove, Remove }, {} },
            { "add to empty", {}, { Add }, { "tab-1" } },
            { "count after a removal", { "alpha", "beta" }, { Remove, Add }, { "alpha", "tab-2" } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::reactive::ScopeKey own = zub::reactive::Scope::new_child();
            zub::reactive::with_scope(own, [&] {
                auto names = zub::reactive::Signal<std::vector<std::string>>::create(c.before);
                auto selection = zub::reactive::Signal<std::string>::create("alpha");
                auto runs = std::make_shared<int>(0);
                zub::reactive::Effect::create_plain([names, runs] {
                    (void)names.get();
                    ++*runs;
                });
                zub::reactive::drain_effects();
                int first = *runs;
                for (Step step : c.steps) {
                    (step == Add ? pages::tabs::add_dynamic_tab : pages::tabs::remove_dynamic_tab)(names);
                    zub::reactive::drain_effects();
                }
                EXPECT_EQ(names.get_untracked(), c.after);
                EXPECT_EQ(*runs - first, int(c.steps.size())) << "every press is one change";
                EXPECT_EQ(selection.get_untracked(), "alpha");
            });
            zub::reactive::Scope::dispose(own);
        }
    }

    // The second fixed tab shows the run-time tabs under their title with the two buttons; a press
    // of Add adds a tab to the view, one of Remove takes the last one away.
    TEST_F(Hosts, TheSecondTabShowsTheRunTimeTabsWithTheirButtons)
    {
        auto selection = zub::reactive::Signal<DemoTab>::create(DemoTab::Two);
        build(pages::tabs::demo_tabs(selection));
        auto find = [](const char* id) {
            return zub::core::with_tree_call(&zub::core::NativeTree::find_by_id, std::string_view(id));
        };
        for (const char* id : { "dyn_tabs_title", "dyn_tab_add", "dyn_tab_remove", "dyn_tabs" })
            EXPECT_TRUE(find(id)) << id;
        std::optional<NodeId> add = find("dyn_tab_add");
        std::optional<NodeId> remove = find("dyn_tab_remove");
        ASSERT_TRUE(add && remove);
        auto press = [](NodeId button) {
            zub::core::post_event(button.key(), zub::core::NativeEvent::tap());
            zub::core::pump_events();
            zub::reactive::drain_effects();
        };
        std::optional<NodeId> tabs = find("dyn_tabs");
        ASSERT_TRUE(tabs);
        // The run-time tabs' menu, and the tab the user picks in it by position.
        std::optional<NodeId> menu
            = zub::core::with_tree([&](zub::core::NativeTree& t) -> std::optional<NodeId> {
                  std::vector<NodeId> open { *tabs };
                  while (!open.empty()) {
                      NodeId at = open.back();
                      open.pop_back();
                      const zub::core::Node* node = t.node(at);
                      if (!node)
                          continue;
                      if (node->kind == "zub.nav_menu")
                          return at;
                      open.insert(open.end(), node->children.begin(), node->children.end());
                  }
                  return std::nullopt;
              });
        ASSERT_TRUE(menu);
        auto pick = [&](int64_t index) {
            zub::core::post_event(menu->key(), zub::core::NativeEvent::selected(index));
            zub::core::pump_events();
            zub::reactive::drain_effects();
            std::optional<NodeId> content = find("dyn_tab_content");
            return content ? zub::core::with_tree_call(&zub::core::NativeTree::piece_props, *content)->text
                           : std::string();
        };
        press(*add);
        EXPECT_EQ(pick(2), "tab-3");
        press(*add);
        EXPECT_EQ(pick(3), "tab-4");
        press(*remove);
        press(*remove);
        EXPECT_EQ(pick(1), "beta");
        EXPECT_EQ(pick(2), "beta") << "past the last tab the pick changes nothing";
        EXPECT_EQ(selection.get_untracked(), DemoTab::Two);
    }

}
}
