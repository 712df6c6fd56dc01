#include <zub/core/windows/lifecycle.hpp>

#include <algorithm>
#include <exception>
#include <utility>

#include "runtime/thread_record.hpp"
#include <zub/core/environment/identity.hpp>
#include <zub/core/environment/launch_env.hpp>
#include <zub/core/motion/frame_clock.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/log.hpp>

namespace zub::core {

namespace {

    constexpr std::string_view LIFECYCLE = "zub_core::lifecycle";

    struct LifecycleState {
        // Phases in first-registration order, each with its hooks in registration order.
        BorrowCell<std::vector<std::pair<LifecyclePhase, std::vector<LifecycleHookRef>>>> hooks;
        bool terminated { false };
    };

    using Record = detail::ThreadRecord<LifecycleState>;

    void run_phase_hooks(LifecyclePhase phase)
    {
        std::vector<LifecycleHookRef> hooks = hooks_for(phase);
        if (hooks.empty())
            return;
        if (run_lifecycle_hooks(hooks, phase))
            zub::reactive::reset_after_panic();
    }

}

void on_lifecycle(LifecyclePhase phase, LifecycleHook hook)
{
    auto shared = std::make_shared<const LifecycleHook>(std::move(hook));
    {
        auto table = Record::require().hooks.borrow_mut();
        auto found = std::find_if(
            table->begin(), table->end(), [&](const auto& entry) { return entry.first == phase; });
        if (found == table->end())
            table->emplace_back(phase, std::vector<LifecycleHookRef> { std::move(shared) });
        else
            found->second.push_back(std::move(shared));
    }
    if (tree_installed())
        check_lifecycle_supported(phase);
}

std::vector<LifecycleHookRef> hooks_for(LifecyclePhase phase)
{
    LifecycleState* state = Record::get();
    if (!state)
        return {};
    auto table = state->hooks.borrow();
    for (const auto& [registered, hooks] : *table)
        if (registered == phase)
            return hooks;
    return {};
}

std::vector<LifecyclePhase> registered_phases()
{
    std::vector<LifecyclePhase> phases;
    auto table = Record::require().hooks.borrow();
    for (const auto& entry : *table)
        phases.push_back(entry.first);
    return phases;
}

bool run_lifecycle_hooks(const std::vector<LifecycleHookRef>& hooks, LifecyclePhase phase)
{
    bool panicked = false;
    zub::reactive::batch([&] {
        for (const LifecycleHookRef& hook : hooks) {
            try {
                (*hook)();
            } catch (...) {
                panicked = true;
                zub::log::warn(LIFECYCLE,
                    "an on_lifecycle({}) handler panicked and was contained — the app continues.", phase);
                notify_panic_observer();
            }
        }
    });
    return panicked;
}

void lifecycle_transition(LifecyclePhase phase)
{
    if (phase == LifecyclePhase::DidExit) {
        if (!claim_process_exit())
            return;
        if (Record::get()) {
            shutdown_tasks();
            run_phase_hooks(phase);
        }
        log_exit_summary();
        return;
    }
    if (phase == LifecyclePhase::WillTerminate) {
        LifecycleState& state = Record::require();
        // The last window, quit and the toolkit's shutdown all lead here; only the first counts.
        if (std::exchange(state.terminated, true))
            return;
        save_window_frames_at_exit();
        shutdown_tasks();
    }
    // No frames are drawn in the background: callbacks wait, with their dt restarting afterwards.
    if (phase == LifecyclePhase::DidEnterBackground)
        set_frames_frozen(true);
    else if (phase == LifecyclePhase::DidBecomeActive || phase == LifecyclePhase::WillEnterForeground)
        set_frames_frozen(false);
    run_phase_hooks(phase);
    zub::log::debug(LIFECYCLE, "entered {}", phase);
}

void recheck_lifecycle_phases()
{
    for (LifecyclePhase phase : registered_phases())
        check_lifecycle_supported(phase);
}

void process_exit_step() { lifecycle_transition(LifecyclePhase::DidExit); }

}
