#pragma once

// The renderer of the settings panel node: builds the settings surface (ShellProps) as libadwaita
// pages, groups and rows, either into the preferences dialog of the window the settings are
// presented in or, embedded in a page, into a view stack; then applies ShellUpdate messages.

#include <cstdint>
#include <memory>

#include <gtk/gtk.h>

#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/piece_settings/panel_state.hpp>

namespace zub::piece_settings {

zub::gtk::RendererEntry settings_panel_renderer();

// The state of a panel node's widget, or of the panel node; none once the widget was released.
std::shared_ptr<SettingsPanelState> shell_state_for_widget(GtkWidget* panel);
std::shared_ptr<SettingsPanelState> shell_state_for_node(uint64_t panel_key);

}
