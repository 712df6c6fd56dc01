#pragma once

// The runtime's host hooks on the GLib default main context: what the launch step installs
// before the main loop runs. The runtime itself stays GLib-free.

#include <cstdint>
#include <functional>

#include <zub/reactive/main_job.hpp>

namespace zub::reactive::glib {

// Schedules the job as a one-shot idle source of priority 0 on the default main context; it runs
// once through run_now_or_defer, or is destroyed unrun when the source goes away. Any thread.
void post_idle(MainJob job);

// The same with a one-shot timeout source of `delay_ms` milliseconds, priority 0.
void post_timeout(uint32_t delay_ms, MainJob job);

// Runs a main-thread job inside the panic guard (a contained failure is logged and the recovery
// function runs), unless the installed deferral hook takes it (the core's: while a tree
// operation is on the stack, the job waits for that operation to end).
void run_now_or_defer(MainJob job);

// The core's deferral: it receives each job and either runs it (inside its own guard) or keeps
// it for later. Set once; a second install is refused (returns false).
using DeferHook = void (*)(MainJob job);
bool install_defer_hook(DeferHook hook);

// Runs `job` now, containing a failure: logs "a posted main-thread task panicked and was
// contained — …" and calls the recovery function.
void run_guarded(MainJob& job);

// Installs, on the calling (UI) thread: the main and delayed posters, the flush scheduler and
// reset_after_panic as the recovery function. The spawner is the UI task table's, which lives in
// core: launch installs it right after this (zub::core::install_task_spawner).
void install_host();

}
