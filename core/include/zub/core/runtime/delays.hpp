#pragma once

// The timed wait of UI tasks: `co_await delay_for(ms)` suspends the task and resumes it on the UI
// thread once the delay has passed. The first poll hands one job to the delayed poster; that job
// marks the wait fired and wakes the waker of the latest poll. Even a 0 ms delay completes on a
// later main-loop turn, never within its first poll.

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <mutex>

#include <zub/reactive/waker.hpp>

namespace zub::core {

// Shared by the future and its scheduled job, so that a future dropped early leaves the job
// harmless.
struct DelayShared {
    std::mutex lock;
    Waker waker;
    std::atomic<bool> fired { false };
};

class DelayFuture {
public:
    explicit DelayFuture(uint32_t delay_ms)
        : m_shared(std::make_shared<DelayShared>())
        , m_delay_ms(delay_ms)
    {
    }

    uint32_t delay_ms() const { return m_delay_ms; }
    bool scheduled() const { return m_scheduled; }

    // Ready once the job has run; otherwise stores the waker (replacing an earlier one) and, on the
    // first pending poll only, schedules the job ("zub-reactive: no delayed poster installed
    // (backend not started)" before launch installed the poster).
    bool poll(const Waker& waker);

    bool await_ready() const noexcept { return m_shared->fired.load(std::memory_order_acquire); }
    void await_suspend(std::coroutine_handle<>) { poll(current_waker()); }
    void await_resume() const noexcept { }

private:
    std::shared_ptr<DelayShared> m_shared;
    uint32_t m_delay_ms;
    bool m_scheduled { false };
};

inline DelayFuture delay_for(uint32_t delay_ms) { return DelayFuture(delay_ms); }

// The scheduled job's body: marks the wait fired and wakes the stored waker once.
void fire_delay(DelayShared& shared);

}
