#pragma once

// The query page's engine: a database worker thread ("zub-persistence") that owns an in-memory
// container seeded with the page's 10,000 tracks, runs the page's reads and edits there and keeps
// the page's query current through a watch. Results reach the page only through the WatchSlot it
// holds and the reply slots of its requests; nothing here blocks the thread that submits.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/track.hpp"
#include <zub/model/sql_value.hpp>
#include <zub/model/undo.hpp>
#include <zub/persistence/container.hpp>
#include <zub/persistence/database_worker.hpp>

namespace vitrello::pages::query {

using zub::persistence::DatabaseWorker;
using zub::persistence::DbResult;
using zub::persistence::ModelContainer;
using zub::persistence::WatchSlot;

// The records the engine keeps in memory (the rest stay in its database until read).
inline constexpr uint64_t RESIDENT_TRACKS = 2048;

struct GeoBox {
    double min_lat { 0.0 }, max_lat { 0.0 }, min_lon { 0.0 }, max_lon { 0.0 };
    friend bool operator==(const GeoBox&, const GeoBox&) = default;
};

// What the page asks for: tracks whose title matches the search text (taken literally; empty: every
// track), inside the box, starred ones only when asked; best matches (or most played) first.
struct TrackQuery {
    std::string search;
    std::optional<GeoBox> box;
    bool starred_only { false };
    uint64_t limit { 100 };
    friend bool operator==(const TrackQuery&, const TrackQuery&) = default;
};

// A flag as a query value: the boolean kind SQLite stores, an integer 1 or 0.
zub::model::SqlValue query_bool(const bool& flag);

// The query of a page's request; the starred filter compares the "starred" column with
// query_bool(true).
zub::persistence::Query to_query(const TrackQuery& query);

// The edits' undo history of the calling thread: the worker's, read by a job; none elsewhere.
std::shared_ptr<zub::model::UndoStack> edit_history();

// One read of the page: the matching tracks in query order (at most the limit), how many tracks
// match in all, and how many the engine holds in memory. A NaN coordinate never compares equal.
struct TrackQueryResult {
    std::vector<Track> tracks;
    uint64_t matching { 0 };
    uint64_t resident { 0 };
    friend bool operator==(const TrackQueryResult&, const TrackQueryResult&) = default;
};

// Runs the read on the container (the page's watch runs it inside a worker read).
DbResult<TrackQueryResult> read_tracks(ModelContainer& container, const TrackQuery& query);

// A request whose job can still be called off before it runs.
template <class T> struct Request {
    zub::ReplyReceiver<DbResult<T>> reply;
    std::shared_ptr<std::atomic<bool>> cancelled;
    void cancel() const { cancelled->store(true); }
};

class Engine {
public:
    // Starts the worker with a queue of `capacity` jobs and waits until its database is open and
    // seeded. A capacity of 0 is refused ("worker capacity must be positive"). Failures are logged.
    static DbResult<Engine> open(size_t capacity = zub::persistence::WORKER_QUEUE_CAPACITY);

    // Keeps `query` current in `slot`: the watch reads once after it is registered, then after every
    // batch of jobs that changed data, and publishes only a result that differs from the last. It
    // ends when the page drops the slot. The reply says when the watch is registered; a request
    // cancelled before its job runs answers Cancelled and registers nothing.
    Request<void> watch(TrackQuery query, const std::shared_ptr<WatchSlot<TrackQueryResult>>& slot);

    // Toggles the starred flag of one track as one admitted transaction, undone as one "edit".
    zub::ReplyReceiver<DbResult<void>> toggle_starred(uint32_t id);
    // Runs `change(container)` the same way; a panic in it is answered as "database operation
    // panicked" after the transaction was rolled back, and the worker goes on.
    zub::ReplyReceiver<DbResult<void>> edit(std::function<DbResult<void>(ModelContainer& container)> change);

    // Any other job of the page; refused when the queue is full rather than waiting.
    template <class T, class F> zub::ReplyReceiver<DbResult<T>> submit(F work)
    {
        return m_worker.submit<T>(std::move(work), DatabaseWorker::WhenFull::Refuse);
    }

    bool is_closed() const { return m_worker.is_closed(); }
    std::optional<zub::persistence::Error> exit_error() const { return m_worker.exit_error(); }

private:
    explicit Engine(DatabaseWorker worker)
        : m_worker(std::move(worker))
    {
    }

    DatabaseWorker m_worker;
};

}
