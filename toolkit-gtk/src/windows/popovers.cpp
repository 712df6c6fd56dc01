#include <zub/gtk/toolkit/gtk_toolkit.hpp>

#include <cmath>
#include <limits>

#include <zub/core/runtime/native_event.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/signals.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/process/ffi_guard.hpp>

// Popovers the core presents at a node: the content widget in a GtkPopover below the anchor. A
// popover the user closes tells the node; one the core takes down does not.
namespace zub::gtk {

namespace {
    constexpr const char* CLOSED_HANDLER_KEY = "zub-popover-closed";

    // ceil, kept inside the non-negative 32-bit range; NaN asks for no size.
    int popover_extent(double value)
    {
        if (std::isnan(value) || value <= 0)
            return 0;
        double up = std::ceil(value);
        if (up >= double(std::numeric_limits<int32_t>::max()))
            return std::numeric_limits<int32_t>::max();
        return int(up);
    }

    void popover_closed(GtkPopover*, gpointer data)
    {
        uint64_t node_key = *static_cast<const uint64_t*>(data);
        zub::process::ffi_guard([&] {
            emit_native_event(node_key,
                zub::core::NativeEvent { zub::core::EventKind::PopoverClosed, zub::core::payload::None {} });
        });
    }
}

bool GtkToolkit::present_native_popover(const zub::core::NativeView& anchor_view,
    const zub::core::NativeView& content_view, uint64_t node_key, double width, double height)
{
    GtkWidget* anchor = widget_of(anchor_view);
    GtkWidget* content = widget_of(content_view);
    // Content placed elsewhere cannot become the popover's child.
    if (!anchor || !content || gtk_widget_get_parent(content))
        return false;
    GtkWidget* popover = gtk_popover_new();
    gtk_popover_set_autohide(GTK_POPOVER(popover), TRUE);
    gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
    gtk_widget_set_size_request(content, popover_extent(width), popover_extent(height));
    gtk_popover_set_child(GTK_POPOVER(popover), content);
    gtk_widget_set_parent(popover, anchor);
    gulong handler = connect_owned(popover, "closed", G_CALLBACK(popover_closed), new uint64_t(node_key));
    g_object_set_data(G_OBJECT(popover), CLOSED_HANDLER_KEY, GSIZE_TO_POINTER(gsize(handler)));
    gtk_popover_popup(GTK_POPOVER(popover));
    return true;
}

void GtkToolkit::dismiss_popover(const zub::core::NativeView& view)
{
    GtkWidget* content = widget_of(view);
    GtkWidget* popover = content ? gtk_widget_get_ancestor(content, GTK_TYPE_POPOVER) : nullptr;
    if (!popover)
        return;
    // Taken down by the core: the node hears nothing about it.
    if (gulong handler = gulong(GPOINTER_TO_SIZE(g_object_steal_data(G_OBJECT(popover), CLOSED_HANDLER_KEY))))
        g_signal_handler_disconnect(popover, handler);
    g_object_ref(popover);
    gtk_popover_popdown(GTK_POPOVER(popover));
    gtk_popover_set_child(GTK_POPOVER(popover), nullptr);
    if (gtk_widget_get_parent(popover))
        gtk_widget_unparent(popover);
    g_object_unref(popover);
}

}
