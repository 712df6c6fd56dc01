#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/value_source.hpp>

// A navigation piece's entry in the core's back dispatch: the back step it offers, taken only while
// the entry is enabled, and kept for as long as the scope that registered it lives.
namespace zub::pieces::nav {

using zub::core::NodeId;

struct DriverEntry {
    // The node whose depth in the tree ranks the entry among the others.
    NodeId node {};
    // How recently the entry's container was brought forward; larger is more recent.
    std::function<uint64_t()> activation {};
    // Whether the entry takes part in navigation now.
    std::function<bool()> is_active {};
    // The back step.
    std::function<void()> action {};
    // The entry is enabled while every condition holds (in order, the first false ends the test)
    // and then `enabled` holds.
    std::vector<std::function<bool()>> conditions {};
    ValueSource<bool> enabled { true };
};

// Whether the entry is enabled now; what it reads is tracked.
bool driver_entry_enabled(
    const std::vector<std::function<bool()>>& conditions, const ValueSource<bool>& enabled);

// Registers the entry under the current scope, whose end unregisters it. A binding follows the
// entry's enabled state and, on a change, brings the window's capture of back requests in line.
uint64_t register_driver(DriverEntry entry);

// Registers, under the current scope, the back step `action` of the place `node` stands for. The
// step is taken only while the scope lives and the node is in the tree, while every enclosing
// navigation branch (as they enclose the registration) is the one shown and while `enabled`
// holds; it ranks with the presentation it is built in (a cover's content over what lies below).
// The action runs with the registering scope current.
uint64_t register_destination(NodeId node, ValueSource<bool> enabled, std::function<void()> action);

}
