#pragma once

// The UI thread's task table. Asynchronous work of the framework and the application runs as
// tasks that are polled on the UI thread only: spawning stores a task under the next id (1, 2, …)
// and polls it once at once; its waker carries nothing but the id, and waking it from any thread
// posts one job through the main poster that polls the task again. A task woken while its own poll
// is running further up the stack is polled again as soon as that poll returns.

#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>

#include <zub/reactive/task.hpp>
#include <zub/reactive/task_handle.hpp>
#include <zub/reactive/waker.hpp>

namespace zub::core {

// Anything the table can poll: poll(waker) answers true once the future has completed.
template <class F>
concept PollableFuture = std::movable<F> && requires(F& future, const Waker& waker)
{
    {
        future.poll(waker)
        } -> std::convertible_to<bool>;
};

// The type-erased future the table owns.
class BoxedFuture {
public:
    virtual ~BoxedFuture() = default;
    virtual bool poll(const Waker& waker) = 0;
};

template <PollableFuture F> std::unique_ptr<BoxedFuture> box_future(F future)
{
    struct Boxed final : BoxedFuture {
        explicit Boxed(F f)
            : future(std::move(f))
        {
        }
        bool poll(const Waker& waker) override { return future.poll(waker); }
        F future;
    };
    return std::make_unique<Boxed>(std::move(future));
}

// The waker of a UI task: only the task id. Waking posts a poll of that id through the main
// poster (the fatal "zub-reactive: no main poster installed (backend not started)" before launch
// installed one); every wake posts its own job.
struct TaskWaker {
    uint64_t id { 0 };
    void wake() const;
    // The runtime's waker for this id, the form awaitables receive.
    Waker to_waker() const;
};

// Stores the future under the next task id, polls it once and answers the id; 0 (the future
// dropped unpolled) when the thread's core state is gone or the table has been shut down. A
// failure of a poll propagates to the caller (for posted polls, the job runner's guard) and the
// task is finished from then on.
uint64_t spawn_boxed_task(std::unique_ptr<BoxedFuture> future);

template <PollableFuture F> uint64_t spawn_task(F future)
{
    return spawn_boxed_task(box_future(std::move(future)));
}

// Polls the task of that id once (repeating while it was woken during the poll). Nothing when the
// task is gone; a task being polled further up the stack is marked for an immediate re-poll.
void poll_task(uint64_t id);

// Removes the task and drops its future; a task cancelled during its own poll is dropped when that
// poll returns. An unknown id does nothing.
void cancel_task(uint64_t id);
// The same removal under the name the cancel handles of presentations and loads use.
void dismiss_presentation(uint64_t id);

// True once the task completed or was cancelled (also once the thread's core state is gone).
bool task_finished(uint64_t id);

// Drops every task and refuses new ones from then on (spawn answers 0, posted polls do nothing);
// a second call does nothing.
void shutdown_tasks();

// The spawner that launch installs into the reactive runtime: spawn_task with a handle whose
// cancel is cancel_task(id).
zub::reactive::TaskHandle spawn_task_handle(zub::LocalTask task);
void install_task_spawner();

}
