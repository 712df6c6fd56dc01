#include <zub/gtk/toolkit/widget.hpp>

#include <cmath>
#include <limits>

#include <zub/process/ffi_guard.hpp>
#include <zub/spec/widget_registry.hpp>

#include "input/hit_slop.hpp"

namespace zub::gtk {

namespace {
    void forget_finalised(gpointer, GObject* where_the_object_was)
    {
        zub::process::ffi_guard([&] {
            if (zub::spec::forget_hooks_alive())
                zub::spec::forget_widget(widget_key(where_the_object_was));
        });
    }

    // The absolute-layout container: a GtkFixed of its own type, so the backend can tell its
    // containers from other fixed widgets.
    struct ZubFixed {
        GtkFixed parent;
        bool pass_through;
    };
    struct ZubFixedClass {
        GtkFixedClass parent_class;
    };

    GType zub_fixed_get_type()
    {
        static GType type = [] {
            return g_type_register_static_simple(
                GTK_TYPE_FIXED, "ZubFixed", sizeof(ZubFixedClass),
                [](gpointer klass, gpointer) { install_hit_slop_test(GTK_WIDGET_CLASS(klass)); },
                sizeof(ZubFixed), nullptr, GTypeFlags(0));
        }();
        return type;
    }
}

void forget_when_finalised(GtkWidget* widget)
{
    static GQuark tracked = g_quark_from_static_string("zub-forget-when-finalised");
    if (!widget || g_object_get_qdata(G_OBJECT(widget), tracked))
        return;
    g_object_set_qdata(G_OBJECT(widget), tracked, GINT_TO_POINTER(1));
    g_object_weak_ref(G_OBJECT(widget), forget_finalised, nullptr);
}

zub::core::NativeView adopt_widget(GtkWidget* widget)
{
    g_object_ref_sink(widget);
    forget_when_finalised(widget);
    return zub::core::NativeView(static_cast<void*>(widget), [](void* w) { g_object_unref(w); });
}

GtkWidget* widget_of(const zub::core::NativeView& view) { return static_cast<GtkWidget*>(view.get()); }

GtkWidget* new_fixed_container() { return GTK_WIDGET(g_object_new(zub_fixed_get_type(), nullptr)); }

bool is_fixed_container(GtkWidget* widget)
{
    return widget && G_TYPE_CHECK_INSTANCE_TYPE(widget, zub_fixed_get_type());
}

void set_fixed_pass_through(GtkWidget* widget, bool pass_through)
{
    if (!is_fixed_container(widget))
        return;
    reinterpret_cast<ZubFixed*>(widget)->pass_through = pass_through;
    if (pass_through)
        gtk_widget_set_can_target(widget, TRUE);
}

bool fixed_passes_through(GtkWidget* widget)
{
    return is_fixed_container(widget) && reinterpret_cast<ZubFixed*>(widget)->pass_through;
}

int size_pixels(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(std::lround(value));
}

}
