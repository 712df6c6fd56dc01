#include <zub/gtk/lists/list_item.hpp>

#include <string>

#include <zub/gtk/toolkit/widget.hpp>

#include "drawing/symbol_icons.hpp"

namespace zub::gtk {

namespace {
    GtkWidget* ellipsized_label(const std::string& text)
    {
        GtkWidget* label = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        return label;
    }

    // The row's leading symbol in the tint: a built-in one, a named vector symbol or image, else an
    // icon of the theme by that name; null without one.
    GtkWidget* leading_image(const zub::spec::ListItemProps& item)
    {
        std::optional<zub::spec::Rgba> tint;
        if (item.tint)
            tint = zub::spec::resolve_color(*item.tint);
        if (item.symbol)
            return image_for_builtin_symbol(*item.symbol, tint);
        if (item.icon.empty())
            return nullptr;
        if (GtkWidget* image = image_for_name(item.icon, tint))
            return image;
        return gtk_image_new_from_icon_name(item.icon.c_str());
    }
}

zub::spec::WidgetRegistry<zub::spec::ListItemProps>& list_items()
{
    thread_local zub::spec::WidgetRegistry<zub::spec::ListItemProps> registry;
    return registry;
}

void build_list_row(GtkWidget* row, const zub::spec::ListItemProps& item)
{
    while (GtkWidget* part = gtk_widget_get_first_child(row))
        gtk_box_remove(GTK_BOX(row), part);
    if (GtkWidget* leading = leading_image(item))
        gtk_box_append(GTK_BOX(row), leading);
    GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_hexpand(texts, TRUE);
    gtk_widget_set_valign(texts, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(texts), ellipsized_label(item.title));
    if (!item.subtitle.empty()) {
        GtkWidget* subtitle = ellipsized_label(item.subtitle);
        gtk_widget_add_css_class(subtitle, "caption");
        gtk_widget_add_css_class(subtitle, "dim-label");
        gtk_box_append(GTK_BOX(texts), subtitle);
    }
    gtk_box_append(GTK_BOX(row), texts);
    if (!item.detail.empty()) {
        GtkWidget* detail = gtk_label_new(item.detail.c_str());
        gtk_widget_add_css_class(detail, "dim-label");
        gtk_widget_add_css_class(detail, "numeric");
        gtk_box_append(GTK_BOX(row), detail);
    }
    if (item.checked) {
        // An unchecked row keeps the mark's room so rows of one list line up.
        GtkWidget* mark = gtk_image_new_from_icon_name("object-select-symbolic");
        gtk_widget_add_css_class(mark, "accent");
        gtk_widget_set_opacity(mark, *item.checked ? 1.0 : 0.0);
        gtk_box_append(GTK_BOX(row), mark);
    }
}

GtkWidget* create_list_item(const zub::core::PropsValue& props)
{
    const auto* item = props.get<zub::spec::ListItemProps>();
    if (!item) {
        GtkWidget* label = gtk_label_new("\u27e8zub.list_item\u27e9");
        gtk_widget_set_can_target(label, FALSE);
        return label;
    }
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_margin_top(row, 8);
    gtk_widget_set_margin_bottom(row, 8);
    build_list_row(row, *item);
    list_items().insert(widget_key(row), *item);
    return row;
}

bool update_list_item(GtkWidget* widget, const zub::core::PropsValue& props)
{
    const auto* whole = props.get<zub::spec::ListItemProps>();
    const auto* change = props.get<zub::spec::ListItemUpdate>();
    if (!whole && !change)
        return false;
    std::optional<zub::spec::ListItemProps> row = list_items().get(widget_key(widget));
    if (!row)
        return true;
    if (whole)
        *row = *whole;
    else
        change->apply_to(*row);
    list_items().insert(widget_key(widget), *row);
    build_list_row(widget, *row);
    return true;
}

}
