#pragma once

// The UI thread's task table: the executor behind the spawner a backend installs. A task's waker
// carries only its id and posts a poll of that id through post_to_main, so it may be woken from
// any thread.

#include <cstddef>
#include <cstdint>

#include <zub/reactive/task.hpp>
#include <zub/reactive/task_handle.hpp>

namespace zub::reactive {

// Stores the task under the next id (1, 2, …), polls it once at once and returns the id; a task
// that finishes in that poll leaves the table at once. After close_task_table() the task is
// destroyed unpolled and the id is 0. A failure of the task's poll propagates to the caller after
// the task has left the table.
uint64_t spawn_task(LocalTask task);

// Polls the task with that id once (nothing when the id is gone or the task is being polled).
void poll_task(uint64_t id);

// Removes the task and destroys its future; a task that is being polled is destroyed as soon as
// its poll returns, never while its frame runs.
void cancel_task(uint64_t id);

// Destroys every task and refuses new ones (the application's exit step).
void close_task_table();

size_t task_count();

// The spawner: spawn_task wrapped so that it returns a handle whose cancel is cancel_task(id).
TaskHandle spawn_task_handle(LocalTask task);

}
