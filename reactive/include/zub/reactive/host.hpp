#pragma once

// The hooks through which a backend connects the runtime to its main loop, and the posting and
// spawning built on them. Absent hooks are programming errors (panics); code that may run before
// the backend starts asks main_poster_installed() first.

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include <zub/reactive/main_job.hpp>
#include <zub/reactive/task.hpp>
#include <zub/reactive/task_handle.hpp>

namespace zub::reactive {

// Queues a job to run once on the UI thread at a later turn. Callable from any thread; never runs
// the job inside the call; destroys jobs it never runs.
using MainPoster = std::function<void(MainJob)>;
// Runs the job once on the UI thread no earlier than the delay in milliseconds.
using DelayedPoster = std::function<void(uint32_t, MainJob)>;
// Starts a local task on the UI thread and returns its handle.
using Spawner = std::function<TaskHandle(LocalTask)>;

// Stores the process-wide poster once; a second install destroys the new poster uncalled.
void install_main_poster(MainPoster poster);
void install_delayed_poster(DelayedPoster poster);
// Whether the main poster is set. Never blocks; any thread.
bool main_poster_installed();

// Sets the calling thread's flush scheduler (called when a write must arrange a drain) or spawner;
// a later install replaces the earlier one.
void install_flush_scheduler(std::function<void()> scheduler);
void install_spawner(Spawner spawner);

void post_job_to_main(MainJob job);
void post_job_delayed(uint32_t delay_ms, MainJob job);

// Runs `f` once on the UI thread at a later turn. Any thread. Panics with "zub-reactive: no main
// poster installed (backend not started)" (destroying f) before the backend starts.
template <class F> void post_to_main(F f) { post_job_to_main(MainJob(std::move(f))); }

// Runs `f` once on the UI thread no earlier than `delay_ms` from now; the delayed jobs of one
// posting thread run in (deadline, post order).
template <class F> void post_delayed(uint32_t delay_ms, F f)
{
    post_job_delayed(delay_ms, MainJob(std::move(f)));
}

// Starts `task` through the thread's spawner (which polls it once at once) and returns its handle.
// Panics with "zub-reactive: no spawner installed (backend not started)" without a spawner.
TaskHandle spawn_local(LocalTask task);

// A registered delayed job's ticket: running it runs every due delayed job of its thread (and its
// own job) in (deadline, id) order; destroying it unrun does nothing.
struct DelayedTicket {
    uint64_t id;
    uint64_t deadline_seconds;
    uint32_t deadline_nanos;
};

class DeferredJobRegistry {
public:
    static DelayedTicket register_job(uint32_t delay_ms, MainJob job);
    // As above, counting the delay from `now` (lets tests give two jobs one deadline).
    static DelayedTicket register_job_from(
        std::chrono::steady_clock::time_point now, uint32_t delay_ms, MainJob job);
    static void run_due(const DelayedTicket& ticket);
    // How many entries wait (tests and diagnostics).
    static size_t waiting();
};

}
