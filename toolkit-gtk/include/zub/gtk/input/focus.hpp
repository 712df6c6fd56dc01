#pragma once

#include <cstdint>
#include <optional>

#include <gtk/gtk.h>

#include <zub/spec/keys.hpp>

// Keyboard focus of node widgets and the translation of GDK keys into the core's keys.
namespace zub::gtk {

// The named key or character of a GDK key value (keypad keys give the same name); none for keys
// without a name or a printable character.
std::optional<zub::spec::KeyboardKey> key_for_keyval(guint keyval);

// The core's modifier bits (1 shift, 2 primary, 4 alt, 8 control; Control gives primary and
// control together); none when Super or Meta is held, whose keys are not delivered.
std::optional<uint8_t> key_modifiers(GdkModifierType state);

// Grabs the keyboard focus now when the widget is mapped, else once it is first mapped.
void focus_widget_now_or_when_mapped(GtkWidget* widget);
// Clears the window's focus when it is on the widget or inside it.
void clear_focus_within(GtkWidget* widget);

// Makes the widget take or refuse the keyboard focus. The first time it becomes focusable it
// reports focus changes to the node, takes the focus when pressed on an empty spot and shows the
// focus outline.
void set_focusable_for_node(GtkWidget* widget, uint64_t node_key, bool focusable);

}
