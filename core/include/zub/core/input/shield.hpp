#pragma once

// Input shields and back blocks: two per-thread registries through which pieces hold something up
// for as long as they are mounted. Both take their ids from one counter that starts at 1 and only
// grows.
//
// - A shield has an active flag (fixed, or following a reactive value through shield_update);
//   while any registered shield is active the window counts as shielded.
// - While any back block exists, navigation pieces refuse the system back request: they read
//   back_blocked when a SystemBack event reaches them and pop only when it is false.

#include <cstdint>

namespace zub::core {

// Appends a shield with the given flag; returns its id.
uint64_t shield_register(bool active);
// Sets the flag of the first shield with that id; an unknown id changes nothing.
void shield_update(uint64_t id, bool active);
// Removes every shield with that id.
void shield_unregister(uint64_t id);
// Whether any registered shield is active.
bool shields_active();
// Whether any shield is registered (whatever its flag). Inside an effect or memo this records a
// dependency, so the computation re-runs when a shield is added or removed.
bool shield_active();
// Tells the installed tree whether any shield is active; nothing without a tree. Registering,
// removing and changing a flag call it, also when the aggregate stays the same.
void shield_sync();

// Adds a back block; returns its id. Readers of back_blocked re-run.
uint64_t back_block_register();
// Removes every occurrence of the id; readers of back_blocked re-run (also when nothing was removed).
void back_block_unregister(uint64_t id);
// Whether any back block exists. Inside an effect or memo this records a dependency, so the
// computation re-runs when a block is registered or removed.
bool back_blocked();

}
