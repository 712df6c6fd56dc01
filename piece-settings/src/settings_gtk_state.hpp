#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include <gtk/gtk.h>

#include <zub/piece_settings/panel_state.hpp>

namespace zub::piece_settings {

// The settings piece's GTK rendering state of one thread.
struct SettingsGtkState {
    // Numbers every slot id, group key and row key.
    uint64_t last_slot_id { 0 };
    // Each entry holds a reference on its widget.
    std::unordered_map<uint64_t, GtkWidget*> slot_widgets;
    std::unordered_map<GtkWidget*, uint64_t> slot_ids;
    std::unordered_map<uint64_t, double> slot_widths;
    std::unordered_map<GtkWidget*, std::shared_ptr<SettingsPanelState>> shells_by_widget;
    std::unordered_map<uint64_t, std::shared_ptr<SettingsPanelState>> shells_by_node;
};

SettingsGtkState& settings_gtk_state();

}
