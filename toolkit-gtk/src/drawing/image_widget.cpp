#include "image_widget.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/core/images/image_requests.hpp>
#include <zub/core/tree/node_kind.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/reactive/log.hpp>
#include <zub/spec/node_updates.hpp>
#include <zub/spec/resource.hpp>
#include <zub/spec/symbols.hpp>
#include <zub/spec/widget_registry.hpp>

#include "controls/placeholder_widget.hpp"
#include "image_handles.hpp"
#include "svg_paintable.hpp"
#include "symbol_icons.hpp"

namespace zub::gtk {

namespace {
    // What a picture was made from, so a new tint or source can draw it again.
    struct ImageEntry {
        zub::spec::ImageSource source;
        std::optional<zub::spec::Color> tint;
        uint8_t fit { 0 };
        bool symbolic { false };
    };

    zub::spec::WidgetRegistry<ImageEntry>& images()
    {
        static thread_local zub::spec::WidgetRegistry<ImageEntry> registry;
        return registry;
    }

    GtkContentFit content_fit(uint8_t fit)
    {
        switch (fit) {
        case 0:
            return GTK_CONTENT_FIT_CONTAIN;
        case 1:
            return GTK_CONTENT_FIT_COVER;
        default:
            return GTK_CONTENT_FIT_FILL;
        }
    }

    // The drawing rendered at its scale, or null (one warning) for a size or scale the core would
    // refuse to render, or a drawing cairo cannot paint.
    GdkTexture* drawing_texture(const zub::spec::ImageSource& source)
    {
        static const zub::spec::DrawList empty;
        std::optional<zub::core::ExportError> refused
            = zub::core::check_render_input(source.width, source.height, source.scale);
        auto rendered = refused ? zub::Result<GdkTexture*, zub::core::ExportError>(zub::Err { *refused })
                                : render_drawing_texture(source.drawing ? *source.drawing : empty,
                                    source.width, source.height, source.scale);
        if (!rendered.is_ok()) {
            zub::log::warn("zub_toolkit_gtk::image", "drawing not shown: {}", rendered.error().text());
            return nullptr;
        }
        return rendered.value();
    }

    GdkPixbuf* load_pixbuf(const zub::spec::ImageSource& source)
    {
        using Tag = zub::spec::ImageSource::Tag;
        GError* error = nullptr;
        GdkPixbuf* pixbuf = nullptr;
        switch (source.tag) {
        case Tag::File:
            pixbuf = gdk_pixbuf_new_from_file(source.name.c_str(), &error);
            break;
        case Tag::Resource: {
            std::optional<zub::spec::fs::path> path = zub::spec::resource_path(source.name);
            if (!path) {
                zub::log::warn("zub_toolkit_gtk::image", "no image resource named \"{}\"", source.name);
                return nullptr;
            }
            pixbuf = gdk_pixbuf_new_from_file(path->c_str(), &error);
            break;
        }
        case Tag::Bytes: {
            if (!source.bytes || source.bytes->empty())
                return nullptr;
            GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
            if (gdk_pixbuf_loader_write(loader, source.bytes->data(), source.bytes->size(), &error)
                && gdk_pixbuf_loader_close(loader, &error)) {
                pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
                if (pixbuf)
                    g_object_ref(pixbuf);
            } else {
                gdk_pixbuf_loader_close(loader, nullptr);
            }
            g_object_unref(loader);
            break;
        }
        case Tag::Handle:
            // Decoded and rendered images are registered under their handle; one without a
            // pixel buffer (or no longer registered) shows nothing.
            return image_handle_pixbuf(source.handle);
        case Tag::Drawing: {
            GdkTexture* texture = drawing_texture(source);
            if (!texture)
                return nullptr;
            pixbuf = gdk_pixbuf_get_from_texture(texture);
            g_object_unref(texture);
            return pixbuf;
        }
        }
        if (error) {
            zub::log::warn("zub_toolkit_gtk::image", "image could not be loaded: {}", error->message);
            g_error_free(error);
        }
        return pixbuf;
    }

    uint8_t channel(double value) { return uint8_t(std::clamp(value, 0.0, 1.0) * 255.0); }

    // The image in one colour: every pixel takes the tint's colour, and its own alpha scaled by
    // the tint's alpha, so the shape stays.
    GdkPixbuf* tinted(GdkPixbuf* source, const zub::spec::Rgba& tint)
    {
        GdkPixbuf* out = gdk_pixbuf_add_alpha(source, FALSE, 0, 0, 0);
        int width = gdk_pixbuf_get_width(out), height = gdk_pixbuf_get_height(out);
        int stride = gdk_pixbuf_get_rowstride(out);
        guchar* pixels = gdk_pixbuf_get_pixels(out);
        uint8_t r = channel(tint.red), g = channel(tint.green), b = channel(tint.blue);
        double alpha = std::isnan(tint.alpha) ? 0.0 : std::clamp(tint.alpha, 0.0, 1.0);
        for (int y = 0; y < height; ++y) {
            guchar* row = pixels + size_t(y) * size_t(stride);
            for (int x = 0; x < width; ++x) {
                guchar* p = row + x * 4;
                p[0] = r;
                p[1] = g;
                p[2] = b;
                p[3] = guchar(double(p[3]) * alpha);
            }
        }
        return out;
    }
}

namespace {
    // The SVG file a source names: a vector symbol for a resource name, the file itself for a path
    // ending in ".svg".
    std::optional<zub::spec::fs::path> vector_file(const zub::spec::ImageSource& source)
    {
        using Tag = zub::spec::ImageSource::Tag;
        if (source.tag == Tag::Resource)
            return zub::spec::vector_symbol_path(source.name);
        if (source.tag == Tag::File && source.name.size() > 4) {
            std::string ext = source.name.substr(source.name.size() - 4);
            for (char& c : ext)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (ext == ".svg")
                return zub::spec::fs::path(source.name);
        }
        return std::nullopt;
    }

    // The cached file of the built-in glyph a resource name spells ("Check", or "Check__bold" with
    // its weight, the built-in set having one weight), for a name no vector or image file holds.
    std::optional<zub::spec::fs::path> builtin_file(const zub::spec::ImageSource& source)
    {
        if (source.tag != zub::spec::ImageSource::Tag::Resource || zub::spec::resource_path(source.name))
            return std::nullopt;
        std::string_view name = source.name;
        for (std::string_view suffix : { std::string_view("__light"), std::string_view("__bold") }) {
            if (name.size() > suffix.size() && name.ends_with(suffix)) {
                name.remove_suffix(suffix.size());
                break;
            }
        }
        for (uint8_t id = 0; id < zub::spec::BUILTIN_SYMBOL_COUNT; ++id) {
            if (zub::spec::builtin_symbol_name(id) == name)
                return zub::spec::builtin_symbol_file(id);
        }
        return std::nullopt;
    }

    // Shows the vector file, in one colour when a tint is given; a picture already showing that
    // file only changes colour. False when the file cannot be drawn.
    bool apply_vector(
        GtkPicture* picture, const zub::spec::fs::path& file, const std::optional<zub::spec::Rgba>& tint)
    {
        GdkPaintable* shown = gtk_picture_get_paintable(picture);
        if (svg_paintable_has_path(shown, file.string())) {
            svg_paintable_set_tint(shown, tint);
            return true;
        }
        GdkPaintable* paintable = svg_paintable_new(file.string(), tint, false, 0);
        if (!paintable)
            return false;
        gtk_picture_set_paintable(picture, paintable);
        g_object_unref(paintable);
        return true;
    }
}

void apply_image(GtkPicture* picture, const zub::spec::ImageSource& source,
    const std::optional<zub::spec::Color>& tint, bool symbolic)
{
    std::optional<zub::spec::Rgba> colour;
    if (tint)
        colour = zub::spec::resolve_color(*tint);
    else if (symbolic)
        colour = default_symbolic_tint();
    if (std::optional<zub::spec::fs::path> file = vector_file(source)) {
        if (apply_vector(picture, *file, colour))
            return;
    } else if (std::optional<zub::spec::fs::path> glyph = builtin_file(source)) {
        if (apply_vector(picture, *glyph, colour))
            return;
    }
    if (!colour
        && (source.tag == zub::spec::ImageSource::Tag::Handle
            || source.tag == zub::spec::ImageSource::Tag::Drawing)) {
        GdkTexture* texture = source.tag == zub::spec::ImageSource::Tag::Handle ? image_texture(source.handle)
                                                                                : drawing_texture(source);
        gtk_picture_set_paintable(picture, texture ? GDK_PAINTABLE(texture) : nullptr);
        if (texture)
            g_object_unref(texture);
        return;
    }
    GdkPixbuf* pixbuf = load_pixbuf(source);
    if (!pixbuf) {
        gtk_picture_set_paintable(picture, nullptr);
        return;
    }
    if (colour) {
        GdkPixbuf* coloured = tinted(pixbuf, *colour);
        g_object_unref(pixbuf);
        pixbuf = coloured;
    }
    GdkTexture* texture = gdk_texture_new_for_pixbuf(pixbuf);
    gtk_picture_set_paintable(picture, GDK_PAINTABLE(texture));
    g_object_unref(texture);
    g_object_unref(pixbuf);
}

GtkWidget* create_image(const zub::core::PropsValue& value)
{
    const auto* props = value.get<zub::spec::ImageProps>();
    if (!props)
        return placeholder_widget(zub::core::node_kind_name(zub::core::NodeKind::Image));
    GtkWidget* picture = gtk_picture_new();
    gtk_widget_set_can_target(picture, FALSE);
    gtk_picture_set_content_fit(GTK_PICTURE(picture), content_fit(props->fit));
    images().insert(widget_key(picture),
        ImageEntry { props->source, props->appearance.tint, props->fit, props->symbolic });
    apply_image(GTK_PICTURE(picture), props->source, props->appearance.tint, props->symbolic);
    return picture;
}

bool update_image(GtkWidget* widget, const zub::core::PropsValue& value)
{
    const auto* change = value.get<zub::spec::ImageUpdate>();
    if (!change)
        return false;
    if (!GTK_IS_PICTURE(widget))
        return true;
    std::optional<ImageEntry> entry = images().get(widget_key(widget));
    if (const auto* tint = std::get_if<std::optional<zub::spec::Color>>(&change->value)) {
        if (!entry)
            return true;
        entry->tint = *tint;
    } else {
        const auto& source = std::get<zub::spec::ImageSource>(change->value);
        if (!entry) {
            apply_image(GTK_PICTURE(widget), source, std::nullopt, false);
            return true;
        }
        entry->source = source;
    }
    images().insert(widget_key(widget), *entry);
    apply_image(GTK_PICTURE(widget), entry->source, entry->tint, entry->symbolic);
    return true;
}

size_t refresh_theme_images()
{
    // Copied out first: drawing a picture again must not run while the registry is borrowed. An
    // entry exists only while its picture does (the registry forgets finalised widgets).
    std::vector<std::pair<GtkWidget*, ImageEntry>> themed;
    images().for_each([&](zub::spec::WidgetKey key, const ImageEntry& entry) {
        bool follows_theme = entry.tint ? entry.tint->tag() != zub::spec::Color::Tag::Rgba : entry.symbolic;
        if (follows_theme)
            themed.emplace_back(GTK_WIDGET(g_object_ref(reinterpret_cast<GtkWidget*>(key))), entry);
    });
    for (auto& [picture, entry] : themed) {
        if (GTK_IS_PICTURE(picture))
            apply_image(GTK_PICTURE(picture), entry.source, entry.tint, entry.symbolic);
        g_object_unref(picture);
    }
    return themed.size();
}

}
