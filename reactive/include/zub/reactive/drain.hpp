#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <zub/reactive/keys.hpp>

namespace zub::reactive {

class Runtime;

// Runs the pending effects in batches ordered by (phase, scope depth, creation order), then the
// turn-end callbacks and hooks, for at most MAX_DRAIN_ROUNDS passes. A nested call while a drain
// is running returns at once; the running drain picks up what was queued.
void drain_effects();

// Drains at once, even inside a batch (the batch depth is hidden for the duration).
void drain_now();

// Sorts a batch of pending effects by (phase, depth, creation order); stale keys go last in
// their original order.
void sort_pending_effects(Runtime& runtime, std::vector<NodeKey>& list);

void batch_enter();
void batch_leave();
// Lowers the batch depth by one, never below 0.
void batch_guard();

// Runs `f` as one batch: writes inside only queue effects, and the end of the outermost batch
// drains them (when anything is pending or deferred). A failure closes the batch without draining.
template <class F> decltype(auto) batch(F&& f)
{
    batch_enter();
    struct Guard {
        bool done { false };
        ~Guard()
        {
            if (!done)
                batch_guard();
        }
    } guard;
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        std::forward<F>(f)();
        guard.done = true;
        batch_leave();
    } else {
        decltype(auto) result = std::forward<F>(f)();
        guard.done = true;
        batch_leave();
        return result;
    }
}

// Registers a persistent hook run after the callbacks of every drain pass, in registration
// order. Hooks are never removed.
void add_turn_end_hook(std::function<void()> hook);

// While a drain runs or a batch is open, queues `callback` for the end of the current drain pass
// and returns nothing; otherwise hands it back for the caller to run at once.
std::optional<std::function<void()>> defer_if_busy(std::function<void()> callback);

// Brings the runtime back to a usable state after a contained failure: no batch open, no drain
// running, nothing pending (the dropped effects run again on their next change), the observer
// stack empty, the root scope current; queued turn-end callbacks are dropped unrun.
void reset_after_panic();

// The process-wide recovery function that hosts call after they contain a failure. Set once:
// a second install is refused (returns false) and the first stays.
using RecoveryFn = void (*)();
bool install_recovery_function(RecoveryFn recovery);
// The installed recovery function, or null before launch.
RecoveryFn recovery_function();

}
