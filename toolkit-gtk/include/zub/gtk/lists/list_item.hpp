#pragma once

#include <gtk/gtk.h>

#include <zub/core/tree/props.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/spec/widget_registry.hpp>

// The standard row of a list or settings page as one widget: a leading icon, the title over the
// subtitle, a trailing detail and a check mark.
namespace zub::gtk {

// The row each list item widget was last built from; the theme refresh rebuilds rows from it.
zub::spec::WidgetRegistry<zub::spec::ListItemProps>& list_items();

// The bracketed kind label (without a warning) for a record that is no ListItemProps.
GtkWidget* create_list_item(const zub::core::PropsValue& props);
// Builds the row again from a new ListItemProps; false for other records or widgets.
bool update_list_item(GtkWidget* widget, const zub::core::PropsValue& props);
// Refills the row's box from the record.
void build_list_row(GtkWidget* row, const zub::spec::ListItemProps& item);

}
