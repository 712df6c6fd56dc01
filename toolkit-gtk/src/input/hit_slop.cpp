#include "hit_slop.hpp"

#include <zub/gtk/containers/cell.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>
#include <zub/spec/widget_registry.hpp>

#include "drawing/canvas_widget.hpp"
#include "toolkit/thread_registries.hpp"

namespace zub::gtk {

namespace {
    struct HitSlopRegistry {
        zub::spec::WidgetRegistry<zub::core::Insets> insets;
    };
    zub::spec::WidgetRegistry<zub::core::Insets>& hit_slops()
    {
        return thread_registries<HitSlopRegistry>().insets;
    }

    gboolean widened_contains(GtkWidget* widget, double x, double y)
    {
        std::optional<bool> inside;
        zub::process::ffi_guard([&] { inside = hit_slop_contains(widget, x, y); });
        if (inside)
            return *inside;
        if (fixed_passes_through(widget))
            return FALSE;
        // The class whose "contains" this is sits above the widget's own parent classes.
        GtkWidgetClass* klass = GTK_WIDGET_GET_CLASS(widget);
        while (klass && klass->contains == widened_contains)
            klass = GTK_WIDGET_CLASS(g_type_class_peek_parent(klass));
        return klass && klass->contains ? klass->contains(widget, x, y) : FALSE;
    }
}

bool set_hit_slop(GtkWidget* widget, const zub::core::Insets& insets)
{
    if (!widget || !(is_fixed_container(widget) || is_cell(widget) || is_canvas(widget)))
        return false;
    forget_when_finalised(widget);
    hit_slops().insert(widget_key(widget), insets);
    return true;
}

std::optional<bool> hit_slop_contains(GtkWidget* widget, double x, double y)
{
    std::optional<zub::core::Insets> insets = hit_slops().get(widget_key(widget));
    if (!insets)
        return std::nullopt;
    bool rtl = gtk_widget_get_direction(widget) == GTK_TEXT_DIR_RTL;
    double left = rtl ? insets->trailing : insets->leading;
    double right = rtl ? insets->leading : insets->trailing;
    double width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
    return x >= -left && x < width + right && y >= -insets->top && y < height + insets->bottom;
}

void install_hit_slop_test(GtkWidgetClass* widget_class) { widget_class->contains = widened_contains; }

}
