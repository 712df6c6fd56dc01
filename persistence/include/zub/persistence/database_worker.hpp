#pragma once

// A thread that owns a model container of its own and runs the jobs other threads send it, in
// batches of one job taken with waiting and up to 31 more taken without, each batch followed by one
// commit. Watches re-run after every batch that changed data and hand their results to the page
// through a WatchSlot.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <zub/persistence/container.hpp>
#include <zub/persistence/error.hpp>
#include <zub/reactive/named_thread.hpp>
#include <zub/reactive/reply_slot.hpp>
#include <zub/reactive/waker.hpp>

namespace zub::persistence {

inline constexpr size_t WORKER_QUEUE_CAPACITY = 256;
inline constexpr size_t WORKER_BATCH = 32;

enum class WatchOutcome : uint8_t { Gone, Keep, Failed };

// One registered live read, owned by the worker.
struct WorkerWatch {
    std::function<WatchOutcome(ModelContainer& container, uint64_t revision, std::optional<Error>& failure)>
        run;
};

// What every job receives on the worker thread.
struct WorkerContext {
    ModelContainer& container;
    bool dirty { false }; // the job left changes for the batch's commit
    uint64_t revision { 0 }; // edits committed so far
    bool changed { false }; // data changed in this batch: the watches re-run
    size_t batch { 0 }; // batches served so far, this one included
    std::vector<WorkerWatch> watches {};

    // An edit job whose transaction committed.
    void note_committed_edit()
    {
        ++revision;
        changed = true;
    }
};

// A job answers success to go on, or the error that ends the worker.
using WorkerJob = std::function<DbResult<void>(WorkerContext& context)>;

namespace detail {
    struct WorkerState;
}

class DatabaseWorker {
public:
    struct Options {
        std::string thread_name { "zub-persistence" };
        size_t capacity { WORKER_QUEUE_CAPACITY };
        // Opens (and prepares) the worker's container on the worker thread.
        std::function<DbResult<std::shared_ptr<ModelContainer>>()> open;
        // Starts the thread (tests substitute one that fails).
        reactive::ThreadStarter starter { reactive::start_named_thread };
    };

    // Starts the thread and waits until its container is open: the open's error, or a handle.
    // A thread the system refuses is the Driver error with the system's text for it.
    // Dropping every handle ends the worker once the queue has run dry.
    static DbResult<DatabaseWorker> start(Options options);

    // What a submission meets when the queue is full: waiting for room, or the Busy refusal
    // "database worker queue is full" (for a caller that must not block, such as the UI thread).
    enum class WhenFull : uint8_t { Wait, Refuse };

    // Queues `job`. Answers the worker's error (or "database worker is closed") when it has stopped,
    // and refuses a job from the worker thread itself.
    DbResult<void> submit_job(WorkerJob job, WhenFull when_full = WhenFull::Wait);

    // Queues `work` (answering DbResult<T>) and hands back where its result will arrive; a worker
    // that stops first answers with its error, never with an empty success.
    template <class T, class F>
    ReplyReceiver<DbResult<T>> submit(F work, WhenFull when_full = WhenFull::Wait);

    // The error the worker ended with (none while it runs and after a clean end), and whether it ended.
    std::optional<Error> exit_error() const;
    bool is_closed() const;

private:
    explicit DatabaseWorker(std::shared_ptr<detail::WorkerState> state)
        : m_state(std::move(state))
    {
    }
    uint64_t add_pending(std::function<void(Error)> fail);
    static bool take_pending(const std::weak_ptr<detail::WorkerState>& state, uint64_t id);

    std::shared_ptr<detail::WorkerState> m_state;
};

// The latest value a watch published, shared by the worker thread and the page.
template <class T> class WatchSlot {
public:
    struct Published {
        DbResult<T> value;
        uint64_t revision;
    };

    // Takes the value waiting (leaving none); otherwise remembers `waker` for the next one.
    std::optional<Published> poll(const Waker& waker)
    {
        std::lock_guard lock(m_mutex);
        if (m_value)
            return std::exchange(m_value, std::nullopt);
        m_waker = waker;
        return std::nullopt;
    }
    bool is_closed() const
    {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }
    // Replaces any value not yet taken; the waker runs after the lock is released.
    void publish(DbResult<T> value, uint64_t revision)
    {
        Waker waker;
        {
            std::lock_guard lock(m_mutex);
            m_value.emplace(Published { std::move(value), revision });
            waker = std::exchange(m_waker, Waker());
        }
        waker.wake();
    }
    void close()
    {
        Waker waker;
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            waker = std::exchange(m_waker, Waker());
        }
        waker.wake();
    }
    // Whether the mutex is free (for checks that the waker ran outside it).
    bool is_unlocked() const
    {
        std::unique_lock lock(m_mutex, std::try_to_lock);
        return lock.owns_lock();
    }

private:
    mutable std::mutex m_mutex;
    std::optional<Published> m_value;
    Waker m_waker;
    bool m_closed { false };
};

// A watch of `read` (ModelContainer& → DbResult<T>, T comparable with ==): runs through
// worker_read, publishes only a result that differs from the last one published, and ends when
// the page drops its slot. Closed and Panicked failures are handed back to the worker too.
template <class T, class Read> WorkerWatch make_watch(std::weak_ptr<WatchSlot<T>> slot, Read read)
{
    // Made in place: a temporary State going away would close the slot the watch is about to serve.
    struct State {
        State(std::weak_ptr<WatchSlot<T>> watched, Read reader)
            : slot(std::move(watched))
            , read(std::move(reader))
        {
        }
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        ~State()
        {
            if (std::shared_ptr<WatchSlot<T>> live = slot.lock())
                live->close();
        }
        std::weak_ptr<WatchSlot<T>> slot;
        Read read;
        std::optional<T> last;
    };
    auto state = std::make_shared<State>(std::move(slot), std::move(read));
    return WorkerWatch { [state](
                             ModelContainer& container, uint64_t revision, std::optional<Error>& failure) {
        std::shared_ptr<WatchSlot<T>> live = state->slot.lock();
        if (!live)
            return WatchOutcome::Gone;
        DbResult<T> result = container.worker_read([&](ModelContainer& c) { return state->read(c); });
        if (result) {
            if (state->last && *state->last == *result)
                return WatchOutcome::Keep;
            state->last = *result;
            live->publish(std::move(result), revision);
            return WatchOutcome::Keep;
        }
        state->last.reset();
        Error error = result.error();
        live->publish(std::move(result), revision);
        if (error.kind == ErrorKind::Closed || error.kind == ErrorKind::Panicked) {
            failure = std::move(error);
            return WatchOutcome::Failed;
        }
        return WatchOutcome::Keep;
    } };
}

template <class T, class F> ReplyReceiver<DbResult<T>> DatabaseWorker::submit(F work, WhenFull when_full)
{
    ReplySlot<DbResult<T>> slot = ReplySlot<DbResult<T>>::create();
    auto sender = std::make_shared<std::optional<ReplySender<DbResult<T>>>>(std::move(slot.sender));
    auto sender_lock = std::make_shared<std::mutex>();
    auto answer = [sender, sender_lock](DbResult<T> value) {
        std::optional<ReplySender<DbResult<T>>> taken;
        {
            std::lock_guard lock(*sender_lock);
            taken = std::move(*sender);
            sender->reset();
        }
        if (taken && *taken)
            std::move(*taken).complete(std::move(value));
    };
    uint64_t id = add_pending([answer](Error error) { answer(zub::Err { std::move(error) }); });
    std::weak_ptr<detail::WorkerState> weak = m_state;
    DbResult<void> queued = submit_job(
        [weak, id, answer, work = std::move(work)](WorkerContext& context) mutable -> DbResult<void> {
            DbResult<T> result = work(context);
            if (take_pending(weak, id))
                answer(std::move(result));
            return {};
        },
        when_full);
    if (!queued && take_pending(weak, id))
        answer(zub::Err { queued.error() });
    return std::move(slot.receiver);
}

}
