#pragma once

// Slots: application pieces shown inside the settings panel. Each slot is a node of its own whose
// widget (a GtkFixed) the tree first puts into the panel's widget; the panel renderer then moves it
// to its place, the suffix of an action row or a slot host, once it exists there.

#include <cstdint>
#include <optional>
#include <string_view>

#include <gtk/gtk.h>

#include <zub/gtk/toolkit/renderers.hpp>
#include <zub/gtk/toolkit/widget_ref.hpp>

namespace zub::piece_settings {

inline constexpr std::string_view SETTINGS_FILL_EVENT = "zub-piece-settings:fill";

// The renderer of slot nodes (props SlotProps).
zub::gtk::RendererEntry settings_slot_renderer();

// The widget of a slot whose node exists on this thread (borrowed), or null.
GtkWidget* slot_widget(uint64_t slot_id);

// The last width a host reported for the slot.
std::optional<double> reported_slot_width(uint64_t slot_id);
void forget_slot_width(uint64_t slot_id);

// A slot widget still to be moved to its place.
struct SlotPlacement {
    enum class Kind : uint8_t { Suffix = 0, Host = 1 };
    uint64_t slot_id { 0 };
    Kind kind { Kind::Suffix };
    // The action row (Suffix) or the slot host (Host).
    zub::gtk::WidgetRef target;
};

// Moves the slot's widget out of the panel's widget into its place; true when the placement has to
// wait (the slot's widget does not exist yet, or is not under the panel's widget yet).
bool place_slot(SlotPlacement& placement, GtkWidget* panel, uint64_t panel_key);

// A host's allocation callback: records the width and, when it differs from the last one recorded
// for the slot, sends the fill event with the slot id to the panel node from an idle task (never
// from inside the allocation).
void report_slot_width(uint64_t slot_id, uint64_t panel_key, int width);

}
