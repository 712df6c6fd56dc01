#pragma once

#include <gtk/gtk.h>

// The dividers of the panes the containers split their content into.
namespace zub::gtk {

// Keeps the divider of `paned` to its 1 px line. The theme widens a divider's box by 8 px into the
// pane after it (a margin of -8 px and a padding of 8 px), and GTK takes presses 6 px around that
// box for dragging it: 14 px of the content beside the divider, where that pane draws its rows and
// buttons, would start a drag instead of reaching them. With the line as its box, presses within
// 6 px of the line still drag and the panes keep the rest, in either orientation.
void keep_divider_to_its_line(GtkWidget* paned);

}
