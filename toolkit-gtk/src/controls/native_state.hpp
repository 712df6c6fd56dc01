#pragma once

#include <gtk/gtk.h>

#include <zub/core/tree/tree_queries.hpp>

// What a widget shows right now, read back for automation and tests: its value, text, check
// state, sensitivity, whether it is drawn, and its bounds in its window.
namespace zub::gtk {

zub::core::NativeState read_widget_state(GtkWidget* widget);

}
