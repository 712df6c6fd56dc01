#include <zub/core/launcher.hpp>

#include <thread>

#include <gtest/gtest.h>

#include <zub/core/urls.hpp>

using namespace zub::core;

namespace {

// The table element this test binary contributes, as a package would.
const LauncherShortcutRegistration sample_shortcuts({ { "menus", "nav_menus" }, { "localization", "nav_localization" } });

template <class F> void on_fresh_thread(F body) { std::thread(body).join(); }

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

}
