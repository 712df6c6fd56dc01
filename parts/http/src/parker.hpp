#pragma once

#include "spin_wait.hpp"

#include <zub/reactive/panic.hpp>
#include <zub/reactive/waker.hpp>

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <memory>
#include <mutex>

namespace zub::http {

// Blocks one thread until its waker is woken (from any thread).
class Parker {
public:
    Parker()
        : m_state(std::make_shared<State>())
    {
    }

    Waker waker() const
    {
        return Waker([state = m_state] {
            {
                std::lock_guard lock(state->mutex);
                state->woken.store(true, std::memory_order_release);
            }
            state->changed.notify_one();
        });
    }

    // Returns once the waker was woken since the last park.
    void park()
    {
        // The waker usually comes soon after a blocking call parks: looking first spares the
        // sleep and the wake-up.
        if (spin_until(
                SPIN_BEFORE_SLEEP, [&] { return m_state->woken.exchange(false, std::memory_order_acquire); }))
            return;
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(lock, [&] { return m_state->woken.load(std::memory_order_relaxed); });
        m_state->woken.store(false, std::memory_order_relaxed);
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::atomic<bool> woken { false };
    };
    std::shared_ptr<State> m_state;
};

// Suspends the awaiting coroutine until its task is polled again (after its waker was woken).
struct Park {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept { }
    void await_resume() const noexcept { }
};

// The waker of the task being polled; awaiting a handle outside a task poll is a programming error.
inline const Waker& polling_waker()
{
    const Waker& waker = current_waker();
    if (!waker)
        panic("zub_part_http: a response was awaited outside a task poll (no waker "
              "to wake)");
    return waker;
}

}
