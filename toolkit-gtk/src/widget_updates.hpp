#pragma once

#include <string_view>

#include <gtk/gtk.h>

#include <zub/core/props.hpp>

namespace zub::gtk {

// Applies one property change of a node to its widget in place. A change of another type than the
// kind's, or a widget of another GTK type, changes nothing.
void apply_widget_update(GtkWidget* widget, std::string_view kind, const zub::core::PropsValue& change);

// The selected (pressed) look of a button: the checked state flag and the accessible pressed
// state; clearing resets the accessible state only when the flag had been set.
void set_button_selected(GtkWidget* button, bool selected);

}
