#include <zub/piece_settings/slot_host.hpp>

#include <algorithm>
#include <memory>
#include <new>

#include <zub/process/ffi_guard.hpp>

using OnAllocate = std::shared_ptr<const std::function<void(int)>>;

struct _ZubSettingsSlotHost {
    GtkWidget parent_instance;
    bool fill;
    OnAllocate on_allocate;
};

G_DEFINE_FINAL_TYPE(ZubSettingsSlotHost, zub_settings_slot_host, GTK_TYPE_WIDGET)

namespace {

void slot_host_measure(GtkWidget* widget, GtkOrientation orientation, int for_size, int* minimum,
    int* natural, int* minimum_baseline, int* natural_baseline)
{
    auto* host = ZUB_SETTINGS_SLOT_HOST(widget);
    int min = 0, nat = 0;
    GtkWidget* child = gtk_widget_get_first_child(widget);
    // The host never asks for width: it takes what its parent gives it.
    if (orientation == GTK_ORIENTATION_VERTICAL && host->fill && child)
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, for_size, &min, &nat, nullptr, nullptr);
    *minimum = min;
    *natural = nat;
    *minimum_baseline = -1;
    *natural_baseline = -1;
}

void slot_host_size_allocate(GtkWidget* widget, int width, int height, int baseline)
{
    auto* host = ZUB_SETTINGS_SLOT_HOST(widget);
    if (GtkWidget* child = gtk_widget_get_first_child(widget)) {
        int min_width = 0, min_height = 0;
        gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &min_width, nullptr, nullptr, nullptr);
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &min_height, nullptr, nullptr, nullptr);
        gtk_widget_allocate(
            child, std::max(width, min_width), std::max(height, min_height), baseline, nullptr);
    }
    // A copy, so that the callback may replace itself.
    OnAllocate on_allocate = host->on_allocate;
    if (on_allocate && *on_allocate)
        zub::process::ffi_guard([&] { (*on_allocate)(width); });
}

void slot_host_dispose(GObject* object)
{
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(object)))
        gtk_widget_unparent(child);
    G_OBJECT_CLASS(zub_settings_slot_host_parent_class)->dispose(object);
}

void slot_host_finalize(GObject* object)
{
    ZUB_SETTINGS_SLOT_HOST(object)->on_allocate.~OnAllocate();
    G_OBJECT_CLASS(zub_settings_slot_host_parent_class)->finalize(object);
}

}

static void zub_settings_slot_host_class_init(ZubSettingsSlotHostClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    object_class->dispose = slot_host_dispose;
    object_class->finalize = slot_host_finalize;
    GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
    widget_class->measure = slot_host_measure;
    widget_class->size_allocate = slot_host_size_allocate;
}

static void zub_settings_slot_host_init(ZubSettingsSlotHost* host)
{
    host->fill = false;
    new (&host->on_allocate) OnAllocate();
}

namespace zub::piece_settings {

GtkWidget* new_slot_host() { return GTK_WIDGET(g_object_new(ZUB_TYPE_SETTINGS_SLOT_HOST, nullptr)); }

void set_slot_host_fill(GtkWidget* host, bool fill)
{
    if (ZUB_IS_SETTINGS_SLOT_HOST(host) && ZUB_SETTINGS_SLOT_HOST(host)->fill != fill) {
        ZUB_SETTINGS_SLOT_HOST(host)->fill = fill;
        gtk_widget_queue_resize(host);
    }
}

bool slot_host_fill(GtkWidget* host)
{
    return ZUB_IS_SETTINGS_SLOT_HOST(host) && ZUB_SETTINGS_SLOT_HOST(host)->fill;
}

void set_slot_host_on_allocate(GtkWidget* host, std::function<void(int)> on_allocate)
{
    if (!ZUB_IS_SETTINGS_SLOT_HOST(host))
        return;
    ZUB_SETTINGS_SLOT_HOST(host)->on_allocate
        = on_allocate ? std::make_shared<const std::function<void(int)>>(std::move(on_allocate)) : nullptr;
}

}
