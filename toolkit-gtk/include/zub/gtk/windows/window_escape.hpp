#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

// Escape over covers: the main window turns Escape into a back request for the topmost shown
// cover, when that cover may be dismissed by Escape. The cover widgets register themselves here
// while they are shown.
namespace zub::gtk {

// Puts the cover on top of the stack of shown covers (moving it there when it is already in the
// stack), with its node and whether Escape dismisses it. The stack holds no reference to it.
void push_shown_cover(GtkWidget* cover, uint64_t node_key, bool escape_dismissable);
// Takes the cover out of the stack (when it is hidden or goes).
void remove_shown_cover(GtkWidget* cover);
// The node of the topmost shown cover that still exists.
std::optional<uint64_t> topmost_cover_node();
// The shown covers that still exist with their nodes, bottom first (each with a reference the
// caller drops).
std::vector<std::pair<GtkWidget*, uint64_t>> shown_covers();

// The window's Escape: sends the back request to the topmost cover when Escape dismisses it and
// answers whether the key was taken.
bool escape_to_cover(guint keyval, GdkModifierType modifiers);
// The name of the key controller install_window_escape adds.
inline constexpr const char* WINDOW_ESCAPE_CONTROLLER = "zub-window-escape";
// Adds the capture-phase key controller that serves Escape to the window.
void install_window_escape(GtkWidget* window);

}
