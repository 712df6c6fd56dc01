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

// Applies a change of a toggle, slider, progress or text field; false for other kinds.
bool apply_leaf_update(GtkWidget* widget, std::string_view kind, const zub::core::PropsValue& change);

}
