#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include <zub/reactive/named_thread.hpp>
#include <zub/reactive/once_job.hpp>

namespace zub::reactive {

// One-shot timers for any thread. One "zub-timers" thread, started by the first registration,
// sleeps until the earliest deadline and runs the callbacks that came due, one at a time, in
// deadline order (equal deadlines in registration order). Callbacks are short: they act on shared
// state and return. They may register and cancel timers themselves.
class TimerThread {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // The process-wide service, created at first use and never destroyed (its thread is detached).
    static TimerThread& process_timers();

    // A separate service (tests use it with a failing thread starter or a frozen clock). Its thread
    // ends when the service is destroyed; timers still pending then are destroyed unrun.
    explicit TimerThread(ThreadStarter starter = start_named_thread, Now now = Clock::now);
    ~TimerThread();
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

    // Runs `callback` on the timer thread once `after` has passed and returns the timer's id (the
    // first id is 1; ids are never reused). A negative duration counts as zero; a deadline beyond
    // the monotonic clock's range is a programming error.
    template <class Rep, class Period, class F>
    uint64_t register_timer(std::chrono::duration<Rep, Period> after, F&& callback)
    {
        return add(to_clock_duration(after), OnceJob(std::forward<F>(callback)));
    }

    // Destroys the timer's callback unrun if the timer is still pending; otherwise does nothing.
    // The callback is destroyed before cancel returns, outside the service's lock.
    void cancel(uint64_t id);

private:
    struct State;

    template <class Rep, class Period>
    static Clock::duration to_clock_duration(std::chrono::duration<Rep, Period> after)
    {
        using Long = std::chrono::duration<long double>;
        if (after <= std::chrono::duration<Rep, Period>::zero())
            return Clock::duration::zero();
        if (Long(after) >= Long(Clock::duration::max()))
            panic_deadline_overflow();
        return std::chrono::ceil<Clock::duration>(after);
    }
    [[noreturn]] static void panic_deadline_overflow();

    uint64_t add(Clock::duration after, OnceJob callback);
    static void run(State& state);

    std::shared_ptr<State> m_state;
};

}
