#pragma once

#include <cstdint>

#include <gtk/gtk.h>

#include <zub/core/props.hpp>

// Scroll containers: a "zub.scroll" node is a GtkScrolledWindow whose viewport holds a plain
// GtkFixed, into which the node's children go and whose size request is the scrollable extent
// the core's layout reports.
namespace zub::gtk {

// The scrolled window of a "zub.scroll" node. Without a scroll record it scrolls vertically with
// automatic bars.
GtkWidget* create_scroll_view(const zub::core::PropsValue& props, uint64_t node_key);

// Where a widget's children go: for a scrolled window its child, or the viewport's child when
// that child is a GtkViewport; any other widget itself.
GtkWidget* scrollable_content(GtkWidget* widget);

// Sets the content widget's size request to the scrollable extent (rounded, halves away from
// zero) when the widget has a content widget of its own; nothing otherwise.
void size_scroll_content(GtkWidget* widget, double width, double height);

}
