#include "widget_updates.hpp"

#include <adwaita.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <zub/gtk/toolkit/toolkit_state.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/spec/symbols.hpp>

// Button titles, icons and style classes.
namespace zub::gtk {

namespace {
    constexpr int ICON_PIXELS = 20;
    // Vector files above this size are not drawn as button icons.
    constexpr std::streamsize MAX_ICON_FILE = 1 << 20;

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

    // The document with the colour as the root's inherited fill.
    std::optional<std::string> tinted_svg(std::string svg, const zub::spec::Rgba& colour)
    {
        size_t root = svg.find("<svg");
        if (root == std::string::npos)
            return std::nullopt;
        double alpha = std::isfinite(colour.alpha) ? std::clamp(colour.alpha, 0.0, 1.0) : 1.0;
        char fill[64];
        std::snprintf(
            fill, sizeof fill, " fill=\"#%s\" fill-opacity=\"%.3f\"", tint_hex(colour).c_str(), alpha);
        svg.insert(root + 4, fill);
        return svg;
    }

    GdkPaintable* paintable_from_svg(const std::string& svg, int scale)
    {
        GError* error = nullptr;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", &error);
        if (!loader) {
            g_clear_error(&error);
            return nullptr;
        }
        gdk_pixbuf_loader_set_size(loader, ICON_PIXELS * scale, ICON_PIXELS * scale);
        bool ok
            = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg.data()), svg.size(), &error)
            && gdk_pixbuf_loader_close(loader, &error);
        GdkPaintable* paintable = nullptr;
        if (ok) {
            if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
                paintable = GDK_PAINTABLE(gdk_texture_new_for_pixbuf(pixbuf));
        } else {
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_clear_error(&error);
        g_object_unref(loader);
        return paintable;
    }

    std::optional<std::string> read_small_file(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::string text;
        text.resize(size_t(MAX_ICON_FILE) + 1);
        in.read(text.data(), MAX_ICON_FILE + 1);
        if (in.gcount() > MAX_ICON_FILE)
            return std::nullopt;
        text.resize(size_t(in.gcount()));
        return text;
    }

    std::optional<std::string> icon_svg(const zub::spec::ButtonIcon& icon)
    {
        if (const uint8_t* symbol = std::get_if<uint8_t>(&icon))
            return zub::spec::builtin_symbol_svg(*symbol);
        const std::string& name = std::get<std::string>(icon);
        if (name.empty())
            return std::nullopt;
        if (std::optional<std::filesystem::path> file = zub::spec::vector_symbol_path(name))
            return read_small_file(*file);
        return std::nullopt;
    }

    zub::spec::Rgba content_colour(GtkWidget* button)
    {
        if (std::optional<zub::spec::Rgba> stored = toolkit_state().tint_colors.get(widget_key(button)))
            return *stored;
        return {};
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

GtkWidget* button_icon_image(const zub::spec::ButtonIcon& icon, const zub::spec::Rgba& colour)
{
    if (const std::string* name = std::get_if<std::string>(&icon); name && !name->empty()) {
        GdkDisplay* display = gdk_display_get_default();
        if (!zub::spec::vector_symbol_path(*name) && display
            && gtk_icon_theme_has_icon(gtk_icon_theme_get_for_display(display), name->c_str())) {
            GtkWidget* image = gtk_image_new_from_icon_name(name->c_str());
            gtk_image_set_pixel_size(GTK_IMAGE(image), ICON_PIXELS);
            return image;
        }
    }
    std::optional<std::string> svg = icon_svg(icon);
    if (!svg)
        return nullptr;
    std::optional<std::string> tinted = tinted_svg(std::move(*svg), colour);
    if (!tinted)
        return nullptr;
    // Drawn at twice the size so the icon stays sharp on a scaled display.
    GdkPaintable* paintable = paintable_from_svg(*tinted, 2);
    if (!paintable)
        return nullptr;
    GtkWidget* image = gtk_image_new_from_paintable(paintable);
    g_object_unref(paintable);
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
