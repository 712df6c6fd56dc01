#include <zub/core/menu.hpp>
#include <zub/core/toolbar.hpp>

#include <thread>

#include <gtest/gtest.h>

#include <zub/reactive/scope.hpp>

using namespace zub::core;
namespace reactive = zub::reactive;

namespace {

template <class F> void on_fresh_thread(F body) { std::thread(body).join(); }

MenuItem entry(std::string title, uint64_t action)
{
    MenuEntry e;
    e.title = std::move(title);
    e.action = action;
    return MenuItem::item(std::move(e));
}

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
        uint64_t alias = bar_item_alias(NodeId { 1, 1 }.key(), "save");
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
        MenuItem::submenu("File", { MenuItem::item(e), MenuItem::separator(),
                                      MenuItem::submenu("Recent", { entry("a", 5), entry("none", 0) }) },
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
        store_app_menus({ entry("a", 1) });
        store_app_menu_action_ids({ 1 });
        store_app_menus({ entry("b", 2), entry("c", 3) });
        store_app_menu_action_ids({ 2, 3 });
        EXPECT_EQ(app_menus().size(), 2u);
        EXPECT_EQ(app_menu_action_ids(), (std::vector<uint64_t> { 2, 3 }));
    });
}

BarItem bar_item(std::string id, uint64_t action)
{
    BarItem item;
    item.id = std::move(id);
    item.title = item.id;
    item.action = action;
    return item;
}

TEST(WindowBars, AliasIsStableAcrossRebuildsAndRedirectsFollowTheHandler)
{
    on_fresh_thread([] {
        NodeId window { 3, 1 };
        // First build: the item's handler is action 100.
        uint64_t alias = bar_item_alias(window.key(), "share");
        set_action_redirect(alias, 100);
        EXPECT_EQ(resolve_action_id(alias), 100u);
        // A rebuild gives the item a new handler; the alias stays, the redirect follows.
        EXPECT_EQ(bar_item_alias(window.key(), "share"), alias);
        set_action_redirect(alias, 200);
        EXPECT_EQ(resolve_action_id(alias), 200u);
        EXPECT_EQ(resolve_action_id(7777), 7777u) << "an id without redirect resolves to itself";

        uint64_t other = bar_item_alias(window.key(), "print");
        EXPECT_NE(other, alias);
        set_action_redirect(other, 300);
        unmap_stale_aliases(window, { alias });
        EXPECT_EQ(resolve_action_id(alias), 200u);
        EXPECT_EQ(resolve_action_id(other), other) << "the unused alias lost its redirect";
        EXPECT_EQ(bar_item_alias(window.key(), "print"), other) << "but the alias itself stays";

        unmap_stale_aliases(window, {});
        EXPECT_EQ(resolve_action_id(alias), alias) << "an empty kept set drops every redirect of the window";
    });
}

TEST(WindowBars, ClosingAWindowLeavesOtherWindowsAlone)
{
    on_fresh_thread([] {
        NodeId w1 { 1, 1 }, w2 { 2, 1 };
        uint64_t c1 = next_contribution_id();
        uint64_t c2 = next_contribution_id();
        EXPECT_EQ(c1, 1u);
        EXPECT_EQ(c2, 2u);
        insert_bar_contribution(c1, { bar_item("a", 10) }, w1, { 0, w1 }, nullptr, std::nullopt);
        insert_bar_contribution(c2, { bar_item("b", 20) }, w2, { 0, w2 }, nullptr, std::nullopt);
        uint64_t a1 = bar_item_alias(w1.key(), "a");
        uint64_t a2 = bar_item_alias(w2.key(), "b");
        set_action_redirect(a1, 10);
        set_action_redirect(a2, 20);
        set_applied_bar(w1, { bar_item("a", a1) });
        set_applied_bar(w2, { bar_item("b", a2) });

        auto taken = take_contributions_of(w1);
        remove_applied_bar(w1);
        forget_window_aliases(w1);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].id, "a");
        EXPECT_FALSE(applied_bar(w1));
        EXPECT_EQ(resolve_action_id(a1), a1);
        EXPECT_NE(bar_item_alias(w1.key(), "a"), a1) << "a forgotten alias is not reused";

        EXPECT_TRUE(applied_bar(w2));
        EXPECT_EQ(resolve_action_id(a2), 20u);
        EXPECT_EQ(contribution_owners(), (std::vector<NodeId> { w2 }));
    });
}

TEST(WindowBars, ContributionsApplyByOwnerAndPredicate)
{
    on_fresh_thread([] {
        NodeId window { 1, 1 }, view { 5, 1 };
        bool shown = false;
        auto predicate = std::make_shared<const std::function<bool()>>([&] { return shown; });
        insert_bar_contribution(1, { bar_item("w", 1) }, window, {}, nullptr, std::nullopt);
        insert_bar_contribution(2, { bar_item("v", 2) }, window, {}, predicate, BarOwnerContext { view, nullptr });
        EXPECT_EQ(applicable_contributions(window).size(), 1u);
        EXPECT_TRUE(applicable_contributions(view).empty()) << "its predicate answers false";
        shown = true;
        auto applied = applicable_contributions(view);
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0].first, 2u);

        EXPECT_EQ(contribution_actions(), (std::set<uint64_t> { 1, 2 }));
        EXPECT_FALSE(replace_bar_items(99, { bar_item("x", 9) }));
        auto old = replace_bar_items(2, { bar_item("v2", 3) });
        ASSERT_TRUE(old);
        EXPECT_EQ((*old)[0].id, "v");
        EXPECT_EQ(contribution_actions(), (std::set<uint64_t> { 1, 3 }));
        EXPECT_TRUE(remove_bar_contribution(1));
        EXPECT_FALSE(remove_bar_contribution(1));
    });
}

TEST(WindowBars, FindPrefersWindowBarsAndUpdatesReachTheirItems)
{
    on_fresh_thread([] {
        NodeId window { 1, 1 }, surface { 9, 1 };
        store_bars({ { BarKey { 7, surface }, { bar_item("s", 5) } }, { BarKey { 0, window }, { bar_item("w", 5) } } });
        auto found = find_bar_item(5);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->first.kind, 0u);
        EXPECT_EQ(found->second, "w");
        EXPECT_FALSE(find_window_bar_item(6));

        BarItem toggle = bar_item("t", 8);
        toggle.state = BarToggle { false };
        insert_bar_contribution(1, { toggle }, window, { 7, surface }, nullptr, std::nullopt);
        auto turn_on = [](BarItem& item) {
            auto* t = std::get_if<BarToggle>(&item.state);
            if (!t || item.id != "t")
                return false;
            t->on = true;
            return true;
        };
        update_owner_items(true, surface, turn_on);
        EXPECT_TRUE(std::get<BarToggle>((*bar_items_of(1))[0].state).on);
        EXPECT_EQ((*bar_items_of(1))[0].kind(), BarItemKind::Toggle);

        set_applied_bar(window, { bar_item("t", 8) });
        EXPECT_FALSE(update_applied_bar(window, turn_on)) << "a button does not take a toggle state";
    });
}

TEST(WindowBars, OneRebuildIsClaimedUntilItRuns)
{
    on_fresh_thread([] {
        EXPECT_TRUE(claim_bar_rebuild());
        EXPECT_FALSE(claim_bar_rebuild());
        clear_bar_rebuild();
        EXPECT_TRUE(claim_bar_rebuild());
    });
}

}
