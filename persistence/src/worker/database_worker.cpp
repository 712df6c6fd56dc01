#include <zub/persistence/database_worker.hpp>

#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::persistence {

namespace detail {

    // The job queue: senders are the worker's handles, the one receiver its thread.
    struct JobQueue {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<WorkerJob> jobs;
        size_t capacity { WORKER_QUEUE_CAPACITY };
        bool senders_gone { false };
        bool receiver_gone { false };
    };

    // Shared by every handle; the thread holds it only weakly, so the last handle dropped ends it.
    struct WorkerState {
        std::shared_ptr<JobQueue> queue;
        mutable std::mutex mutex;
        std::unordered_map<uint64_t, std::function<void(Error)>> pending;
        std::vector<uint64_t> pending_order;
        uint64_t next_id { 1 };
        std::optional<Error> exit;
        std::thread::id worker_thread;
        bool closed { false };

        ~WorkerState()
        {
            std::lock_guard lock(queue->mutex);
            queue->senders_gone = true;
            queue->changed.notify_all();
        }
    };

}

namespace {

    using detail::JobQueue;
    using detail::WorkerState;

    Error closed_error() { return Error { ErrorKind::Closed, "database worker is closed" }; }

    // The next job: waiting for one, or taking one only when there is one. None when the queue is
    // empty and (when waiting) no sender is left.
    std::optional<WorkerJob> receive(JobQueue& queue, bool wait)
    {
        std::unique_lock lock(queue.mutex);
        if (wait)
            queue.changed.wait(lock, [&] { return !queue.jobs.empty() || queue.senders_gone; });
        if (queue.jobs.empty())
            return std::nullopt;
        WorkerJob job = std::move(queue.jobs.front());
        queue.jobs.pop_front();
        queue.changed.notify_all();
        return job;
    }

    DbResult<void> commit_pending(WorkerContext& context)
    {
        if (!context.dirty)
            return {};
        context.dirty = false;
        DbResult<std::vector<PlannedStatement>> written = context.container.commit();
        if (!written)
            return zub::Err { written.error() };
        if (!written->empty())
            context.note_committed_edit();
        return {};
    }

    // Runs every watch once; Gone ones go, the first Failed one ends the pass with its error.
    DbResult<void> run_watches(WorkerContext& context)
    {
        for (size_t i = 0; i < context.watches.size();) {
            std::optional<Error> failure;
            WatchOutcome outcome = context.watches[i].run(context.container, context.revision, failure);
            if (outcome == WatchOutcome::Gone) {
                context.watches.erase(context.watches.begin() + std::ptrdiff_t(i));
                continue;
            }
            if (outcome == WatchOutcome::Failed)
                return zub::Err { failure.value_or(closed_error()) };
            ++i;
        }
        return {};
    }

    DbResult<void> serve(JobQueue& queue, WorkerContext& context)
    {
        for (;;) {
            std::optional<WorkerJob> job = receive(queue, true);
            if (!job) {
                context.dirty = true;
                return commit_pending(context);
            }
            ++context.batch;
            size_t taken = 0;
            do {
                WorkerJob running = std::move(*job);
                job.reset();
                if (DbResult<void> done = running(context); !done)
                    return done;
                if (++taken == WORKER_BATCH)
                    break;
                job = receive(queue, false);
            } while (job);
            if (DbResult<void> committed = commit_pending(context); !committed)
                return committed;
            if (context.changed) {
                context.changed = false;
                if (DbResult<void> watched = run_watches(context); !watched)
                    return watched;
            }
        }
    }

    void finish(const std::weak_ptr<WorkerState>& weak, const std::shared_ptr<JobQueue>& queue,
        const std::optional<Error>& outcome)
    {
        {
            std::lock_guard lock(queue->mutex);
            queue->receiver_gone = true;
            queue->jobs.clear(); // jobs behind a failure never run
            queue->changed.notify_all();
        }
        std::shared_ptr<WorkerState> state = weak.lock();
        if (!state)
            return;
        std::vector<std::function<void(Error)>> waiting;
        {
            std::lock_guard lock(state->mutex);
            state->closed = true;
            state->exit = outcome;
            for (uint64_t id : state->pending_order)
                if (auto found = state->pending.find(id); found != state->pending.end())
                    waiting.push_back(std::move(found->second));
            state->pending.clear();
            state->pending_order.clear();
        }
        // A clean end still answers with an error: a waiter never takes silence for success.
        for (std::function<void(Error)>& fail : waiting)
            fail(outcome.value_or(closed_error()));
    }

}

DbResult<DatabaseWorker> DatabaseWorker::start(Options options)
{
    auto queue = std::make_shared<JobQueue>();
    queue->capacity = std::max<size_t>(options.capacity, 1);
    auto state = std::make_shared<WorkerState>();
    state->queue = queue;
    std::mutex opened_mutex;
    std::condition_variable opened_changed;
    std::optional<DbResult<void>> open_result;
    auto report_open = [&](DbResult<void> result) {
        std::lock_guard lock(opened_mutex);
        open_result = std::move(result);
        opened_changed.notify_all();
    };
    std::weak_ptr<WorkerState> weak = state;
    if (!options.starter)
        options.starter = reactive::start_named_thread;
    reactive::ThreadStart started = options.starter(
        options.thread_name.c_str(), [weak, queue, open = std::move(options.open), report_open]() mutable {
            if (std::shared_ptr<WorkerState> live = weak.lock()) {
                std::lock_guard lock(live->mutex);
                live->worker_thread = std::this_thread::get_id();
            }
            std::optional<Error> outcome;
            bool reported = false;
            reactive::ScopeKey scope = reactive::Scope::new_root();
            try {
                reactive::with_scope(scope, [&] {
                    DbResult<std::shared_ptr<ModelContainer>> container = open();
                    reported = true;
                    if (!container) {
                        outcome = container.error();
                        report_open(zub::Err { container.error() });
                        return;
                    }
                    report_open({});
                    WorkerContext context { **container };
                    DbResult<void> served = serve(*queue, context);
                    if (!served)
                        outcome = served.error();
                    context.watches.clear();
                    (*container)->shutdown();
                });
            } catch (...) {
                outcome = Error { ErrorKind::Panicked, "database worker panicked" };
                if (!reported)
                    report_open(zub::Err { *outcome });
            }
            try {
                reactive::Scope::dispose(scope);
            } catch (...) {
            }
            finish(weak, queue, outcome);
        });
    if (!started)
        return fail(ErrorKind::Driver, started.error().message);
    std::unique_lock lock(opened_mutex);
    opened_changed.wait(lock, [&] { return open_result.has_value(); });
    if (!*open_result)
        return zub::Err { open_result->error() };
    return DatabaseWorker(std::move(state));
}

DbResult<void> DatabaseWorker::submit_job(WorkerJob job, WhenFull when_full)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->worker_thread == std::this_thread::get_id())
            return fail(ErrorKind::Closed, "a database worker cannot submit work to its own queue");
        if (m_state->closed)
            return zub::Err { m_state->exit.value_or(closed_error()) };
    }
    JobQueue& queue = *m_state->queue;
    std::unique_lock lock(queue.mutex);
    if (when_full == WhenFull::Refuse && queue.jobs.size() >= queue.capacity && !queue.receiver_gone)
        return fail(ErrorKind::Busy, "database worker queue is full");
    queue.changed.wait(lock, [&] { return queue.jobs.size() < queue.capacity || queue.receiver_gone; });
    if (queue.receiver_gone) {
        lock.unlock();
        std::lock_guard state_lock(m_state->mutex);
        return zub::Err { m_state->exit.value_or(closed_error()) };
    }
    queue.jobs.push_back(std::move(job));
    queue.changed.notify_all();
    return {};
}

std::optional<Error> DatabaseWorker::exit_error() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->exit;
}

bool DatabaseWorker::is_closed() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->closed;
}

uint64_t DatabaseWorker::add_pending(std::function<void(Error)> fail)
{
    std::lock_guard lock(m_state->mutex);
    uint64_t id = m_state->next_id++;
    m_state->pending.emplace(id, std::move(fail));
    m_state->pending_order.push_back(id);
    return id;
}

bool DatabaseWorker::take_pending(const std::weak_ptr<detail::WorkerState>& weak, uint64_t id)
{
    std::shared_ptr<WorkerState> state = weak.lock();
    if (!state)
        return true; // nobody can answer it any more but the job itself
    std::lock_guard lock(state->mutex);
    if (state->pending.erase(id) == 0)
        return false;
    std::erase(state->pending_order, id);
    return true;
}

}
