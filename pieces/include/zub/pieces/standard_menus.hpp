#pragma once

#include <zub/pieces/menu_items.hpp>

// The menu bar of the application's windows: the application's own menus arranged with the
// standard File, Edit, View and Help menus of this desktop, kept up to date by one effect per UI
// thread.
namespace zub::pieces {

// The thread's standard-menu effect slot.
EffectSlot& standard_menus_slot();

// Replaces the effect held in the thread's slot (the one there is disposed) with one that
// installs the application's menus, arranged with the standard menus, as the menu bar, and again
// whenever what the menus read or the locale changes. Without menus of its own the application
// shows the standard ones.
void install_standard_menus(MenuItemsSource application_menus = std::vector<MenuItem> {});

}
