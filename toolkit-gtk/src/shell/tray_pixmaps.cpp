// Rendering the tray icon through gdk-pixbuf (its SVG loader for symbols and SVG files).
#include "tray_pixmaps.hpp"

#include "drawing/symbol_icons.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

namespace zub::gtk {

namespace {

    struct PixbufUnref {
        void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
    };
    using PixbufPtr = std::unique_ptr<GdkPixbuf, PixbufUnref>;

    // RGBA rows without their padding, tinted when asked; none when the data is shorter than its
    // rows say.
    std::optional<zub::platform::IconPixmap> pixmap_of(GdkPixbuf* loaded, std::optional<uint8_t> tint)
    {
        PixbufPtr pixbuf(gdk_pixbuf_get_has_alpha(loaded) ? GDK_PIXBUF(g_object_ref(loaded))
                                                          : gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0));
        if (!pixbuf || gdk_pixbuf_get_n_channels(pixbuf.get()) != 4
            || gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8)
            return std::nullopt;
        if (tint)
            tint_pixbuf(pixbuf.get(), *tint, *tint, *tint);
        const int width = gdk_pixbuf_get_width(pixbuf.get());
        const int height = gdk_pixbuf_get_height(pixbuf.get());
        const size_t stride = static_cast<size_t>(gdk_pixbuf_get_rowstride(pixbuf.get()));
        const size_t row = static_cast<size_t>(width) * 4;
        gsize length = 0;
        const guint8* data = gdk_pixbuf_get_pixels(pixbuf.get());
        length = gdk_pixbuf_get_byte_length(pixbuf.get());
        if (height > 0 && length < stride * static_cast<size_t>(height - 1) + row)
            return std::nullopt;
        std::vector<uint8_t> rgba;
        rgba.reserve(row * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            const guint8* line = data + stride * static_cast<size_t>(y);
            for (size_t x = 0; x < row; x += 4) {
                rgba.insert(rgba.end(), line + x, line + x + 4);
            }
        }
        return zub::platform::IconPixmap::from_rgba(width, height, rgba);
    }

    template <class Load>
    std::vector<zub::platform::IconPixmap> render_sizes(Load load, std::optional<uint8_t> tint)
    {
        std::vector<zub::platform::IconPixmap> pixmaps;
        for (int size : TRAY_PIXMAP_SIZES) {
            GError* error = nullptr;
            PixbufPtr pixbuf(load(size, &error));
            if (error)
                g_error_free(error);
            if (!pixbuf)
                continue;
            if (auto pixmap = pixmap_of(pixbuf.get(), tint))
                pixmaps.push_back(std::move(*pixmap));
        }
        return pixmaps;
    }

}

std::vector<zub::platform::IconPixmap> tray_pixmaps_from_file(
    const std::filesystem::path& file, std::optional<uint8_t> tint)
{
    const std::string path = file.string();
    return render_sizes(
        [&](int size, GError** error) {
            return gdk_pixbuf_new_from_file_at_scale(path.c_str(), size, size, TRUE, error);
        },
        tint);
}

std::vector<zub::platform::IconPixmap> tray_pixmaps_from_svg(
    std::string_view svg, std::optional<uint8_t> tint)
{
    return render_sizes(
        [&](int size, GError** error) {
            GInputStream* stream
                = g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr);
            GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream_at_scale(stream, size, size, TRUE, nullptr, error);
            g_object_unref(stream);
            return pixbuf;
        },
        tint);
}

}
