#pragma once

// The tray icons of the application on the desktop: the core's list of status items published as
// status-notifier items with their menus, kept in step with later lists, and their clicks sent
// back to the core. GTK thread only.

#include <vector>

#include <zub/core/windows/shell_items.hpp>

namespace zub::gtk {

// Makes the published items exactly `specs`: items whose id is gone are removed, new ones start
// on a session connection of their own, changed ones signal what changed.
void apply_status_items(const std::vector<zub::core::StatusItemSpec>& specs);

// Whether a session bus answers and a status-notifier watcher owns its name there (asked anew on
// a connection of its own each time).
bool status_item_watcher_present();

}
