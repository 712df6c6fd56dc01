#include <zub/reactive/blocking_pool.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace zub {

std::string_view message(BlockingError error)
{
    switch (error) {
    case BlockingError::Panicked:
        return "the blocking job panicked";
    case BlockingError::NeverRan:
        return "the blocking job never ran: no pool thread could start";
    }
    return "the blocking job failed";
}

std::ostream& operator<<(std::ostream& out, BlockingError error) { return out << message(error); }

}

namespace zub::reactive {

struct BlockingPool::State {
    State(unsigned max_threads, ThreadStarter starter)
        : max_threads(max_threads)
        , starter(std::move(starter))
    {
    }

    std::mutex mutex;
    std::deque<OnceJob> queue;
    unsigned threads { 0 };
    unsigned idle { 0 };
    const unsigned max_threads;
    std::condition_variable work_available;
    const ThreadStarter starter;
};

BlockingPool& BlockingPool::process_pool()
{
    // Never destroyed: detached workers may still be waiting on it while static objects go away.
    static BlockingPool* pool = new BlockingPool(max_threads_for(available_parallelism()));
    return *pool;
}

unsigned BlockingPool::max_threads_for(std::optional<unsigned> parallelism)
{
    if (!parallelism || *parallelism == 0)
        return 4;
    return std::clamp(*parallelism, 4u, 32u);
}

BlockingPool::BlockingPool(unsigned max_threads, ThreadStarter starter)
    : m_state(std::make_shared<State>(std::max(max_threads, 1u), std::move(starter)))
{
}

BlockingPool::~BlockingPool() = default;

void BlockingPool::submit(OnceJob job)
{
    // A job that cannot run is destroyed after the lock is released: its reply slot wakes the
    // awaiting task, and wakers never run under the lock.
    OnceJob unrun;
    State& state = *m_state;
    std::lock_guard lock(state.mutex);
    state.queue.push_back(std::move(job));
    if (state.queue.size() > state.idle && state.threads < state.max_threads) {
        bool started = false;
        if (state.starter)
            started = state.starter("zub-blocking", [shared = m_state] { work(*shared); }).has_value();
        if (started) {
            state.threads += 1;
            state.work_available.notify_one();
        } else if (state.threads > 0) {
            state.work_available.notify_one();
        } else {
            unrun = std::move(state.queue.back());
            state.queue.pop_back();
        }
    } else {
        state.work_available.notify_one();
    }
}

unsigned BlockingPool::max_threads() const { return m_state->max_threads; }

unsigned BlockingPool::threads() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->threads;
}

unsigned BlockingPool::idle() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->idle;
}

void BlockingPool::work(State& state)
{
    std::unique_lock lock(state.mutex);
    for (;;) {
        while (state.queue.empty()) {
            state.idle += 1;
            std::cv_status status = state.work_available.wait_for(lock, BlockingPool::idle_timeout);
            state.idle -= 1;
            if (state.queue.empty() && status == std::cv_status::timeout) {
                state.threads -= 1;
                return;
            }
        }
        OnceJob job = std::move(state.queue.front());
        state.queue.pop_front();
        lock.unlock();
        try {
            std::move(job)();
        } catch (...) {
            // The job catches its function's panics; anything else (a waker that throws) must
            // not take the worker down with it.
        }
        lock.lock();
    }
}

}
