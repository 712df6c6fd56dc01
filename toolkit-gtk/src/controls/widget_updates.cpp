#include "widget_updates.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include <zub/gtk/drawing/label_style.hpp>
#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/spec/node_updates.hpp>

namespace zub::gtk {

namespace {
    bool shows_text(GtkWidget* label, const std::string& text)
    {
        const char* shown = gtk_label_get_text(GTK_LABEL(label));
        return std::strlen(shown) == text.size() && std::memcmp(shown, text.data(), text.size()) == 0;
    }

    void restyle(GtkWidget* label, const LabelStyle& snapshot)
    {
        apply_label_style(GTK_LABEL(label), snapshot);
    }
}

void update_label(GtkWidget* widget, const zub::core::PropsValue& change)
{
    const auto* update = change.get<zub::spec::LabelUpdate>();
    if (!update || !GTK_IS_LABEL(widget))
        return;
    if (const std::string* text = std::get_if<std::string>(&update->value)) {
        // Runs are offsets into the text they came with: plain text drops them, so a later
        // style change cannot bring the old text back.
        if (clear_label_runs(widget)) {
            gtk_label_set_text(GTK_LABEL(widget), text->c_str());
            if (std::optional<LabelStyle> record = label_style_of(widget))
                restyle(widget, *record);
        } else if (!shows_text(widget, *text)) {
            gtk_label_set_text(GTK_LABEL(widget), text->c_str());
        }
    } else if (const auto* styled = std::get_if<zub::spec::StyledText>(&update->value)) {
        bool had_runs = label_style_of(widget).value_or(LabelStyle {}).runs.has_value();
        LabelStyle snapshot = set_label_runs(widget, styled->text, styled->runs);
        if (styled->runs.empty()) {
            if (had_runs || gtk_label_get_use_markup(GTK_LABEL(widget)) || !shows_text(widget, styled->text))
                gtk_label_set_text(GTK_LABEL(widget), styled->text.c_str());
        }
        if (runs_have_links(styled->runs))
            gtk_widget_set_can_target(widget, TRUE);
        restyle(widget, snapshot);
    } else if (const auto* font = std::get_if<zub::spec::TextAttributes>(&update->value)) {
        restyle(widget, set_label_font(widget, *font));
    } else if (const auto* colour = std::get_if<zub::spec::Color>(&update->value)) {
        restyle(widget, set_label_colour(widget, *colour));
    } else if (const auto* lines = std::get_if<zub::spec::LineSettings>(&update->value)) {
        restyle(widget,
            set_label_spacing(widget, lines->tracking, lines->line_height,
                lines->line_limit > 0 ? uint32_t(lines->line_limit) : 0u, lines->truncation));
    }
}

void update_button(GtkWidget* widget, const zub::core::PropsValue& change)
{
    const auto* update = change.get<zub::spec::ButtonUpdate>();
    if (!update || !GTK_IS_BUTTON(widget))
        return;
    using Tag = zub::spec::ButtonUpdate::Tag;
    switch (update->tag) {
    case Tag::Title:
        // A button that shows an icon keeps it: only the title beside it (or its tooltip) changes.
        if (std::optional<ButtonContent> shown = toolkit_state().button_icons.get(widget_key(widget));
            shown && shown->icon)
            set_button_content(widget, update->title, shown->icon, shown->icon_only);
        else
            gtk_button_set_label(GTK_BUTTON(widget), update->title.c_str());
        break;
    case Tag::TitleWithSymbol:
        set_button_content(widget, update->title, update->icon, update->flag);
        break;
    case Tag::Enabled:
        gtk_widget_set_sensitive(widget, update->flag);
        break;
    case Tag::Checked:
        set_button_selected(widget, update->flag);
        break;
    case Tag::Tint:
        apply_button_style(widget, zub::spec::ButtonStyle { 3, update->tint });
        break;
    }
}

bool runs_have_links(const std::vector<zub::spec::TextRun>& runs)
{
    return std::any_of(runs.begin(), runs.end(),
        [](const zub::spec::TextRun& run) { return run.attributes->link.has_value(); });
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

}
