#pragma once

// The settings shell's native side: the GTK signal connections through which the shell tells the
// settings model that its visible page changed or that one of its rows was activated. Both send a
// named event for the settings panel's node.

#include <cstdint>
#include <memory>

#include <gtk/gtk.h>

#include <zub/piece_settings/panel_state.hpp>

namespace zub::piece_settings {

// Connects the page-change handler to the dialog's "notify::visible-page" (the embedded form: the
// view stack's "notify::visible-child-name"). The connection keeps the state alive until GTK
// destroys it.
void connect_visible_page(GtkWidget* dialog, std::shared_ptr<SettingsPanelState> state, uint64_t panel_key);
void connect_visible_child_name(
    GtkWidget* stack, std::shared_ptr<SettingsPanelState> state, uint64_t panel_key);

// Connects the row handler to an activatable row's "activated" signal.
void connect_row_activated(GtkWidget* row, uint64_t panel_key, uint64_t row_id);

}
