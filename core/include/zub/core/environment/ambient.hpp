#pragma once

#include <optional>

#include <zub/core/environment/size_class.hpp>
#include <zub/core/tree/node_id.hpp>

// Per-window ambient values: the size classes measured from the window's content size and the
// effective classes pieces read, which automation may force. Reading the effective classes inside an
// effect subscribes it, so crossing a threshold re-runs exactly the bindings that depend on them.
namespace zub::core {

// The effective size classes of the current window (the main window when none is current); none
// before the window is measured, and none without an installed tree.
std::optional<SizeClasses> ambient_value();
// The effective size classes of that window, tracked.
std::optional<SizeClasses> ambient_value_for(NodeId window);
// The same read without subscribing the running effect.
std::optional<SizeClasses> peek_size_classes(NodeId window);

// Records a measurement of the window: it reaches the effective classes unless they are forced, and
// when they change the pending layout is flushed at once so pieces adapt in the same frame.
void ambient_size_class(NodeId window, WindowSizeClass width, WindowSizeClass height);
// Forces the main window's effective classes regardless of its size (automation).
void force_size_classes(WindowSizeClass width, WindowSizeClass height);
// Ends forcing for the main window; the effective classes return to the last measurement, if any.
void clear_forced_size_classes();
// Forgets the window's record (the window closed), or what a surface shares; a later read starts
// a fresh one.
void forget_window_ambient(NodeId window);
// Makes a surface shown over a window (a cover) read that window's classes until it is forgotten.
void share_window_ambient(NodeId surface, NodeId window);

}
