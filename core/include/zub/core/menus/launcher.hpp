#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/core/menus/menu.hpp>

// Launcher shortcuts: quick actions of the desktop's launcher, each a route of the application and
// a title. They come from the link-time table and from entries added at run time, and become menu
// items whose actions open the route as an incoming URL would.
namespace zub::core {

struct LauncherShortcut {
    std::string_view route;
    std::string_view title_key; // a message key, resolved when the items are built
};

// A static object of this type in a package's translation unit contributes one element of the table.
class LauncherShortcutRegistration {
public:
    explicit LauncherShortcutRegistration(std::vector<LauncherShortcut> entries);
};

// The table's elements, ordered by their first route so that the order does not depend on the
// order in which translation units were initialised.
std::vector<std::vector<LauncherShortcut>> launcher_shortcut_table();

// Run-time entries (their title is shown unchanged).
void add_launcher_shortcut(std::string route, std::string title);
std::vector<std::pair<std::string, std::string>> launcher_shortcut_list();
void remember_launcher_action(std::string route, uint64_t action);

// The action of the route's shortcut: the first remembered one with the same bytes, else a newly
// registered menu action that posts the route as an incoming URL.
uint64_t launcher_action_for_route(const std::string& route);

// The run-time entries, then every table entry in table order, as items "shortcut:<route>".
std::vector<MenuItem> launcher_menu_items(const std::function<std::string(std::string_view)>& localize);

// The dock menu from its parts: the shortcut items, then, when both are non-empty, a separator,
// then the extra items.
std::vector<MenuItem> dock_menu_items(std::vector<MenuItem> shortcuts, std::vector<MenuItem> extra);
// Items the application adds after the launcher shortcuts (none at start).
void set_extra_dock_items(std::vector<MenuItem> items);
// Builds the dock menu (shortcut titles localized in the current locale) and hands it to the tree;
// the window mount calls it once. An empty menu is sent only to remove one that was shown.
void install_dock_menu();

}
