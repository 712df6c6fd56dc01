#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <zub/core/tree/native_tree.hpp>

// What the main window's root does with the events addressed to it besides the window registry's:
// the two one-byte notifications go to the listeners a page registered, and a route the host asks
// for is shown. After the launch the navigation state is published to the tree whenever it changes.
namespace zub::core {

using RootByteListener = std::function<void(uint8_t)>;

// Replaces the listener of the first or the second notification; an empty one removes it.
void set_root_listener_a(RootByteListener listener);
void set_root_listener_b(RootByteListener listener);
// Hands the byte to the listener; nothing when none is registered.
void notify_root_listener_a(uint8_t value);
void notify_root_listener_b(uint8_t value);

// The handler the mount registers on the main window's root.
NodeHandlerRef make_root_event_handler();

// The navigation-state text: the active stacks' route, empty while no stack is registered.
std::string current_nav_state();
// Publishes the navigation state to the tree now and, from then on, after every drain pass in
// which it changed. The drain hook is added once per thread.
void start_nav_state_publishing();

}
