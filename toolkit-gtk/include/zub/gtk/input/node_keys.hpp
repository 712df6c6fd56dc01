#pragma once

#include <cstdint>
#include <optional>

#include <gtk/gtk.h>

#include <zub/spec/keys.hpp>

// Keys delivered to nodes: through a focusable node widget's key controller, and the few keys a
// text field hands to its node. Every key goes to the core as a key event for the node.
namespace zub::gtk {

// Records whether the node has a key handler and whether it takes typed text (only with a handler).
void set_node_key_marks(uint64_t node_key, bool has_key_handler, bool takes_text_input);
bool node_has_key_handler(uint64_t node_key);
bool node_takes_text_input(uint64_t node_key);

// The key event a press on a focusable node widget gives, from the key value and the core's modifier
// bits. A node taking text gets every key (a character with Control or Alt held types nothing); any
// other node only the arrows and, without Control or Alt, the digits, never with text.
std::optional<zub::spec::KeyEvent> focusable_key_event(
    guint keyval, uint8_t modifiers, bool takes_text_input);

// Wires the key controller of a focusable node widget (once per widget).
void install_node_key_controller(GtkWidget* widget, uint64_t node_key);
// The input method of a focusable node widget, or null before its key controller is wired.
GtkIMContext* node_input_method(GtkWidget* widget);
// Wires the text field's capture-phase key controller that hands Escape, Up and Down to the node.
void install_text_field_keys(GtkWidget* field, uint64_t node_key);

}
