#pragma once

// The settings shell's native side: the GTK signal connections through which the shell tells the
// settings model that its visible page changed or that one of its rows was activated. Both send a
// named event for the settings panel's node.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>

namespace zub::piece_settings {

// What the signal handlers need of the settings panel renderer's per-node state: the shell (the
// preferences dialog, or in the embedded form a view stack), held weakly, and the flag the renderer
// sets while it applies new props to the shell.
class SettingsPanelState {
public:
    SettingsPanelState(GtkWidget* shell, bool embedded);
    ~SettingsPanelState();
    SettingsPanelState(const SettingsPanelState&) = delete;
    SettingsPanelState& operator=(const SettingsPanelState&) = delete;

    bool applying { false };

    // The shell's visible page name: the dialog's visible page, or the view stack's visible child;
    // none when there is none or the shell is gone.
    std::optional<std::string> visible_page_name() const;

private:
    GWeakRef m_shell;
    bool m_embedded;
};

// Connects the page-change handler to the dialog's "notify::visible-page" (the embedded form: the
// view stack's "notify::visible-child-name"). The connection keeps the state alive until GTK
// destroys it.
void connect_visible_page(GtkWidget* dialog, std::shared_ptr<SettingsPanelState> state, uint64_t panel_key);
void connect_visible_child_name(GtkWidget* stack, std::shared_ptr<SettingsPanelState> state, uint64_t panel_key);

// Connects the row handler to an activatable row's "activated" signal.
void connect_row_activated(GtkWidget* row, uint64_t panel_key, uint64_t row_id);

}
