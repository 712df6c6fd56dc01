#pragma once

// The status item keep-alive: whether the application goes on running when its last visible window
// closes. The window registry asks keeps_running at that moment. By default (Automatic) the
// application stays alive exactly while a status entry (a tray item with its own menu) exists.

#include <cstdint>

namespace zub::core {

enum class StatusKeepAlive : uint8_t {
    // Keep running while at least one status entry exists.
    Automatic = 0,
    Always = 1,
    Never = 2,
};

// The policy of the calling (UI) thread; Automatic until changed.
StatusKeepAlive status_keep_alive();
void set_status_keep_alive(StatusKeepAlive policy);

// Status entries of the calling thread. Only their number matters to the keep-alive; ids count
// from 1 and are never reused.
uint64_t add_status_entry();
// Removes the entry; an unknown id changes nothing.
void remove_status_entry(uint64_t id);
uint64_t status_entry_count();

// At mount: holds the native application alive when the policy keeps it running (Always, or
// Automatic with a status entry), so that closing the last window does not end the toolkit's run.
// Sends nothing otherwise, and nothing without an installed tree.
void sync_status_hold();

// Whether the application keeps running once its last visible window has closed: the policy is
// Always, or it is Automatic and a status entry exists.
bool keeps_running();

}
