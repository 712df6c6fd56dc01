#pragma once

#include <atomic>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <zub/reactive/named_thread.hpp>
#include <zub/reactive/once_job.hpp>
#include <zub/reactive/reply_slot.hpp>
#include <zub/reactive/result.hpp>

namespace zub {

// Why a blocking job produced no value.
enum class BlockingError {
    Panicked,
    NeverRan,
};

std::string_view message(BlockingError error);
std::ostream& operator<<(std::ostream& out, BlockingError error);

// The result of a blocking function returning void.
using Unit = std::monostate;

// The future of a job handed to the blocking pool: poll it, or co_await it inside a task. Dropping
// it before its job started cancels the job (the function never runs); detach() gives it up and
// lets the job run, discarding the result.
template <class T> class BlockingTask {
public:
    using Output = Result<T, BlockingError>;

    BlockingTask(ReplyReceiver<Output> receiver, std::shared_ptr<std::atomic<bool>> cancel)
        : m_receiver(std::move(receiver))
        , m_cancel(std::move(cancel))
    {
    }
    BlockingTask(BlockingTask&&) noexcept = default;
    BlockingTask& operator=(BlockingTask&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_receiver = std::move(other.m_receiver);
            m_cancel = std::move(other.m_cancel);
        }
        return *this;
    }
    BlockingTask(const BlockingTask&) = delete;
    BlockingTask& operator=(const BlockingTask&) = delete;
    ~BlockingTask() { cancel(); }

    void detach() &&
    {
        m_cancel.reset();
        m_receiver.reset();
    }

    // Ready with the function's value or a BlockingError; otherwise remembers `waker`.
    std::optional<Output> poll(const Waker& waker) { return translate(receiver().poll(waker)); }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle) { return receiver().await_suspend(handle); }
    Output await_resume() { return *translate(receiver().await_resume()); }

private:
    using SlotOutput = typename ReplyReceiver<Output>::Output;

    static std::optional<Output> translate(std::optional<SlotOutput> polled)
    {
        if (!polled)
            return std::nullopt;
        if (polled->is_err())
            return Output(Err { BlockingError::NeverRan }); // the job was destroyed unrun
        return std::move(*polled).value();
    }

    ReplyReceiver<Output>& receiver()
    {
        if (!m_receiver)
            panic("zub-reactive: a detached or moved-from blocking task was polled");
        return *m_receiver;
    }

    void cancel() noexcept
    {
        if (m_cancel)
            m_cancel->store(true, std::memory_order_relaxed);
        m_cancel.reset();
    }

    std::optional<ReplyReceiver<Output>> m_receiver;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

namespace reactive {

    // A pool of "zub-blocking" worker threads for work that must not run on the UI thread. Workers
    // start on demand while queued jobs outnumber idle workers, up to max_threads(), and end after
    // two seconds without work. Jobs never run under the pool's lock.
    class BlockingPool {
    public:
        static constexpr std::chrono::seconds idle_timeout { 2 };

        // The process-wide pool, created at first use and never destroyed (its workers are detached).
        static BlockingPool& process_pool();

        // The worker limit for a machine of `parallelism` CPUs: at least 4, at most 32, and 4 when
        // the platform cannot tell.
        static unsigned max_threads_for(std::optional<unsigned> parallelism);

        // A separate pool (tests use it with a small limit or a failing thread starter). Workers
        // share its state, so destroying the pool while they run is safe: they finish the queue
        // and end after their idle timeout.
        explicit BlockingPool(unsigned max_threads, ThreadStarter starter = start_named_thread);
        ~BlockingPool();
        BlockingPool(const BlockingPool&) = delete;
        BlockingPool& operator=(const BlockingPool&) = delete;

        // Queues one job; callable from any thread, never waits for the job.
        void submit(OnceJob job);

        // Runs `function` on a worker and returns the task that yields its result.
        template <class F> auto run(F&& function);

        unsigned max_threads() const;
        // Live workers and workers waiting for work, as the pool counts them right now.
        unsigned threads() const;
        unsigned idle() const;

    private:
        struct State;
        static void work(State& state);
        std::shared_ptr<State> m_state;
    };

    template <class F> auto BlockingPool::run(F&& function)
    {
        using Function = std::decay_t<F>;
        using Returned = std::invoke_result_t<Function&&>;
        using T = std::conditional_t<std::is_void_v<Returned>, Unit, Returned>;
        using Output = Result<T, BlockingError>;

        auto slot = ReplySlot<Output>::create();
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        submit(OnceJob([function = Function(std::forward<F>(function)), sender = std::move(slot.sender),
                           cancel]() mutable {
            // Cancelled before it started: the function and the sender go with the job.
            if (cancel->load(std::memory_order_relaxed))
                return;
            std::optional<Output> out;
            try {
                if constexpr (std::is_void_v<Returned>) {
                    std::move(function)();
                    out.emplace(Unit {});
                } else {
                    out.emplace(std::move(function)());
                }
            } catch (...) {
                out.emplace(Err { BlockingError::Panicked });
            }
            std::move(sender).complete(std::move(*out));
        }));
        return BlockingTask<T>(std::move(slot.receiver), std::move(cancel));
    }

}

// Runs a blocking function on the process-wide pool; co_await the task for its result.
template <class F> auto run_blocking(F&& function)
{
    return reactive::BlockingPool::process_pool().run(std::forward<F>(function));
}

}
