#include "image_handles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include <cairo.h>

#include <zub/core/images/image_encoding.hpp>
#include <zub/core/images/image_requests.hpp>
#include <zub/spec/image_format.hpp>

#include "draw_list_painter.hpp"

namespace zub::gtk {

using zub::core::ImageError;
using zub::core::ImageInfo;

namespace {
    constexpr uint8_t FORMAT_PNG = uint8_t(zub::spec::ImageFormat::Png);
    constexpr uint8_t FORMAT_JPEG = uint8_t(zub::spec::ImageFormat::Jpeg);
    constexpr uint8_t FORMAT_BMP = uint8_t(zub::spec::ImageFormat::Bmp);
    constexpr uint8_t FORMAT_TIFF = uint8_t(zub::spec::ImageFormat::Tiff);

    // One image: a reference to its texture and to its pixbuf (when GDK could make one).
    struct Entry {
        GdkTexture* texture { nullptr };
        GdkPixbuf* pixbuf { nullptr };
        ImageInfo info;

        Entry() = default;
        Entry(GdkTexture* t, GdkPixbuf* p, ImageInfo i)
            : texture(t ? GDK_TEXTURE(g_object_ref(t)) : nullptr)
            , pixbuf(p ? GDK_PIXBUF(g_object_ref(p)) : nullptr)
            , info(std::move(i))
        {
        }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        Entry(Entry&& other) noexcept
            : texture(std::exchange(other.texture, nullptr))
            , pixbuf(std::exchange(other.pixbuf, nullptr))
            , info(other.info)
        {
        }
        Entry& operator=(Entry&& other) noexcept
        {
            if (this != &other) {
                release();
                texture = std::exchange(other.texture, nullptr);
                pixbuf = std::exchange(other.pixbuf, nullptr);
                info = other.info;
            }
            return *this;
        }
        ~Entry() { release(); }
        void release()
        {
            if (texture)
                g_object_unref(std::exchange(texture, nullptr));
            if (pixbuf)
                g_object_unref(std::exchange(pixbuf, nullptr));
        }
    };

    std::unordered_map<uint64_t, Entry>& table()
    {
        thread_local std::unordered_map<uint64_t, Entry> images;
        return images;
    }

    const Entry* find(uint64_t handle)
    {
        auto it = table().find(handle);
        return it == table().end() ? nullptr : &it->second;
    }

    // Bytes out of a GBytes, which is released.
    zub::core::Bytes take_bytes(GBytes* bytes)
    {
        gsize size = 0;
        const auto* data = static_cast<const uint8_t*>(g_bytes_get_data(bytes, &size));
        zub::core::Bytes out(data, data + size);
        g_bytes_unref(bytes);
        return out;
    }

    // Carries out a plan that goes through the pixel buffer saver.
    zub::core::EncodeResult encode_pixbuf(const Entry& entry, const zub::core::EncodePlan& plan)
    {
        if (!entry.pixbuf)
            return zub::Err { ImageError::CannotEncode };
        GdkPixbuf* pixbuf = GDK_PIXBUF(g_object_ref(entry.pixbuf));
        if (int(plan.width) != gdk_pixbuf_get_width(pixbuf)
            || int(plan.height) != gdk_pixbuf_get_height(pixbuf)) {
            GdkPixbuf* scaled
                = gdk_pixbuf_scale_simple(pixbuf, int(plan.width), int(plan.height), GDK_INTERP_BILINEAR);
            g_object_unref(pixbuf);
            if (!scaled)
                return zub::Err { ImageError::CannotEncode };
            pixbuf = scaled;
        }
        std::string quality = plan.quality.value_or("");
        std::vector<char*> keys, values;
        if (plan.quality) {
            keys.push_back(const_cast<char*>("quality"));
            values.push_back(quality.data());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        const std::string type(plan.type_name);
        gchar* buffer = nullptr;
        gsize size = 0;
        GError* error = nullptr;
        gboolean saved = gdk_pixbuf_save_to_bufferv(
            pixbuf, &buffer, &size, type.c_str(), keys.data(), values.data(), &error);
        g_object_unref(pixbuf);
        if (error)
            g_error_free(error);
        if (!saved) {
            g_free(buffer);
            return zub::Err { ImageError::CannotEncode };
        }
        zub::core::Bytes out(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + size);
        g_free(buffer);
        return out;
    }

    uint32_t pixel_extent(double value)
    {
        double up = std::ceil(value);
        if (!(up > 0))
            return 0;
        return up >= 4294967295.0 ? std::numeric_limits<uint32_t>::max() : uint32_t(up);
    }
}

void image_handle_store(uint64_t handle, GdkTexture* texture, GdkPixbuf* pixbuf, const ImageInfo& info)
{
    Entry entry(texture, pixbuf, info);
    // The replaced entry is released after the table has its new one.
    Entry previous;
    auto it = table().find(handle);
    if (it != table().end()) {
        previous = std::move(it->second);
        it->second = std::move(entry);
    } else {
        table().emplace(handle, std::move(entry));
    }
}

GdkTexture* image_texture(uint64_t handle)
{
    const Entry* entry = find(handle);
    return entry && entry->texture ? GDK_TEXTURE(g_object_ref(entry->texture)) : nullptr;
}

GdkPixbuf* image_handle_pixbuf(uint64_t handle)
{
    const Entry* entry = find(handle);
    return entry && entry->pixbuf ? GDK_PIXBUF(g_object_ref(entry->pixbuf)) : nullptr;
}

std::optional<ImageInfo> image_handle_info(uint64_t handle)
{
    const Entry* entry = find(handle);
    if (!entry)
        return std::nullopt;
    return entry->info;
}

bool release_image_handle(uint64_t handle)
{
    auto it = table().find(handle);
    if (it == table().end())
        return false;
    Entry gone = std::move(it->second);
    table().erase(it);
    return true;
}

size_t image_handle_count() { return table().size(); }

std::vector<uint8_t> encodable_image_formats()
{
    return { FORMAT_PNG, FORMAT_JPEG, FORMAT_TIFF, FORMAT_BMP };
}

std::optional<std::pair<int, int>> encoded_image_size(const zub::core::Bytes& bytes)
{
    std::optional<std::pair<int, int>> size;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    auto prepared = [](GdkPixbufLoader* loader, int width, int height, gpointer data) {
        *static_cast<std::optional<std::pair<int, int>>*>(data) = std::make_pair(width, height);
        // Only the header is wanted: a size of 0 × 0 makes the loaders stop before they allocate
        // the declared pixels (as gdk-pixbuf's own file-info probe does).
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    };
    g_signal_connect(loader, "size-prepared",
        G_CALLBACK(+static_cast<void (*)(GdkPixbufLoader*, int, int, gpointer)>(prepared)), &size);
    constexpr size_t CHUNK = 4096;
    for (size_t at = 0; at < bytes.size() && !size; at += CHUNK) {
        if (!gdk_pixbuf_loader_write(loader, bytes.data() + at, std::min(CHUNK, bytes.size() - at), nullptr))
            break;
    }
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return size;
}

zub::core::DecodeResult decode_into_handle(uint64_t handle, const zub::core::Bytes& bytes)
{
    // A header that promises more pixels than an image may hold is refused before any decoder
    // allocates them.
    if (std::optional<std::pair<int, int>> size = encoded_image_size(bytes)) {
        uint64_t pixels = uint64_t(std::max(size->first, 0)) * uint64_t(std::max(size->second, 0));
        if (pixels > zub::core::MAX_IMAGE_PIXELS)
            return zub::Err { ImageError::Undecodable };
    }
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GError* error = nullptr;
    GdkTexture* texture = gdk_texture_new_from_bytes(data, &error);
    g_bytes_unref(data);
    if (!texture) {
        if (error)
            g_error_free(error);
        return zub::Err { ImageError::Undecodable };
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_texture(texture);
    ImageInfo info;
    info.width = gdk_texture_get_width(texture);
    info.height = gdk_texture_get_height(texture);
    info.scale = 1.0;
    std::optional<zub::spec::ImageFormat> format = zub::spec::sniff_image_format(bytes);
    if (format)
        info.format = uint8_t(*format);
    info.has_alpha = pixbuf ? gdk_pixbuf_get_has_alpha(pixbuf) : true;
    image_handle_store(handle, texture, pixbuf, info);
    g_object_unref(texture);
    if (pixbuf)
        g_object_unref(pixbuf);
    return zub::core::ImageMade { handle, info };
}

zub::core::EncodeResult encode_image_handle(uint64_t handle, const zub::core::EncodeOptions& options)
{
    const Entry* entry = find(handle);
    if (!entry)
        return zub::Err { ImageError::Released };
    uint32_t width = 0, height = 0;
    if (entry->pixbuf) {
        width = uint32_t(std::max(0, gdk_pixbuf_get_width(entry->pixbuf)));
        height = uint32_t(std::max(0, gdk_pixbuf_get_height(entry->pixbuf)));
    }
    std::optional<zub::core::EncodePlan> plan = zub::core::plan_encode(options, width, height);
    if (!plan)
        return zub::Err { ImageError::CannotEncode };
    if (plan->texture_writer && plan->type_name == "png")
        return take_bytes(gdk_texture_save_to_png_bytes(entry->texture));
    if (plan->texture_writer && plan->type_name == "tiff")
        return take_bytes(gdk_texture_save_to_tiff_bytes(entry->texture));
    return encode_pixbuf(*entry, *plan);
}

zub::Result<GdkTexture*, zub::core::ExportError> render_drawing_texture(
    const zub::spec::DrawList& drawing, double width, double height, double scale)
{
    uint32_t pixel_width = pixel_extent(width * scale), pixel_height = pixel_extent(height * scale);
    constexpr uint32_t LIMIT = uint32_t(std::numeric_limits<int32_t>::max());
    if (pixel_width == 0 || pixel_height == 0)
        return zub::Err { zub::core::ExportError::empty() };
    if (pixel_width > LIMIT || pixel_height > LIMIT)
        return zub::Err { zub::core::ExportError::too_large(pixel_width, pixel_height) };
    cairo_surface_t* surface
        = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(pixel_width), int(pixel_height));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    paint_draw_list(cr, drawing);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return zub::Err { zub::core::ExportError::failed(cairo_status_to_string(status)) };
    }
    cairo_surface_flush(surface);
    int stride = cairo_image_surface_get_stride(surface);
    GBytes* pixels = g_bytes_new(cairo_image_surface_get_data(surface), size_t(stride) * pixel_height);
    cairo_surface_destroy(surface);
    GdkTexture* texture = gdk_memory_texture_new(
        int(pixel_width), int(pixel_height), GDK_MEMORY_DEFAULT, pixels, size_t(stride));
    g_bytes_unref(pixels);
    return texture;
}

zub::core::RenderResult render_into_handle(
    uint64_t handle, const zub::spec::DrawList& drawing, double width, double height, double scale)
{
    auto rendered = render_drawing_texture(drawing, width, height, scale);
    if (!rendered.is_ok())
        return zub::Err { rendered.error() };
    GdkTexture* texture = rendered.value();
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_texture(texture);
    ImageInfo info;
    info.width = gdk_texture_get_width(texture);
    info.height = gdk_texture_get_height(texture);
    info.scale = scale;
    info.format = std::nullopt;
    info.has_alpha = true;
    image_handle_store(handle, texture, pixbuf, info);
    g_object_unref(texture);
    if (pixbuf)
        g_object_unref(pixbuf);
    return zub::core::ImageMade { handle, info };
}

}
