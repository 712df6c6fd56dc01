#include <zub/reactive/timer_service.hpp>

#include <condition_variable>
#include <mutex>
#include <queue>
#include <unordered_map>
#include <vector>

#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::reactive {

namespace {

    struct Entry {
        TimerThread::Clock::time_point deadline;
        uint64_t id;
        auto operator<=>(const Entry&) const = default;
    };

}

struct TimerThread::State {
    State(ThreadStarter starter, Now now)
        : starter(std::move(starter))
        , now(std::move(now))
    {
    }

    std::mutex mutex;
    // Earliest deadline first, equal deadlines by smaller id. A cancelled timer leaves its entry
    // here; it is discarded when it comes due.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
    // A timer is pending while its id is in this map.
    std::unordered_map<uint64_t, OnceJob> callbacks;
    uint64_t next_id { 0 };
    bool started { false };
    bool stopping { false };
    std::condition_variable wake_up;
    const ThreadStarter starter;
    const Now now;
};

TimerThread& TimerThread::process_timers()
{
    // Never destroyed: the detached timer thread may still be waiting on it at exit.
    static TimerThread* timers = new TimerThread();
    return *timers;
}

TimerThread::TimerThread(ThreadStarter starter, Now now)
    : m_state(std::make_shared<State>(std::move(starter), now ? std::move(now) : Now(Clock::now)))
{
}

TimerThread::~TimerThread()
{
    std::lock_guard lock(m_state->mutex);
    m_state->stopping = true;
    m_state->wake_up.notify_all();
}

void TimerThread::panic_deadline_overflow()
{
    panic("zub-reactive: a timer deadline lies beyond the monotonic clock's range");
}

uint64_t TimerThread::add(Clock::duration after, OnceJob callback)
{
    State& state = *m_state;
    std::lock_guard lock(state.mutex);
    Clock::time_point now = state.now();
    if (after > Clock::time_point::max() - now)
        panic_deadline_overflow();
    uint64_t id = ++state.next_id;
    state.heap.push(Entry { now + after, id });
    state.callbacks.emplace(id, std::move(callback));
    if (!state.started) {
        if (state.starter)
            state.started = state.starter("zub-timers", [shared = m_state] { run(*shared); }).has_value();
        if (!state.started)
            log::warn("zub_reactive",
                "zub-reactive: the timer thread could not start; timers wait for the next registration");
    }
    // Every registration wakes the thread, so a timer earlier than the one it sleeps for is seen.
    state.wake_up.notify_one();
    return id;
}

void TimerThread::cancel(uint64_t id)
{
    // Destroyed after the lock is released: a callback's destructor may register or cancel timers.
    OnceJob cancelled;
    std::lock_guard lock(m_state->mutex);
    auto found = m_state->callbacks.find(id);
    if (found != m_state->callbacks.end()) {
        cancelled = std::move(found->second);
        m_state->callbacks.erase(found);
    }
}

void TimerThread::run(State& state)
{
    std::unique_lock lock(state.mutex);
    while (!state.stopping) {
        if (state.heap.empty()) {
            state.wake_up.wait(lock);
            continue;
        }
        Entry earliest = state.heap.top();
        Clock::time_point now = state.now();
        if (earliest.deadline > now) {
            // A registration or a spurious wake-up only causes a new look.
            state.wake_up.wait_for(lock, earliest.deadline - now);
            continue;
        }
        state.heap.pop();
        auto found = state.callbacks.find(earliest.id);
        if (found == state.callbacks.end())
            continue; // cancelled
        OnceJob callback = std::move(found->second);
        state.callbacks.erase(found);
        lock.unlock();
        try {
            std::move(callback)();
        } catch (...) {
            log::warn("zub_reactive", "zub-reactive: a timer callback panicked: {}",
                panic_message(std::current_exception()));
        }
        lock.lock();
    }
}

}
