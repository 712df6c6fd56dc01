#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <gtk/gtk.h>

#include <zub/core/tree/props.hpp>
#include <zub/spec/node_props.hpp>

namespace zub::gtk {

// The slider's increment: the given step, else a thousandth of the range; never below 1e-9.
double slider_step(std::optional<double> step, double min, double max);

GtkWidget* create_toggle(const zub::spec::ToggleProps& props, uint64_t node_key);
GtkWidget* create_slider(const zub::spec::SliderProps& props, uint64_t node_key);
GtkWidget* create_text_field(const zub::spec::TextFieldProps& props, uint64_t node_key);
GtkWidget* create_divider(const zub::spec::DividerProps& props);
GtkWidget* create_progress(const zub::spec::ProgressProps& props);

// Apply a change record of the control's kind; a record of another kind or a widget of another GTK
// type changes nothing.
void update_toggle(GtkWidget* widget, const zub::core::PropsValue& change);
void update_slider(GtkWidget* widget, const zub::core::PropsValue& change);
void update_progress(GtkWidget* widget, const zub::core::PropsValue& change);
// A divider record turns the separator to its orientation; anything else is ignored.
void update_divider(GtkWidget* widget, const zub::core::PropsValue& change);
void update_text_field(GtkWidget* widget, const zub::core::PropsValue& change);
// Replaces a slider's marks by `count` marks spread evenly from its lower to its upper bound (one
// mark sits at the lower bound), without labels: placement 0 below the track, 1 above, any other
// value both (below first). False, changing nothing, for a widget that is no slider.
bool set_slider_marks(GtkWidget* widget, uint32_t count, uint8_t placement);
// Sets a text field's text without reporting it as the user's change.
void set_text_field_quietly(GtkWidget* widget, std::string_view text);

}
