#pragma once

#include <cstdint>

#include <gtk/gtk.h>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/tree/props.hpp>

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

// Reports the scrolled window's position to the node as a scroll offset event: at most once per
// frame while it changes, with the values at frame time.
void track_scroll_offset(GtkScrolledWindow* window, uint64_t node_key);

// Moves the scrolled window the least distance that shows the rectangle (content coordinates;
// when it is larger than the page its top-left corner wins): frame by frame with a 250 ms
// ease-out when animated, else at the next frame. A newer reveal on the same window, or the
// user's press, scroll or touch on it, ends a running one. Nothing for other widgets.
void reveal_in_scroll_view(GtkWidget* widget, const zub::core::Rect& rect, bool animated);

// Whether a reveal is moving the window now.
bool scroll_animation_running(GtkWidget* widget);

// The animations of other scrolls on the same machinery: a start takes a new id (an older
// animation of the widget stops at its next tick, as it does at the user's press, wheel or
// touch), a tick goes on while its id is the widget's, and ends its own id.
uint64_t begin_scroll_animation(GtkWidget* widget);
bool scroll_animation_current(GtkWidget* widget, uint64_t id);
void finish_scroll_animation(GtkWidget* widget, uint64_t id);
// Whether the adjustment stands within half a pixel of the target (clamped to its range).
bool adjustment_at(GtkAdjustment* adjustment, double target);
// Where a scroll leaves an item of `length` at `start` (the top `inset` covered): at the top, the
// middle or the bottom of the page, or for Nearest only as far as needed; within [0, maximum].
double scroll_target(zub::core::ScrollAnchor anchor, double value, double page, double maximum, double start,
    double length, double inset);
// Ends a running reveal where it is.
void stop_scroll_animation(GtkWidget* widget);

}
