#pragma once

#include <cstdint>
#include <optional>

#include <gtk/gtk.h>

#include <zub/core/tree/toolkit.hpp>

// Windows the core opens besides the main window: each is an application window like the main
// one, whose content container is the window's root node. Its close request, activity and
// content size reach the root node as window events.
namespace zub::gtk {

// Builds and (unless hidden) presents a window of the running application; none when no
// application is running, so the core emulates the window inside the main one.
zub::core::NativeView open_secondary_window(uint64_t node_key, const zub::core::WindowDescription& window);
// The window whose content is `content`; null for any other widget. No reference is taken.
GtkWidget* secondary_window_of(GtkWidget* content);
// Asks the window to close (its close request then tells the core); false without a window.
bool close_secondary_window(GtkWidget* content);
bool present_secondary_window(GtkWidget* content);
// The root node whose window `window` is; none for any other widget.
std::optional<uint64_t> secondary_window_node(GtkWidget* window);
// How many secondary windows are open on this thread.
size_t secondary_window_count();

// The first of the open windows, in the order they were opened, that is active; null when none is.
GtkWidget* active_secondary_window();

}
