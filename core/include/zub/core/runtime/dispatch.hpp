#pragma once

// Deliveries of application code that the core batches, and the postponement of work until the
// current batch or drain is over.

#include <cstdint>
#include <functional>

namespace zub::core {

// Inside a batch or a drain: queues the callback for the end of the current drain pass and
// answers false. Otherwise queues nothing and answers true: the caller runs the work at once.
bool defer_to_turn_end(std::function<void()> callback);

// The undo handler receives 0 for undo and 1 for redo; the edit handler the edit command (0 cut,
// 1 copy, 2 paste, 3 select all). Installing replaces the previous handler; an empty function
// removes it.
void set_undo_handler(std::function<void(uint8_t)> handler);
void set_edit_handler(std::function<void(uint8_t)> handler);

// Calls the installed handler inside one batch (the handler may replace or remove itself); with
// none installed nothing runs. dispatch_undo_command answers whether a handler was installed.
bool dispatch_undo_command(uint8_t redo);
void dispatch_edit_command(uint8_t command);

}
