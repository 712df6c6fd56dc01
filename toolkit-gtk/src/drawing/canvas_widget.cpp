#include "canvas_widget.hpp"

#include <algorithm>
#include <cmath>

#include <zub/gtk/input/focus.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/app_defaults.hpp>
#include <zub/spec/widget_registry.hpp>

#include "draw_list_painter.hpp"
#include "input/hit_slop.hpp"

namespace zub::gtk {

namespace {
    struct ZubCanvas {
        GtkDrawingArea parent;
        bool has_node;
        uint64_t node;
    };
    struct ZubCanvasClass {
        GtkDrawingAreaClass parent_class;
    };

    GType zub_canvas_get_type()
    {
        static GType type = [] {
            return g_type_register_static_simple(
                GTK_TYPE_DRAWING_AREA, "ZubCanvas", sizeof(ZubCanvasClass),
                [](gpointer klass, gpointer) { install_hit_slop_test(GTK_WIDGET_CLASS(klass)); },
                sizeof(ZubCanvas), nullptr, GTypeFlags(0));
        }();
        return type;
    }

    using Drawing = std::shared_ptr<const zub::spec::DrawList>;
    zub::spec::WidgetRegistry<Drawing>& canvas_drawings()
    {
        static thread_local zub::spec::WidgetRegistry<Drawing> registry;
        return registry;
    }

    void draw_canvas(GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer)
    {
        zub::process::ffi_guard([&] {
            std::optional<Drawing> drawing = canvas_drawings().get(widget_key(area));
            if (!drawing || !*drawing || (*drawing)->empty() || width <= 0 || height <= 0)
                return;
            double scale
                = canvas_scale(gtk_widget_get_scale_factor(GTK_WIDGET(area)), zub::spec::capture_scale());
            if (scale <= 1.0) {
                paint_draw_list(cr, **drawing, 1.0);
                return;
            }
            // Drawn into pixels at the larger scale, so a capture at that scale stays sharp.
            cairo_surface_t* surface = cairo_image_surface_create(
                CAIRO_FORMAT_ARGB32, int(std::ceil(width * scale)), int(std::ceil(height * scale)));
            cairo_surface_set_device_scale(surface, scale, scale);
            cairo_t* offscreen = cairo_create(surface);
            paint_draw_list(offscreen, **drawing, scale);
            cairo_destroy(offscreen);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_paint(cr);
            cairo_surface_destroy(surface);
        });
    }
}

double canvas_scale(int scale_factor, std::optional<double> capture)
{
    double widget_scale = scale_factor < 2 ? 1.0 : double(scale_factor);
    return std::max(widget_scale, capture.value_or(1.0));
}

GtkWidget* create_canvas(uint64_t node_key)
{
    auto* canvas = static_cast<ZubCanvas*>(g_object_new(zub_canvas_get_type(), nullptr));
    canvas->has_node = true;
    canvas->node = node_key;
    GtkWidget* widget = GTK_WIDGET(canvas);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(widget), draw_canvas, nullptr, nullptr);
    // Focus reports, press-to-focus on empty canvas, the focus outline and the node's keys and
    // typed text.
    set_focusable_for_node(widget, node_key, true);
    return widget;
}

bool is_canvas(GtkWidget* widget)
{
    return widget && G_TYPE_CHECK_INSTANCE_TYPE(widget, zub_canvas_get_type());
}

std::optional<uint64_t> canvas_node(GtkWidget* widget)
{
    if (!is_canvas(widget))
        return std::nullopt;
    auto* canvas = reinterpret_cast<ZubCanvas*>(widget);
    return canvas->has_node ? std::optional<uint64_t>(canvas->node) : std::nullopt;
}

void set_canvas_drawing(GtkWidget* widget, std::shared_ptr<const zub::spec::DrawList> drawing)
{
    if (!is_canvas(widget))
        return;
    canvas_drawings().insert(widget_key(widget), std::move(drawing));
    gtk_widget_queue_draw(widget);
}

}
