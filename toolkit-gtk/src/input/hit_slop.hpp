#pragma once

#include <optional>

#include <gtk/gtk.h>

#include <zub/core/layout/modifier_layouts.hpp>

// The extra input margin of a node's widget: the backend's own widget classes (absolute-layout
// containers, cells, canvases) take the pointer over their bounds widened by it.
namespace zub::gtk {

// Keeps the insets for one of the backend's own widgets (leading and trailing follow the widget's
// text direction); false, and nothing kept, for a widget of another class.
bool set_hit_slop(GtkWidget* widget, const zub::core::Insets& insets);

// Whether (x, y), in the widget's coordinates, is inside its bounds widened by its insets; none for
// a widget without insets (its class's own test applies). The own classes' "contains" asks it.
std::optional<bool> hit_slop_contains(GtkWidget* widget, double x, double y);

// Installs the widened test as the class's "contains", keeping the parent class's for widgets
// without insets.
void install_hit_slop_test(GtkWidgetClass* widget_class);

}
