#include <zub/core/menus/menu_bar.hpp>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include <zub/core/runtime/dispatch.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/testing/support.hpp>

using namespace zub::core;
using namespace zub::core::testing;

namespace {

std::vector<std::string> titles(const std::vector<MenuItem>& items)
{
    std::vector<std::string> out;
    for (const MenuItem& item : items)
        out.push_back(item.sub() ? item.sub()->title : item.entry() ? item.entry()->title : "-");
    return out;
}

std::vector<uint8_t> roles(const MenuItem& menu)
{
    std::vector<uint8_t> out;
    for (const MenuItem& item : menu.sub()->children)
        out.push_back(item.entry() ? item.entry()->role : 200);
    return out;
}

TEST(MenuTitles, NormalizeTable)
{
    struct Case {
        const char* title;
        const char* normalized;
    };
    const Case cases[] = {
        { "&Edit ", "edit" },
        { "E&dit", "edit" },
        { "\u00a0VIEW\u2003", "view" },
        { "ÉDITION", "édition" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalize_menu_title(c.title), c.normalized) << c.title;
}

TEST(StandardMenus, ArrangementTable)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit&) {
        std::string edit = zub::localization::localize("zub_edit");
        std::string view = zub::localization::localize("zub_view");
        std::string help = zub::localization::localize("zub_help");
        struct Case {
            const char* name;
            uint8_t convention;
            std::vector<MenuItem> app;
            std::vector<std::string> bar;
        };
        const Case cases[] = {
            { "empty list, convention 1", 1, {}, { edit, view, help } },
            { "application Edit by title", 1,
                { MenuItem::submenu("&" + edit + " ", { menu_entry("Mine", 5) }) },
                { "&" + edit + " ", view, help } },
            { "File marked last comes first", 1,
                { MenuItem::submenu("Tools", {}),
                    MenuItem::submenu("Archive", {}, standard_menu_kind::File) },
                { "Archive", edit, view, "Tools", help } },
            { "second Help goes to the end", 1,
                { MenuItem::submenu("Assist", {}, standard_menu_kind::Help), MenuItem::submenu("More", {}),
                    MenuItem::submenu("Assist 2", {}, standard_menu_kind::Help) },
                { edit, view, "More", "Assist", "Assist 2" } },
            { "convention 0 has a Window slot only when the application has one", 0,
                { MenuItem::submenu("Windows", {}, standard_menu_kind::Window) },
                { edit, view, "Windows", help } },
        };
        for (const Case& c : cases)
            EXPECT_EQ(titles(arrange_menu_bar(c.convention, c.app)), c.bar) << c.name;

        // The application's Edit menu replaces the standard items entirely.
        auto bar = arrange_menu_bar(1, { MenuItem::submenu(edit, { menu_entry("Mine", 5) }) });
        ASSERT_EQ(bar[0].sub()->children.size(), 1u);
        EXPECT_EQ(bar[0].sub()->children[0].entry()->title, "Mine");
    });
}

TEST(StandardMenus, StandardContent)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit&) {
        using namespace menu_role;
        EXPECT_EQ(roles(*standard_menu(standard_menu_kind::Edit, true)),
            (std::vector<uint8_t> { Undo, Redo, 200, Cut, Copy, Paste, Delete, SelectAll }));
        EXPECT_EQ(
            roles(*standard_menu(standard_menu_kind::View, true)), (std::vector<uint8_t> { Fullscreen }));
        auto help = *standard_menu(standard_menu_kind::Help, true);
        ASSERT_EQ(help.sub()->children.size(), 1u);
        EXPECT_EQ(help.sub()->children[0].entry()->action, 0u) << "About without a registered action";
        EXPECT_TRUE(standard_menu(standard_menu_kind::Help, false)->sub()->children.empty());
        EXPECT_FALSE(standard_menu(standard_menu_kind::File, true));
        EXPECT_FALSE(standard_menu(standard_menu_kind::Window, true));
        EXPECT_EQ(menu_role_key(Preferences), "zub_preferences");
        EXPECT_EQ(menu_role_key(CheckForUpdates), "zub_check_for_updates");
    });
}

TEST(MenuDispatch, UnregisteredIdWarnsAndRunsNothing)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit&) {
        int ran = 0;
        uint64_t id = register_menu_action([&] { ++ran; });
        remove_menu_action(id);
        zub::testing::StderrCapture err;
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        dispatch_menu_action(id);
        err.restore();
        EXPECT_EQ(ran, 0);
        EXPECT_EQ(err.count(zub::format("menu action {} has no handler", id)), 1u) << err.text();

        uint64_t inner = 0;
        uint64_t outer = register_menu_action([&] { inner = register_menu_action([&] { ran += 10; }); });
        dispatch_menu_action(outer);
        dispatch_menu_action(inner);
        EXPECT_EQ(ran, 10) << "an action registered by a running handler is usable at once";
    });
}

TEST(MenuBar, FirstInstallAddsPreferencesAndReachesTheTreeOnce)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit& toolkit) {
        register_preferences([] { return WindowContent {}; }, WindowConfig {});
        uint64_t p = preferences_action_id();
        ASSERT_NE(p, 0u);
        install_menu_bar({ MenuItem::submenu("File", { menu_entry("Open", register_menu_action([] {})) }),
            MenuItem::submenu("Edit", {}) });
        ASSERT_EQ(toolkit.menu_bars.size(), 1u);
        const MenuBarUpdate& update = toolkit.menu_bars[0];
        EXPECT_EQ(update.preferences, p);
        EXPECT_NE(update.cut, 0u);
        EXPECT_EQ(update.cut, edit_action_id(0));
        EXPECT_EQ(update.redo, undo_action_id(1));
        const auto& file = update.items[0].sub()->children;
        ASSERT_EQ(file.size(), 3u);
        EXPECT_TRUE(file[1].is_separator());
        const MenuEntry* prefs = file[2].entry();
        EXPECT_EQ(prefs->role, menu_role::Preferences);
        EXPECT_EQ(prefs->action, p);
        EXPECT_EQ(prefs->shortcut, (Shortcut { ",", true, false, false, false }));
        EXPECT_TRUE(update.items[1].sub()->children.empty()) << "only the first submenu gets it";
    });
}

TEST(MenuBar, SameShapeReinstallRebindsOldIdsAndReachesNothing)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit& toolkit) {
        std::vector<std::string> ran;
        auto build = [&](std::string generation) {
            uint64_t open = register_menu_action([&ran, generation] { ran.push_back("open " + generation); });
            uint64_t save = register_menu_action([&ran, generation] { ran.push_back("save " + generation); });
            return std::vector<MenuItem> { MenuItem::submenu(
                "File", { menu_entry("Open", open), menu_entry("Save", save) }) };
        };
        install_menu_bar(build("first"));
        uint64_t old_open = current_menu_bar()[0].sub()->children[0].entry()->action;
        uint64_t old_save = current_menu_bar()[0].sub()->children[1].entry()->action;
        std::vector<MenuItem> second = build("second");
        uint64_t new_open = second[0].sub()->children[0].entry()->action;
        install_menu_bar(std::move(second));
        EXPECT_EQ(toolkit.menu_bars.size(), 1u) << "the native menu is kept";
        dispatch_menu_action(old_open);
        dispatch_menu_action(old_save);
        EXPECT_EQ(ran, (std::vector<std::string> { "open second", "save second" }));
        EXPECT_FALSE(menu_action(new_open)) << "the new id no longer has a handler";
        EXPECT_EQ(current_menu_bar()[0].sub()->children[0].entry()->action, old_open);
    });
}

TEST(MenuBar, ChangedShapeUnregistersStaleIdsButNotBuiltIns)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit& toolkit) {
        register_about([] {});
        uint64_t cut = edit_action_id(0);
        uint64_t open = register_menu_action([] {});
        install_menu_bar({ MenuItem::submenu("File", { menu_entry("Open", open), menu_entry("Cut", cut) }),
            MenuItem::submenu("Help", {}, standard_menu_kind::Help) });
        EXPECT_EQ(toolkit.menu_bars.size(), 1u);
        const auto& help = toolkit.menu_bars[0].items[1].sub()->children;
        ASSERT_EQ(help.size(), 1u) << "About is added to the Help menu";
        EXPECT_EQ(help[0].entry()->action, about_action_id());

        uint64_t reopen = register_menu_action([] {});
        install_menu_bar(
            { MenuItem::submenu("Archive", { menu_entry("Open", reopen), menu_entry("Cut", cut) }),
                MenuItem::submenu("Help", {}, standard_menu_kind::Help) });
        EXPECT_EQ(toolkit.menu_bars.size(), 2u) << "a new title reaches the tree";
        EXPECT_FALSE(menu_action(open)) << "the stale id is unregistered";
        EXPECT_TRUE(menu_action(reopen));
        EXPECT_TRUE(menu_action(cut)) << "built-in ids stay";
        EXPECT_TRUE(menu_action(about_action_id()));
    });
}

TEST(MenuBar, AboutItemsTakeTheRegisteredActionWithoutDuplicates)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit& toolkit) {
        register_about([] {});
        register_preferences([] { return WindowContent {}; }, WindowConfig {});
        install_menu_bar(
            { MenuItem::submenu(
                  "App", { menu_entry("", 0, menu_role::About), menu_entry("", 0, menu_role::Preferences) }),
                MenuItem::submenu("Help", { menu_entry("", 0, menu_role::About) }, standard_menu_kind::Help),
                MenuItem::submenu("More", { menu_entry("", 0, menu_role::Preferences) }) });
        const auto& items = toolkit.menu_bars.at(0).items;
        EXPECT_EQ(items[0].sub()->children[0].entry()->action, about_action_id());
        EXPECT_EQ(items[1].sub()->children.size(), 1u) << "no second About";
        EXPECT_EQ(items[1].sub()->children[0].entry()->action, about_action_id());
        EXPECT_EQ(items[0].sub()->children[1].entry()->action, preferences_action_id());
        EXPECT_EQ(items[2].sub()->children[0].entry()->action, 0u) << "only the first Preferences item";
    });
}

TEST(MenuBar, EdgesWithoutSubmenusOrWithoutAnything)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit& toolkit) {
        refresh_menu_bar();
        install_menu_bar({});
        EXPECT_TRUE(toolkit.menu_bars.empty()) << "an empty list on an empty bar reaches nothing";
        register_preferences([] { return WindowContent {}; }, WindowConfig {});
        install_menu_bar({ menu_entry("Top", 0) });
        ASSERT_EQ(toolkit.menu_bars.size(), 1u);
        const auto& items = toolkit.menu_bars[0].items;
        ASSERT_EQ(items.size(), 2u) << "appended at the top level, without a separator";
        EXPECT_EQ(items[1].entry()->role, menu_role::Preferences);
    });
}

TEST(EditRouting, StableIdsDispatchToTheCurrentHandler)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit&) {
        EXPECT_EQ(edit_action_id(2), edit_action_id(2));
        EXPECT_NE(edit_action_id(1), edit_action_id(2));
        std::vector<int> edits, undos;
        set_edit_handler([&](uint8_t c) { edits.push_back(c); });
        dispatch_menu_action(edit_action_id(2));
        set_edit_handler([&](uint8_t c) { edits.push_back(10 + c); });
        dispatch_menu_action(edit_action_id(2));
        EXPECT_EQ(edits, (std::vector<int> { 2, 12 }));
        EXPECT_FALSE(dispatch_undo_command(0)) << "no undo handler installed";
        set_undo_handler([&](uint8_t c) { undos.push_back(c); });
        dispatch_menu_action(undo_action_id(1));
        EXPECT_EQ(undos, (std::vector<int> { 1 }));
    });
}

TEST(NavSurfaces, TheNewestOfTheWindowWins)
{
    on_fresh_tree_thread([](NativeTree&, HeadlessToolkit&) {
        NodeId first { 30, 1 }, second { 31, 1 };
        EXPECT_FALSE(current_nav_surface());
        register_nav_surface(first);
        register_nav_surface(second);
        EXPECT_EQ(current_nav_surface(), second);
        unregister_nav_surface(second);
        EXPECT_EQ(current_nav_surface(), first);
        register_nav_surface(second);
        register_nav_surface(first);
        EXPECT_EQ(current_nav_surface(), first) << "re-registering moves a surface to the end";
    });
}

}
