#include "widget_updates.hpp"

#include <adwaita.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/spec/symbols.hpp>

#include "drawing/svg_paintable.hpp"
#include "drawing/symbol_icons.hpp"

// Button titles, icons and style classes.
namespace zub::gtk {

namespace {
    constexpr int ICON_PIXELS = 20;

    // The SVG file in one colour, its larger side ICON_PIXELS; null when it cannot be drawn.
    GtkWidget* svg_image(const std::filesystem::path& file, const zub::spec::Rgba& colour)
    {
        GdkPaintable* paintable = svg_paintable_new(file.string(), colour, true, ICON_PIXELS);
        if (!paintable)
            return nullptr;
        GtkWidget* image = gtk_image_new_from_paintable(paintable);
        g_object_unref(paintable);
        return image;
    }

    int byte_of(double channel)
    {
        if (!(channel > 0.0))
            return 0;
        return int(std::min(channel, 1.0) * 255.0);
    }

    // The tint's channels truncated to bytes, as the tint class names have them.
    std::string tint_hex(const zub::spec::Rgba& colour)
    {
        char text[8];
        std::snprintf(text, sizeof text, "%02x%02x%02x", byte_of(colour.red), byte_of(colour.green),
            byte_of(colour.blue));
        return text;
    }

    // The foreground its style gave the button; none before a style was applied.
    std::optional<zub::spec::Rgba> content_colour(GtkWidget* button)
    {
        return toolkit_state().tint_colors.get(widget_key(button));
    }

    bool dark_scheme()
    {
        return gdk_display_get_default() && adw_is_initialized()
            && adw_style_manager_get_dark(adw_style_manager_get_default());
    }

    void install_tint_sheet(
        const std::string& name, const zub::spec::Rgba& tint, const zub::spec::Rgba& content)
    {
        GdkDisplay* display = gdk_display_get_default();
        if (!display || !toolkit_state().tint_css_classes.insert(name).second)
            return;
        std::string css = "button." + name + " { background-image: image(#" + tint_hex(tint) + "); color: #"
            + tint_hex(content) + "; }";
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, css.c_str(), gssize(css.size()));
        gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider), 600);
        g_object_unref(provider);
    }
}

std::string tint_class_name(const zub::spec::Rgba& tint) { return "zub-tint-" + tint_hex(tint); }

GtkWidget* button_icon_image(const zub::spec::ButtonIcon& icon, const std::optional<zub::spec::Rgba>& colour)
{
    GtkWidget* image = nullptr;
    GdkDisplay* display = gdk_display_get_default();
    if (const uint8_t* symbol = std::get_if<uint8_t>(&icon)) {
        // The theme's own icon is symbolic, so GTK draws it in the button's foreground; without
        // one, the symbol's drawing in that colour.
        if (std::optional<std::string_view> themed = symbol_icon_name(*symbol))
            image = gtk_image_new_from_icon_name(std::string(*themed).c_str());
        else if (std::optional<std::filesystem::path> file = zub::spec::builtin_symbol_file(*symbol))
            image = svg_image(*file, colour.value_or(default_symbolic_tint()));
    } else {
        const std::string& name = std::get<std::string>(icon);
        if (name.empty())
            return nullptr;
        if (!zub::spec::vector_symbol_path(name) && display
            && gtk_icon_theme_has_icon(gtk_icon_theme_get_for_display(display), name.c_str()))
            image = gtk_image_new_from_icon_name(name.c_str());
        else
            image = image_for_name(name, colour);
    }
    if (image)
        gtk_image_set_pixel_size(GTK_IMAGE(image), ICON_PIXELS);
    return image;
}

void set_button_content(GtkWidget* button, const std::string& title,
    const std::optional<zub::spec::ButtonIcon>& icon, bool icon_only)
{
    GtkWidget* image = icon ? button_icon_image(*icon, content_colour(button)) : nullptr;
    toolkit_state().button_icons.insert(widget_key(button), ButtonContent { title, icon, icon_only });
    if (image && icon_only) {
        gtk_button_set_child(GTK_BUTTON(button), image);
        gtk_widget_set_tooltip_text(button, title.c_str());
    } else if (image) {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
        gtk_box_append(GTK_BOX(box), image);
        gtk_box_append(GTK_BOX(box), gtk_label_new(title.c_str()));
        gtk_button_set_child(GTK_BUTTON(button), box);
        gtk_widget_set_tooltip_text(button, nullptr);
    } else {
        gtk_button_set_label(GTK_BUTTON(button), title.c_str());
        gtk_widget_set_tooltip_text(button, nullptr);
    }
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, title.c_str(), -1);
}

void apply_button_style(GtkWidget* button, const zub::spec::ButtonStyle& style)
{
    gtk_widget_remove_css_class(button, "suggested-action");
    gtk_widget_remove_css_class(button, "flat");
    char** classes = gtk_widget_get_css_classes(button);
    for (char** name = classes; name && *name; ++name)
        if (g_str_has_prefix(*name, "zub-tint-"))
            gtk_widget_remove_css_class(button, *name);
    g_strfreev(classes);

    static constexpr zub::spec::Rgba WHITE { 1, 1, 1, 1 };
    static constexpr zub::spec::Rgba DARK_GREY { 26.0 / 255.0, 26.0 / 255.0, 26.0 / 255.0, 1 };
    zub::spec::Rgba content = dark_scheme() ? WHITE : DARK_GREY;
    switch (style.role) {
    case 2:
        gtk_widget_add_css_class(button, "suggested-action");
        content = WHITE;
        break;
    case 3: {
        zub::spec::Rgba tint = zub::spec::resolve_color(style.tint);
        content = zub::spec::contrasting_foreground(tint);
        std::string name = tint_class_name(tint);
        install_tint_sheet(name, tint, content);
        gtk_widget_add_css_class(button, name.c_str());
        break;
    }
    case 5:
        gtk_widget_add_css_class(button, "flat");
        break;
    default:
        break;
    }
    toolkit_state().tint_colors.insert(widget_key(button), content);
    toolkit_state().styled_buttons.insert(widget_key(button), StyledButton { WeakWidget(button), style });
    if (std::optional<ButtonContent> shown = toolkit_state().button_icons.get(widget_key(button));
        shown && shown->icon)
        set_button_content(button, shown->title, shown->icon, shown->icon_only);
}

}
