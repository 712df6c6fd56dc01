#pragma once

#include <cstdint>

#include <gtk/gtk.h>

// The preferences dialogs the backend keeps for window registrations. A window presented as a
// preferences dialog files its dialog under its window id; renderers that fill the dialog ask for
// it by that id.
namespace zub::gtk {

// Files `dialog` (held weakly) as the preferences dialog of the window; null removes the entry.
void set_preferences_dialog(uint64_t window_id, GtkWidget* dialog);

// The preferences dialog of the window (a new reference): the one filed for it, else the dialog of
// the preferences host whose root the id names (made on the first request); null when the window
// has none or its dialog is gone.
GtkWidget* preferences_dialog_for_window(uint64_t window_id);

}
