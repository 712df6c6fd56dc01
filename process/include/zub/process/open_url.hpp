#pragma once

#include <optional>
#include <string>
#include <string_view>

// Process-wide meeting points: the one URL waiting to be opened with the handler told of its
// arrival, and the hook run after a panic was contained at a native boundary. Any thread.
namespace zub::process {

using PlainFunction = void (*)();

// Installs the handler called after each delivery; the first installation wins.
void set_open_url_handler(PlainFunction handler);

// Replaces the waiting URL with `url` and then calls the handler (outside the slot's lock);
// an empty URL changes nothing and calls nothing.
void deliver_open_url(std::string_view url);

// Takes the waiting URL out of the slot.
std::optional<std::string> pending_open_url();

// A copy of the waiting URL; the slot keeps it.
std::optional<std::string> peek_open_url();

}
