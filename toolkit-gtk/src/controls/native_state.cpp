#include "native_state.hpp"

#include <string>

#include "picker.hpp"
#include "text_area.hpp"

namespace zub::gtk {

namespace {
    std::optional<std::string> label_text(GtkWidget* widget)
    {
        if (!GTK_IS_LABEL(widget))
            return std::nullopt;
        return std::string(gtk_label_get_text(GTK_LABEL(widget)));
    }

    // A button's title: its child label, or the first label among the children of its child box.
    std::optional<std::string> button_text(GtkWidget* button)
    {
        GtkWidget* child = gtk_button_get_child(GTK_BUTTON(button));
        if (!child)
            return std::nullopt;
        if (std::optional<std::string> text = label_text(child))
            return text;
        for (GtkWidget* inner = gtk_widget_get_first_child(child); inner;
             inner = gtk_widget_get_next_sibling(inner))
            if (std::optional<std::string> text = label_text(inner))
                return text;
        return std::nullopt;
    }

    uint8_t displayed(GtkWidget* widget)
    {
        GtkRoot* root = gtk_widget_get_root(widget);
        if (root && gtk_widget_get_mapped(GTK_WIDGET(root)))
            return gtk_widget_is_drawable(widget) ? 1 : 0;
        for (GtkWidget* at = widget; at; at = gtk_widget_get_parent(at)) {
            if (!gtk_widget_get_visible(at) || !gtk_widget_get_child_visible(at))
                return 0;
            if (!gtk_widget_get_parent(at))
                break;
        }
        return 2;
    }
}

zub::core::NativeState read_widget_state(GtkWidget* widget)
{
    zub::core::NativeState state;
    if (!widget)
        return state;
    state.enabled = gtk_widget_is_sensitive(widget) ? 1 : 0;
    state.displayed = displayed(widget);
    GtkRoot* root = gtk_widget_get_root(widget);
    graphene_rect_t bounds;
    if (root && gtk_widget_get_mapped(widget) && gtk_widget_compute_bounds(widget, GTK_WIDGET(root), &bounds))
        state.frame
            = zub::core::Rect { bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height };

    if (std::optional<std::string> text = text_area_text(widget)) {
        state.text = std::move(text);
    } else if (std::optional<std::string> choice = read_picker_selection(widget)) {
        state.text = std::move(choice);
    } else if (GTK_IS_LABEL(widget)) {
        state.text = label_text(widget);
    } else if (GTK_IS_TOGGLE_BUTTON(widget)) {
        state.text = button_text(widget);
        state.checked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) ? 1 : 0;
    } else if (GTK_IS_BUTTON(widget)) {
        state.text = button_text(widget);
        state.checked = (gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_CHECKED) ? 1 : 0;
    } else if (GTK_IS_SWITCH(widget)) {
        state.checked = gtk_switch_get_active(GTK_SWITCH(widget)) ? 1 : 0;
    } else if (GTK_IS_CHECK_BUTTON(widget)) {
        state.checked = gtk_check_button_get_active(GTK_CHECK_BUTTON(widget)) ? 1 : 0;
    } else if (GTK_IS_RANGE(widget)) {
        state.number = gtk_range_get_value(GTK_RANGE(widget));
    } else if (GTK_IS_PROGRESS_BAR(widget)) {
        state.number = gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(widget));
    } else if (GTK_IS_ENTRY(widget)) {
        // A secure entry never gives its text away.
        if (gtk_entry_get_visibility(GTK_ENTRY(widget)))
            state.text = std::string(gtk_editable_get_text(GTK_EDITABLE(widget)));
    }
    return state;
}

}
