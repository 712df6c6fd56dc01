#include <zub/core/menus/launcher.hpp>

#include <thread>

#include <gtest/gtest.h>

#include <zub/core/environment/urls.hpp>
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/testing/fresh_thread.hpp>

using namespace zub::core;

namespace {

// The table element this test binary contributes, as a package would.
const LauncherShortcutRegistration sample_shortcuts(
    { { "menus", "nav_menus" }, { "localization", "nav_localization" } });

using zub::testing::on_fresh_thread;

std::string fake_localize(std::string_view key) { return "[" + std::string(key) + "]"; }

TEST(LauncherShortcuts, TableEntriesBecomeItemsWithOneActionPerRoute)
{
    on_fresh_thread([] {
        auto items = launcher_menu_items(fake_localize);
        ASSERT_EQ(items.size(), 2u);
        const MenuEntry* menus = items[0].entry();
        ASSERT_TRUE(menus);
        EXPECT_EQ(menus->id, "shortcut:menus");
        EXPECT_EQ(menus->title, "[nav_menus]");
        EXPECT_EQ(menus->check, 2);
        EXPECT_EQ(menus->role, 255);
        EXPECT_FALSE(menus->shortcut);
        EXPECT_EQ(items[1].entry()->id, "shortcut:localization");

        auto again = launcher_menu_items(fake_localize);
        EXPECT_EQ(again[0].entry()->action, menus->action) << "rebuilding registers nothing new";
        EXPECT_EQ(again[1].entry()->action, items[1].entry()->action);
        EXPECT_NE(menus->action, items[1].entry()->action);

        size_t before = pending_url_count();
        (**menu_action(menus->action))();
        EXPECT_EQ(pending_url_count(), before + 1) << "the route is posted as an incoming URL";
    });
}

TEST(LauncherShortcuts, RunTimeEntryComesFirstAndSharesTheRouteAction)
{
    on_fresh_thread([] {
        add_launcher_shortcut("localization", "Languages");
        auto items = launcher_menu_items(fake_localize);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].entry()->title, "Languages") << "a run-time title is shown unchanged";
        EXPECT_EQ(items[0].entry()->id, "shortcut:localization");
        EXPECT_EQ(items[0].entry()->action, items[2].entry()->action);
    });
}

std::vector<std::string> shape(const std::vector<MenuItem>& items)
{
    std::vector<std::string> out;
    for (const MenuItem& item : items)
        out.push_back(item.is_separator() ? "---" : item.entry() ? item.entry()->id.value_or("") : "submenu");
    return out;
}

MenuItem entry_with_id(std::string id)
{
    MenuEntry e;
    e.id = std::move(id);
    return MenuItem::item(std::move(e));
}

TEST(DockMenu, ASeparatorStandsOnlyBetweenShortcutsAndExtraItems)
{
    struct Case {
        const char* name;
        std::vector<std::string> shortcuts;
        std::vector<std::string> extra;
        std::vector<std::string> expected;
    } cases[] = {
        { "both", { "shortcut:a", "shortcut:b" }, { "quit" }, { "shortcut:a", "shortcut:b", "---", "quit" } },
        { "only shortcuts", { "shortcut:a" }, {}, { "shortcut:a" } },
        { "only extra items", {}, { "quit", "about" }, { "quit", "about" } },
        { "nothing", {}, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MenuItem> shortcuts, extra;
        for (const std::string& id : c.shortcuts)
            shortcuts.push_back(entry_with_id(id));
        for (const std::string& id : c.extra)
            extra.push_back(entry_with_id(id));
        EXPECT_EQ(shape(dock_menu_items(std::move(shortcuts), std::move(extra))), c.expected);
    }
}

TEST(DockMenu, TheMountsInstallationSendsTheShortcutsWithTheirActionsOnce)
{
    on_fresh_thread([] {
        auto made = make_headless_tree(300, 200);
        HeadlessToolkit& toolkit = headless_toolkit(*made);
        install_tree(std::move(made));
        install_dock_menu();
        ASSERT_EQ(toolkit.dock_menus.size(), 1u);
        const std::vector<MenuItem> sent = toolkit.dock_menus.front();
        EXPECT_EQ(shape(sent), (std::vector<std::string> { "shortcut:menus", "shortcut:localization" }));
        EXPECT_EQ(sent[0].entry()->action, launcher_action_for_route("menus"));
        EXPECT_EQ(sent[1].entry()->action, launcher_action_for_route("localization"));

        set_extra_dock_items({ entry_with_id("extra") });
        install_dock_menu();
        ASSERT_EQ(toolkit.dock_menus.size(), 2u);
        EXPECT_EQ(shape(toolkit.dock_menus.back()),
            (std::vector<std::string> { "shortcut:menus", "shortcut:localization", "---", "extra" }));
        EXPECT_EQ(toolkit.dock_menus.back()[0].entry()->action, sent[0].entry()->action)
            << "the routes keep their actions";
        install_tree(nullptr);
    });
}

}
