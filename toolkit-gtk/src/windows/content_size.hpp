#pragma once

#include <cstdint>

#include <gtk/gtk.h>

// The main window's content size: each new size of the content container reaches the window's
// root node, and the shown covers are laid out over the new area.
namespace zub::gtk {

// Reports the content's size to the node `root_key` whenever it changes after a frame, starting
// from `width` × `height` (the size the tree was mounted with, which is not reported again).
void watch_content_size(GtkWidget* content, uint64_t root_key, int width, int height);

// Lays every shown cover out over an area of width × height: a lower-half cover in its bottom
// half, every other cover over all of it; each cover's node is told its new size.
void lay_out_covers(int width, int height);

}
