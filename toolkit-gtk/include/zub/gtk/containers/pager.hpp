#pragma once

#include <cstdint>

#include <gtk/gtk.h>

// The native pager of "zub.piece.pager" nodes: an AdwCarousel whose pages are the node's child
// widgets, each in a cell of its own that gives it the whole page. The user's swipes reach the
// node as text reports ("begin", "progress" and "settle" with the epoch of the pager's last
// update); the core's updates move the carousel without a report.
namespace zub::gtk {

// Puts the child in a new page of a pager parent at `position`; false when the parent is no pager.
bool pager_attach(GtkWidget* parent, GtkWidget* child, uint64_t position);
// Takes the child and its page out of a pager parent; false when the parent is no pager.
bool pager_detach(GtkWidget* parent, GtkWidget* child);

}
