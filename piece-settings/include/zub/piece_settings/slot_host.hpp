#pragma once

// ZubSettingsSlotHost: the widget that gives a slot the whole width of its row, page or subpage
// and reports that width, so that the slot's content can be laid out to it. It holds one child;
// only the first child is measured and allocated.

#include <functional>

#include <gtk/gtk.h>

G_BEGIN_DECLS
#define ZUB_TYPE_SETTINGS_SLOT_HOST (zub_settings_slot_host_get_type())
G_DECLARE_FINAL_TYPE(ZubSettingsSlotHost, zub_settings_slot_host, ZUB, SETTINGS_SLOT_HOST, GtkWidget)
G_END_DECLS

namespace zub::piece_settings {

// A new host (floating): fill off, no allocation callback.
GtkWidget* new_slot_host();

// With fill on, the host asks for its child's height; with fill off it asks for nothing at all
// (the host that wraps a whole panel takes the panel's size).
void set_slot_host_fill(GtkWidget* host, bool fill);
bool slot_host_fill(GtkWidget* host);

// Called with the host's width after every allocation; replaces the callback installed before.
// The callback may install another one.
void set_slot_host_on_allocate(GtkWidget* host, std::function<void(int width)> on_allocate);

}
