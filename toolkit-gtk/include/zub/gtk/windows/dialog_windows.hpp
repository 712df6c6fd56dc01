#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include <gtk/gtk.h>

#include <zub/core/tree/toolkit.hpp>
#include <zub/core/windows/window_types.hpp>

// Windows the backend shows as a dialog attached to a parent window instead of a top-level
// window of their own. A preferences host is such a window whose dialog is the libadwaita
// preferences dialog the settings renderer fills: the dialog is made on the first request for it.
// A plain dialog window gets its dialog when it opens: a modal window on the parent with a header
// bar above a toast overlay around the window's content, which the core lays out at the size the
// dialog gives it. Either dialog is presented once, on its parent, when the main loop is idle.
// Closing the dialog tells the window's root (and the parent's root) as a window's closing does.
namespace zub::gtk {

// The window modes a window description carries for a preferences host and a plain dialog window.
inline constexpr uint8_t PREFERENCES_HOST_MODE = 1;
inline constexpr uint8_t DIALOG_WINDOW_MODE = 2;

// Opens a preferences host for the root node: a content container and the record keeping the
// title, size and parent; no dialog yet. None when no application runs or no window of it can be
// the parent (the caller then opens a top-level window).
zub::core::NativeView open_preferences_host(uint64_t node_key, const zub::core::WindowDescription& window);

// The preferences dialog of the preferences host whose root is `node_key`, made (titled, attached
// to its parent, presentation scheduled) on the first request; a new reference. Null when no open
// preferences host has that root.
GtkWidget* preferences_dialog_for(uint64_t node_key);

// Opens a plain dialog window for the root node: its content container inside a dialog attached
// to the parent window, presentation scheduled. None when no application runs or no window of it
// can be the parent (the caller then opens a top-level window).
zub::core::NativeView open_dialog_window(uint64_t node_key, const zub::core::WindowDescription& window);
// The dialog showing the dialog-hosted window whose content is `content` (no reference taken);
// null for any other widget and before the dialog is made.
GtkWidget* dialog_of_window(GtkWidget* content);

// Operations on the host whose content is `content`; each answers false for any other widget.
// Closing an undisplayed host closes it at once (its closing is told from an idle callback);
// presenting a host not yet presented leaves it to its scheduled presentation.
bool close_dialog_window(GtkWidget* content);
// The core let go of the window's root without closing it: the dialog goes with it, and the core,
// which knows already, hears nothing.
bool release_dialog_window(GtkWidget* content);
bool present_dialog_window(GtkWidget* content);
bool set_dialog_window_title(GtkWidget* content, std::string_view title);
bool set_dialog_window_size(GtkWidget* content, double width, double height);
// The core's window command for a dialog-hosted window: a new size is applied as by
// set_dialog_window_size; states and origins mean nothing to a dialog and are ignored.
bool apply_dialog_window_command(GtkWidget* content, const zub::core::WindowCommand& command);
// How many dialog-hosted windows are open on this thread.
size_t dialog_window_count();

// The dialog's size for a requested content size: the width, at least 640 (NaN gives 640), and
// the header height plus the height (NaN gives the header alone), each rounded half away from
// zero and kept in the 32-bit range. A header measuring 0 or less counts 47; a dialog without a
// header bar counts none.
std::pair<int, int> dialog_size_for(double width, double height, std::optional<int> header_height);

}
