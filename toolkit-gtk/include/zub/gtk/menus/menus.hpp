#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>

#include <zub/core/menus/menu.hpp>

// Menus on GTK: the core's menu entries become a GMenu model whose items name actions in a
// GSimpleActionGroup inserted under the prefix "zubmenu" (action "a" followed by the entry's action
// id). Activating an action sends the menu-action event for its id.
namespace zub::gtk {

inline constexpr const char* MENU_ACTION_PREFIX = "zubmenu";

// The label of a standard command (cut 0 … check for updates 14), used when an entry has no title
// of its own; empty for other roles.
std::string_view standard_role_label(uint8_t role);
// The GTK action a standard command uses when its entry has no handler; empty when it has none.
std::string_view standard_role_action(uint8_t role);

// The accelerator string of a shortcut: "<Primary><Shift>s", "<Primary>comma", "F5".
std::string shortcut_accelerator(const zub::core::Shortcut& shortcut);

// Builds the model of `items` and adds their actions to `group`; the caller owns the model.
GMenu* build_menu_model(const std::vector<zub::core::MenuItem>& items, GSimpleActionGroup* group);

// A popover menu for `items`, parented to `widget` (its actions inserted on the widget), without
// arrow; released again on the idle turn after it closes.
GtkWidget* present_menu_popover(GtkWidget* widget, const std::vector<zub::core::MenuItem>& items);
// Points the popover at a 1 x 1 rectangle at the truncated position (saturated, NaN as 0).
void point_popover_at(GtkWidget* popover, double x, double y);
// Pops up a menu of `items` below the whole widget (a button's menu).
void popup_menu_below(GtkWidget* widget, const std::vector<zub::core::MenuItem>& items);

// Sets the one accelerator of every entry with a handler and a shortcut on the application.
void register_menu_accelerators(GtkApplication* application, const std::vector<zub::core::MenuItem>& items);
// The handler of the first entry (depth first) with the Preferences role and a handler.
std::optional<uint64_t> find_preferences_handler(const std::vector<zub::core::MenuItem>& items);

}
