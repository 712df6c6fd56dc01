#pragma once

#include <gtk/gtk.h>

#include <zub/core/tree/toolkit.hpp>
#include <zub/spec/widget_registry.hpp>

// Native views of the GTK backend: a NativeView holds one strong reference to a GtkWidget.
namespace zub::gtk {

// Takes ownership of a new widget (sinking its floating reference) as a native view. A widget that
// is finalised, however that happens, is forgotten by every per-widget registry of the thread, so
// an entry can never outlive its widget and be applied to a new widget at the same address.
zub::core::NativeView adopt_widget(GtkWidget* widget);
// The same lifetime rule for a widget that is no node's view but gets registry entries (once per
// widget, however often it is asked).
void forget_when_finalised(GtkWidget* widget);
// The widget of a native view (no reference taken); null for an empty view.
GtkWidget* widget_of(const zub::core::NativeView& view);
// The key per-widget registries use for a widget: its address.
inline zub::spec::WidgetKey widget_key(const void* widget) { return zub::spec::WidgetKey(uintptr_t(widget)); }

// A size in points as the whole pixels of a size request: rounded (halves away from zero),
// negative sizes and NaN as 0, saturated to the int range.
int size_pixels(double value);

// A new absolute-layout container (a GtkFixed subclass); its children sit at their frames.
GtkWidget* new_fixed_container();
bool is_fixed_container(GtkWidget* widget);
// A container that is no pointer target of its own lets the pointer through where it has no child:
// it is never picked itself, while its children stay pointer targets. A GTK widget that cannot
// target hides its whole subtree from the pointer, so such a container keeps "can-target" on.
void set_fixed_pass_through(GtkWidget* widget, bool pass_through);
bool fixed_passes_through(GtkWidget* widget);

}
