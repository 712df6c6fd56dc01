#pragma once

// Lifecycle hooks and the transitions that run them. Applications register hooks per phase with
// on_lifecycle; a transition runs a snapshot of the phase's hooks, in registration order, inside one
// reactive batch, each hook's panic contained. WillTerminate runs at most once on the UI thread and
// DidExit at most once per process, whatever triggers them (the last window closing, quit, the
// toolkit's shutdown, the end of launch or the C runtime's exit handler).

#include <functional>
#include <memory>
#include <vector>

#include <zub/core/windows/lifecycle_phase.hpp>

namespace zub::core {

using LifecycleHook = std::function<void()>;
using LifecycleHookRef = std::shared_ptr<const LifecycleHook>;

// Appends the hook to the phase's list. With a tree installed, warns once when the backend never
// delivers the phase (hooks registered earlier are checked by recheck_lifecycle_phases).
void on_lifecycle(LifecyclePhase phase, LifecycleHook hook);

// A snapshot of the phase's hooks in registration order (empty when it has none).
std::vector<LifecycleHookRef> hooks_for(LifecyclePhase phase);
// Every phase that has a list, each once.
std::vector<LifecyclePhase> registered_phases();

// Runs the hooks in order inside one batch, so their signal writes are drained once after the
// last; a hook that panics is logged ("an on_lifecycle({phase}) handler panicked and was
// contained — the app continues.") and the others still run. Answers whether one panicked.
bool run_lifecycle_hooks(const std::vector<LifecycleHookRef>& hooks, LifecyclePhase phase);

// Enters the phase. WillTerminate first saves the remembered window frames and shuts the UI tasks
// down; DidExit is the process-exit step (tasks shut down when the thread's core state still
// exists, the DidExit hooks, the exit summary). The reactive runtime is reset once after a phase
// in which a hook panicked.
void lifecycle_transition(LifecyclePhase phase);

// The unsupported-phase check for every phase that has hooks; run once the tree is installed.
void recheck_lifecycle_phases();

// The body of the C exit handler (register_exit_handler(process_exit_step)).
void process_exit_step();

}
