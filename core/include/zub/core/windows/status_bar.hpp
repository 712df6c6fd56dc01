#pragma once

#include <cstdint>

// Status-bar requests of the UI thread: pieces that want the status bar hidden (1) or shown (0)
// while they are shown make a request and release it when they go. The window's state is the
// first non-zero value in request order, else 0. Desktop windows have no status bar, so the
// state is only kept; tokens come from a per-thread counter starting at 1.
namespace zub::core {

uint64_t request_status_bar(uint8_t value);
// Changes the request's value; an unknown token changes nothing.
void update_status_bar_request(uint64_t token, uint8_t value);
// Removes the request; the others keep their order.
void release_status_bar_request(uint64_t token);
// The state the requests ask for now.
uint8_t status_bar_state();
// How many times the state changed since the thread started (diagnostics and tests).
uint64_t status_bar_changes();

}
