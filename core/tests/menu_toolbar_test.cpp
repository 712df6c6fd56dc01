#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/toolbar.hpp>

#include <thread>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include <zub/reactive/scope.hpp>
#include <zub/testing/fresh_thread.hpp>

using namespace zub::core;
namespace reactive = zub::reactive;

namespace {

using zub::core::testing::menu_entry;
using zub::testing::on_fresh_thread;

TEST(MenuActions, CounterStartsAtOneAndSkipsZeroWhenItWraps)
{
    on_fresh_thread([] {
        EXPECT_EQ(next_action_id(), 1u);
        EXPECT_EQ(next_action_id(), 2u);
        set_next_action_id(~uint64_t(0));
        EXPECT_EQ(next_action_id(), ~uint64_t(0)) << "the maximum is handed out";
        EXPECT_EQ(next_action_id(), 1u) << "then the counter continues at 1, never 0";
    });
}

TEST(MenuActions, BarAliasesAndMenuActionsShareTheCounter)
{
    on_fresh_thread([] {
        uint64_t a = register_menu_action([] {});
        uint64_t alias = native_id_for(NodeId { 1, 1 }, "save");
        uint64_t b = register_menu_action([] {});
        EXPECT_EQ(a, 1u);
        EXPECT_EQ(alias, 2u);
        EXPECT_EQ(b, 3u);
    });
}

TEST(MenuActions, RemoveLookupAndMove)
{
    on_fresh_thread([] {
        int ran = 0;
        uint64_t a = register_menu_action([&] { ran += 1; });
        uint64_t b = register_menu_action([&] { ran += 10; });
        (**menu_action(a))();
        EXPECT_EQ(ran, 1);

        move_menu_action(99, b);
        ASSERT_TRUE(menu_action(b)) << "moving from an id without a handler leaves the target untouched";
        (**menu_action(b))();
        EXPECT_EQ(ran, 11);

        move_menu_action(a, a);
        EXPECT_TRUE(menu_action(a)) << "moving onto itself keeps the handler";

        move_menu_action(a, b);
        EXPECT_FALSE(menu_action(a));
        (**menu_action(b))();
        EXPECT_EQ(ran, 12) << "b now runs a's handler";

        remove_menu_actions({ b, 12345 });
        EXPECT_FALSE(menu_action(b));
    });
}

TEST(MenuActions, HandlerMayRemoveItsOwnRegistration)
{
    on_fresh_thread([] {
        uint64_t id = 0;
        int ran = 0;
        id = register_menu_action([&] {
            remove_menu_action(id);
            ++ran;
        });
        auto handler = menu_action(id);
        (**handler)();
        EXPECT_EQ(ran, 1);
        EXPECT_FALSE(menu_action(id));
    });
}

TEST(MenuActions, ScopedRegistrationGoesWithItsScope)
{
    on_fresh_thread([] {
        reactive::ScopeKey scope = reactive::Scope::new_child();
        reactive::ScopeKey saved = reactive::current_scope();
        reactive::restore_owner(scope);
        uint64_t id = register_scoped_menu_action([] {});
        reactive::restore_owner(saved);
        EXPECT_TRUE(menu_action(id));
        reactive::Scope::dispose(scope);
        EXPECT_FALSE(menu_action(id));

        // On a scope that is already gone, the action does not stay registered.
        reactive::restore_owner(scope);
        uint64_t late = register_scoped_menu_action([] {});
        reactive::restore_owner(saved);
        EXPECT_FALSE(menu_action(late));
    });
}

TEST(MenuModel, DeepCopyKeepsEveryField)
{
    MenuEntry e;
    e.title = "Save";
    e.id = "save";
    e.shortcut = Shortcut { "s", true, true, false, false };
    e.symbol = Symbol::builtin(7);
    e.action = 42;
    e.enabled = false;
    e.check = 1;
    e.role = 9;
    std::vector<MenuItem> menu {
        MenuItem::submenu("File",
            { MenuItem::item(e), MenuItem::separator(),
                MenuItem::submenu("Recent", { menu_entry("a", 5), menu_entry("none", 0) }) },
            0),
    };
    std::vector<MenuItem> copy = menu;
    menu.clear();
    ASSERT_EQ(copy.size(), 1u);
    const Submenu* file = copy[0].sub();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->standard, 0);
    ASSERT_EQ(file->children.size(), 3u);
    EXPECT_EQ(*file->children[0].entry(), e);
    EXPECT_TRUE(file->children[1].is_separator());
    EXPECT_EQ(menu_action_ids(copy), (std::vector<uint64_t> { 42, 5 }));
}

TEST(MenuModel, AppMenusAreReplacedAsAWhole)
{
    on_fresh_thread([] {
        store_app_menus({ menu_entry("a", 1) });
        store_app_menu_action_ids({ 1 });
        store_app_menus({ menu_entry("b", 2), menu_entry("c", 3) });
        store_app_menu_action_ids({ 2, 3 });
        EXPECT_EQ(app_menus().size(), 2u);
        EXPECT_EQ(app_menu_action_ids(), (std::vector<uint64_t> { 2, 3 }));
    });
}

}
