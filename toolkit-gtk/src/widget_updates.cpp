#include "widget_updates.hpp"

#include <cstring>
#include <string>

#include <zub/pieces/updates.hpp>

namespace zub::gtk {

namespace {
    void update_label(GtkWidget* widget, const zub::core::PropsValue& change)
    {
        const auto* update = change.get<zub::pieces::LabelUpdate>();
        if (!update || !GTK_IS_LABEL(widget))
            return;
        if (const std::string* text = std::get_if<std::string>(&update->value)) {
            const char* shown = gtk_label_get_text(GTK_LABEL(widget));
            if (std::strlen(shown) != text->size() || std::memcmp(shown, text->data(), text->size()) != 0)
                gtk_label_set_text(GTK_LABEL(widget), text->c_str());
        }
    }

    void update_button(GtkWidget* widget, const zub::core::PropsValue& change)
    {
        const auto* update = change.get<zub::pieces::ButtonUpdate>();
        if (!update || !GTK_IS_BUTTON(widget))
            return;
        using Tag = zub::pieces::ButtonUpdate::Tag;
        switch (update->tag) {
        case Tag::Title:
        case Tag::TitleWithSymbol:
            gtk_button_set_label(GTK_BUTTON(widget), update->title.c_str());
            break;
        case Tag::Enabled:
            gtk_widget_set_sensitive(widget, update->flag);
            break;
        case Tag::Checked:
            set_button_selected(widget, update->flag);
            break;
        case Tag::Tint:
            break;
        }
    }
}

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

void apply_widget_update(GtkWidget* widget, std::string_view kind, const zub::core::PropsValue& change)
{
    if (kind == "zub.label")
        update_label(widget, change);
    else if (kind == "zub.button")
        update_button(widget, change);
}

}
