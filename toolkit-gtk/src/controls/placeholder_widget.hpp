#pragma once

#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include <zub/spec/placeholder.hpp>

namespace zub::gtk {

// What a node shows when its kind has no renderer or its props are another kind's: the kind between
// angle brackets, after the once-per-kind warning.
inline GtkWidget* placeholder_widget(std::string_view kind)
{
    zub::spec::placeholder_renderer(kind, "gtk");
    std::string text = "\u27e8" + std::string(kind) + "\u27e9";
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_widget_set_can_target(label, FALSE);
    return label;
}

}
