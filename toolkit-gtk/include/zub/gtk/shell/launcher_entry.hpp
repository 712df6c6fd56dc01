#pragma once

// The application's launcher entry: the badge count, progress and urgency the core set, kept as
// one record on the GTK thread because the desktop takes them in one signal.

#include <string>

#include <zub/core/windows/shell_items.hpp>
#include <zub/core/windows/window_types.hpp>
#include <zub/platform/dbus/launcher_entry.hpp>

namespace zub::gtk {

// The record last sent from this thread (nothing set before the first change).
zub::platform::LauncherProps launcher_state();

// Stores the record and sends it for the application id.
void launcher_update(zub::platform::LauncherProps props);

// A count shows (0 hides it), hidden hides it; a text is not shown on this desktop and changes
// nothing.
void set_launcher_badge(const zub::core::LauncherBadge& badge);
// Kinds 2 and above show the fraction, 4 and above also ask for attention.
void set_launcher_progress(const zub::core::LauncherProgress& progress);

// ZUB_APP_ID as set when it is valid text and not empty, else the built-in application id.
std::string launcher_app_id();

}
