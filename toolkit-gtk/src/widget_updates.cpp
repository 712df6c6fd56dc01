#include "widget_updates.hpp"

#include <cstring>
#include <string>

namespace zub::gtk {

void set_button_selected(GtkWidget* button, bool selected)
{
    if (selected) {
        gtk_widget_set_state_flags(button, GTK_STATE_FLAG_CHECKED, FALSE);
        gtk_accessible_update_state(
            GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_STATE_PRESSED, GTK_ACCESSIBLE_TRISTATE_TRUE, -1);
        return;
    }
    bool was_checked = (gtk_widget_get_state_flags(button) & GTK_STATE_FLAG_CHECKED) != 0;
    gtk_widget_unset_state_flags(button, GTK_STATE_FLAG_CHECKED);
    if (was_checked)
        gtk_accessible_update_state(
            GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_STATE_PRESSED, GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
}

void apply_widget_update(GtkWidget*, std::string_view, const zub::core::PropsValue&)
{
    // The change records of labels and buttons belong to the piece layer; until it is part of the
    // build no change type is known here, and an unknown change is ignored.
}

}
