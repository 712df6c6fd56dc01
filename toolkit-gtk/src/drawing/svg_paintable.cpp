#include "svg_paintable.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include <librsvg/rsvg.h>

#include <zub/process/ffi_guard.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::gtk {

namespace {

    constexpr std::string_view VECTOR = "zub_toolkit_gtk::vector";
    constexpr std::string_view VECTOR_DRAW = "zub_toolkit_gtk::vector::imp";

    struct SvgState {
        std::string path;
        RsvgHandle* handle { nullptr };
        double width { 0 };
        double height { 0 };
        // The document's own size: the viewport it is rendered into.
        double intrinsic_width { 0 };
        double intrinsic_height { 0 };
        std::optional<zub::spec::Rgba> tint;
        bool borrowed { false };
    };

    struct ZubSvgPaintable {
        GObject parent;
        SvgState* state;
    };
    struct ZubSvgPaintableClass {
        GObjectClass parent_class;
    };

    // The state, borrowed for one scope: the paintable is drawn and changed on the GTK thread only,
    // never from inside its own drawing.
    class StateBorrow {
    public:
        explicit StateBorrow(SvgState& state)
            : m_state(state)
        {
            if (m_state.borrowed)
                zub::panic("already borrowed");
            m_state.borrowed = true;
        }
        ~StateBorrow() { m_state.borrowed = false; }
        StateBorrow(const StateBorrow&) = delete;
        StateBorrow& operator=(const StateBorrow&) = delete;
        SvgState* operator->() { return &m_state; }

    private:
        SvgState& m_state;
    };

    GType zub_svg_paintable_get_type();

    SvgState* state_of(GdkPaintable* paintable)
    {
        if (!paintable || !G_TYPE_CHECK_INSTANCE_TYPE(paintable, zub_svg_paintable_get_type()))
            return nullptr;
        return reinterpret_cast<ZubSvgPaintable*>(paintable)->state;
    }

    int intrinsic(double value)
    {
        if (std::isnan(value))
            return 0;
        return int(std::clamp(std::ceil(value), double(INT_MIN), double(INT_MAX)));
    }

    void snapshot_svg(GdkPaintable* paintable, GdkSnapshot* snapshot, double width, double height)
    {
        zub::process::ffi_guard([&] {
            if (!GTK_IS_SNAPSHOT(snapshot))
                return;
            StateBorrow state(*state_of(paintable));
            if (!state->handle || !(width > 0) || !(height > 0))
                return;
            bool tinted = state->tint.has_value();
            if (tinted) {
                // Every pixel takes the tint's colour; its alpha is scaled by the tint's.
                const zub::spec::Rgba& tint = *state->tint;
                float values[16] = {};
                values[15] = float(tint.alpha);
                graphene_matrix_t matrix;
                graphene_matrix_init_from_float(&matrix, values);
                graphene_vec4_t offset;
                graphene_vec4_init(&offset, float(tint.red), float(tint.green), float(tint.blue), 0.f);
                gtk_snapshot_push_color_matrix(GTK_SNAPSHOT(snapshot), &matrix, &offset);
            }
            graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
            cairo_t* cr = gtk_snapshot_append_cairo(GTK_SNAPSHOT(snapshot), &bounds);
            cairo_scale(cr, width / state->intrinsic_width, height / state->intrinsic_height);
            RsvgRectangle viewport { 0, 0, state->intrinsic_width, state->intrinsic_height };
            GError* error = nullptr;
            if (!rsvg_handle_render_document(state->handle, cr, &viewport, &error)) {
                zub::log::warn(
                    VECTOR_DRAW, "SVG render failed: {}", error ? error->message : "unknown error");
                if (error)
                    g_error_free(error);
            }
            cairo_destroy(cr);
            if (tinted)
                gtk_snapshot_pop(GTK_SNAPSHOT(snapshot));
        });
    }

    GdkPaintableFlags svg_flags(GdkPaintable*) { return GDK_PAINTABLE_STATIC_SIZE; }
    int svg_intrinsic_width(GdkPaintable* paintable) { return intrinsic(state_of(paintable)->width); }
    int svg_intrinsic_height(GdkPaintable* paintable) { return intrinsic(state_of(paintable)->height); }
    double svg_aspect(GdkPaintable* paintable)
    {
        const SvgState* state = state_of(paintable);
        return state->height > 0 ? state->width / state->height : 1.0;
    }

    void svg_paintable_iface_init(gpointer interface, gpointer)
    {
        auto* iface = static_cast<GdkPaintableInterface*>(interface);
        iface->snapshot = snapshot_svg;
        iface->get_flags = svg_flags;
        iface->get_intrinsic_width = svg_intrinsic_width;
        iface->get_intrinsic_height = svg_intrinsic_height;
        iface->get_intrinsic_aspect_ratio = svg_aspect;
    }

    void svg_finalize(GObject* object)
    {
        SvgState* state = reinterpret_cast<ZubSvgPaintable*>(object)->state;
        if (state->handle)
            g_object_unref(state->handle);
        delete state;
        GObjectClass* parent = G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)));
        parent->finalize(object);
    }

    GType zub_svg_paintable_get_type()
    {
        static GType type = [] {
            GType registered = g_type_register_static_simple(
                G_TYPE_OBJECT, "ZubSvgPaintable", sizeof(ZubSvgPaintableClass),
                [](gpointer klass, gpointer) { G_OBJECT_CLASS(klass)->finalize = svg_finalize; },
                sizeof(ZubSvgPaintable),
                [](GTypeInstance* instance, gpointer) {
                    reinterpret_cast<ZubSvgPaintable*>(instance)->state = new SvgState;
                },
                GTypeFlags(0));
            static const GInterfaceInfo paintable_info { svg_paintable_iface_init, nullptr, nullptr };
            g_type_add_interface_static(registered, GDK_TYPE_PAINTABLE, &paintable_info);
            return registered;
        }();
        return type;
    }

    // The document's size in pixels: its own, else its viewBox's; none when it has neither.
    std::optional<std::pair<double, double>> document_size(RsvgHandle* handle)
    {
        double width = 0, height = 0;
        if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height))
            return std::make_pair(width, height);
        gboolean has_width = FALSE, has_height = FALSE, has_viewbox = FALSE;
        RsvgLength w {}, h {};
        RsvgRectangle viewbox {};
        rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
        if (has_viewbox)
            return std::make_pair(viewbox.width, viewbox.height);
        return std::nullopt;
    }

    bool valid_utf8(std::string_view text)
    {
        return g_utf8_validate(text.data(), gssize(text.size()), nullptr);
    }
}

GdkPaintable* svg_paintable_new(
    std::string_view path, const std::optional<zub::spec::Rgba>& tint, bool fit, double size)
{
    if (!valid_utf8(path) || path.find('\0') != std::string_view::npos)
        return nullptr;
    std::string file(path);
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &error);
    if (!handle) {
        zub::log::warn(VECTOR, "SVG load failed for {}: {}", file, error ? error->message : "unknown error");
        if (error)
            g_error_free(error);
        return nullptr;
    }
    std::optional<std::pair<double, double>> own = document_size(handle);
    if (!own || !(own->first > 0) || !(own->second > 0)) {
        g_object_unref(handle);
        return nullptr;
    }
    auto [width, height] = *own;
    double scale = 1.0;
    if (fit) {
        // A NaN height counts as the smaller side.
        double larger = std::isnan(height) ? width : std::max(width, height);
        scale = size / larger;
    }
    auto* paintable = static_cast<ZubSvgPaintable*>(g_object_new(zub_svg_paintable_get_type(), nullptr));
    SvgState& state = *paintable->state;
    state.path = std::move(file);
    state.handle = handle;
    state.intrinsic_width = width;
    state.intrinsic_height = height;
    state.width = width * scale;
    state.height = height * scale;
    state.tint = tint;
    return GDK_PAINTABLE(paintable);
}

bool is_svg_paintable(GdkPaintable* paintable) { return state_of(paintable) != nullptr; }

bool svg_paintable_has_path(GdkPaintable* paintable, std::string_view path)
{
    SvgState* state = state_of(paintable);
    return state && state->path == path;
}

void svg_paintable_set_tint(GdkPaintable* paintable, const std::optional<zub::spec::Rgba>& tint)
{
    SvgState* state = state_of(paintable);
    if (!state)
        return;
    StateBorrow(*state)->tint = tint;
    gdk_paintable_invalidate_contents(paintable);
}

std::optional<zub::spec::Rgba> svg_paintable_tint(GdkPaintable* paintable)
{
    SvgState* state = state_of(paintable);
    return state ? state->tint : std::nullopt;
}

std::vector<uint8_t> unpremultiply_rows(const uint8_t* data, size_t length, size_t stride, size_t row_bytes)
{
    std::vector<uint8_t> out;
    if (stride == 0 || row_bytes > stride)
        return out;
    out.reserve(length / stride * row_bytes);
    for (size_t row = 0; row + row_bytes <= length; row += stride) {
        for (size_t i = 0; i + 4 <= row_bytes; i += 4) {
            uint32_t pixel;
            std::memcpy(&pixel, data + row + i, 4);
            uint32_t a = pixel >> 24;
            if (a == 0) {
                out.insert(out.end(), { 0, 0, 0, 0 });
                continue;
            }
            auto straight
                = [&](uint32_t c) { return uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
            out.push_back(straight((pixel >> 16) & 0xff));
            out.push_back(straight((pixel >> 8) & 0xff));
            out.push_back(straight(pixel & 0xff));
            out.push_back(uint8_t(a));
        }
    }
    return out;
}

GdkPixbuf* render_svg_pixbuf(std::string_view svg, int size)
{
    GError* error = nullptr;
    RsvgHandle* handle
        = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), gsize(svg.size()), &error);
    if (!handle) {
        zub::log::warn(VECTOR, "SVG decode failed: {}", error ? error->message : "unknown error");
        if (error)
            g_error_free(error);
        return nullptr;
    }
    std::optional<std::pair<double, double>> own = document_size(handle);
    if (!own || !(own->first > 0) || !(own->second > 0) || size <= 0) {
        g_object_unref(handle);
        return nullptr;
    }
    auto [width, height] = *own;
    double scale = double(size) / std::max(width, height);
    auto pixels = [](double v) { return int(std::clamp(std::round(v), 1.0, double(INT_MAX))); };
    int raster_width = pixels(width * scale), raster_height = pixels(height * scale);
    if (raster_width >= (1 << 29)) {
        g_object_unref(handle);
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, raster_width, raster_height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        g_object_unref(handle);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    GdkPixbuf* pixbuf = nullptr;
    RsvgRectangle viewport { 0, 0, double(raster_width), double(raster_height) };
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        // No context: nothing is drawn.
    } else if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
        zub::log::warn(VECTOR, "SVG render failed: {}", error ? error->message : "unknown error");
        if (error)
            g_error_free(error);
    } else {
        cairo_surface_flush(surface);
        size_t stride = size_t(cairo_image_surface_get_stride(surface));
        auto* rows = new std::vector<uint8_t>(unpremultiply_rows(cairo_image_surface_get_data(surface),
            stride * size_t(raster_height), stride, size_t(raster_width) * 4));
        // The pixbuf owns the bytes from here.
        pixbuf = gdk_pixbuf_new_from_data(
            rows->data(), GDK_COLORSPACE_RGB, TRUE, 8, raster_width, raster_height, raster_width * 4,
            [](guchar*, gpointer data) { delete static_cast<std::vector<uint8_t>*>(data); }, rows);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return pixbuf;
}

}
