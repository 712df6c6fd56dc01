#pragma once

#include <functional>
#include <memory>

namespace zub {

// Asks an executor to poll its task again. Copies are cheap and share one wake callable; a waker
// may be woken, copied and destroyed from any thread, so the callable it holds must be safe to
// call from any thread (the UI executor's waker only posts the task id to the UI thread).
class Waker {
public:
    Waker() = default;
    explicit Waker(std::function<void()> wake)
        : m_wake(std::make_shared<const std::function<void()>>(std::move(wake)))
    {
    }

    // Wakes the task; an empty waker does nothing.
    void wake() const
    {
        if (m_wake && *m_wake)
            (*m_wake)();
    }

    // Whether both wake the same task (copies of one waker).
    bool will_wake(const Waker& other) const { return m_wake == other.m_wake; }

    explicit operator bool() const { return m_wake != nullptr; }

private:
    std::shared_ptr<const std::function<void()>> m_wake;
};

// The waker of the task this thread's executor is polling right now; an empty waker outside a
// poll. Awaitables that park a task (reply slots, timers, blocking jobs) take it in await_suspend.
const Waker& current_waker();

// Makes `waker` the current waker for the duration of one poll, restoring the previous one after.
class PollScope {
public:
    explicit PollScope(const Waker& waker);
    ~PollScope();
    PollScope(const PollScope&) = delete;
    PollScope& operator=(const PollScope&) = delete;

private:
    const Waker* m_saved;
};

}
