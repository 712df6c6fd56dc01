#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/menus/menu.hpp>
#include <zub/core/tree/node_id.hpp>

// The standard roles and menus, the arrangement of the application's menus with them, and the
// installation of the menu bar on the tree. A recomputed menu of the same shape keeps the native
// menu and its ids: the new handlers move under the old ids instead.
namespace zub::core {

namespace menu_role {
    inline constexpr uint8_t Cut = 0, Copy = 1, Paste = 2, SelectAll = 3, Undo = 4, Redo = 5, Delete = 6,
                             About = 7, Quit = 8, Preferences = 9, Minimize = 10, Close = 11, Fullscreen = 12,
                             NewWindow = 13, CheckForUpdates = 14, None = 255;
}
namespace standard_menu_kind {
    inline constexpr uint8_t File = 0, Edit = 1, View = 2, Extra = 3, Window = 4, Help = 5, None = 255;
}

// The framework's message key of a role ("zub_cut" …) or of a standard menu's title ("zub_edit" …);
// empty for values without one.
std::string_view menu_role_key(uint8_t role);
std::string_view standard_menu_title_key(uint8_t kind);

// The comparison form of a menu title: without '&', trimmed, lower-cased.
std::string normalize_menu_title(std::string_view title);

// The standard content of one standard menu, or none (File, the fourth slot and Window have none).
std::optional<MenuItem> standard_menu(uint8_t kind, bool with_about);
// The menu that fills one standard slot: an application menu marked with the kind, else one whose
// title matches the slot's localized title, else the standard content.
std::optional<MenuItem> resolve_standard_menu(
    uint8_t kind, std::vector<MenuItem>& overrides, std::vector<MenuItem>& plain, bool with_about);
// The final top-level list of the native menu bar for a platform convention (0 to 3).
std::vector<MenuItem> arrange_menu_bar(uint8_t convention, std::vector<MenuItem> items);

// What the tree's set-menu-bar operation receives: the list and the built-in commands' action ids.
struct MenuBarUpdate {
    std::vector<MenuItem> items;
    uint64_t preferences { 0 };
    uint64_t about { 0 };
    uint64_t check_for_updates { 0 };
    uint64_t new_window { 0 };
    uint64_t undo { 0 };
    uint64_t redo { 0 };
    uint64_t cut { 0 };
    uint64_t copy { 0 };
    uint64_t paste { 0 };
    uint64_t select_all { 0 };
    friend bool operator==(const MenuBarUpdate&, const MenuBarUpdate&) = default;
};

void install_menu_bar(std::vector<MenuItem> items);
// Installs the current menu bar again (after an About or Preferences registration); nothing
// before the first non-empty install.
void refresh_menu_bar();
std::vector<MenuItem> current_menu_bar();

// Stable action ids of the edit commands (0 cut, 1 copy, 2 paste, 3 select all) and of undo (0)
// and redo (1): registered on first use, they dispatch to whichever handler is installed then.
uint64_t edit_action_id(uint8_t command);
uint64_t undo_action_id(uint8_t command);

// The navigation surface that receives search text, per window (the newest registration wins).
void register_nav_surface(NodeId surface);
void unregister_nav_surface(NodeId surface);
std::optional<NodeId> current_nav_surface();

}
