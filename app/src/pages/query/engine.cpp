#include "pages/query/engine.hpp"

#include "persistence/collections.hpp"
#include <zub/model/undo.hpp>
#include <zub/reactive/log.hpp>

namespace vitrello::pages::query {

using zub::persistence::Error;
using zub::persistence::ErrorKind;
using zub::persistence::Predicate;
using zub::persistence::Query;
using zub::persistence::SortTerm;
using zub::persistence::WorkerContext;

namespace {

    constexpr std::string_view LOG_TARGET = "zubapp::pages::query::engine";

    // The worker thread's undo history: made, used and dropped on that thread only.
    thread_local std::shared_ptr<zub::model::UndoStack> t_history;

    DbResult<std::shared_ptr<ModelContainer>> open_database()
    {
        auto opened = ModelContainer::open(zub::persistence::DatabaseConfig::in_memory(),
            zub::persistence::ContainerSchema().model<Track>());
        if (!opened)
            return opened;
        std::shared_ptr<ModelContainer> container = *opened;
        seed_tracks(container->store<Track>(), "seed");
        if (auto committed = container->commit(); !committed) {
            container->shutdown();
            return zub::Err { committed.error() };
        }
        container->set_record_capacity(RESIDENT_TRACKS);
        t_history = container->enable_undo(100);
        return container;
    }

    // The "edit" group around one admitted transaction: ended on every way out. A transaction
    // that failed was rolled back, so its group leaves no entry behind: the history is put back as
    // it was before the group opened.
    class EditGroup {
    public:
        EditGroup()
        {
            if (!t_history)
                return;
            m_before = t_history->snapshot();
            m_history = t_history->begin("edit");
        }
        EditGroup(const EditGroup&) = delete;
        EditGroup& operator=(const EditGroup&) = delete;
        ~EditGroup() { close(false); }

        void close(bool committed)
        {
            std::shared_ptr<zub::model::UndoStack> history = std::exchange(m_history, nullptr);
            if (!history)
                return;
            history->end();
            if (!committed)
                history->restore(std::move(m_before));
        }

    private:
        std::shared_ptr<zub::model::UndoStack> m_history;
        zub::model::UndoSnapshot m_before;
    };

    Error cancelled_error()
    {
        return Error { ErrorKind::Cancelled, "database read cancelled before execution" };
    }

}

std::shared_ptr<zub::model::UndoStack> edit_history() { return t_history; }

zub::model::SqlValue query_bool(const bool& flag) { return zub::model::SqlValue::integer(flag ? 1 : 0); }

Query to_query(const TrackQuery& query)
{
    Query built;
    if (!query.search.empty())
        built = std::move(built).filter(Predicate::matches(query.search, { "title" }));
    if (query.box)
        built = std::move(built).filter(Predicate::within_box(
            "lat", "lon", query.box->min_lat, query.box->max_lat, query.box->min_lon, query.box->max_lon));
    if (query.starred_only)
        built = std::move(built).filter(Predicate::eq("starred", query_bool(true)));
    if (!query.search.empty())
        built = std::move(built).order_by(SortTerm::by_rank());
    else
        built = std::move(built).order_by(SortTerm::desc("plays"));
    return std::move(built).order_by(SortTerm::asc("id")).limited(query.limit);
}

DbResult<TrackQueryResult> read_tracks(ModelContainer& container, const TrackQuery& query)
{
    using zub::persistence::QueryError;
    zub::persistence::ModelCatalog catalog = container.catalog();
    Query built = to_query(query);
    auto unsupported = [](const QueryError& error) {
        return zub::persistence::fail(ErrorKind::Unsupported, error.display());
    };
    auto keys_statement = zub::persistence::keys_sql(catalog, "tracks", built);
    if (!keys_statement)
        return unsupported(keys_statement.error());
    Query all = built;
    all.limit.reset();
    auto count_statement = zub::persistence::count_sql(catalog, "tracks", all);
    if (!count_statement)
        return unsupported(count_statement.error());

    auto key_rows = container.query_rows(keys_statement->sql, keys_statement->params);
    if (!key_rows)
        return zub::Err { key_rows.error() };
    std::vector<zub::model::Key> keys;
    for (const zub::persistence::Values& row : *key_rows)
        if (!row.empty())
            if (std::optional<zub::model::Key> key = zub::persistence::key_from_value(row[0]))
                keys.push_back(*key);
    auto count_rows = container.query_rows(count_statement->sql, count_statement->params);
    if (!count_rows)
        return zub::Err { count_rows.error() };

    if (auto loaded = container.load_records(typeid(Track), keys); !loaded)
        return zub::Err { loaded.error() };
    zub::model::Store<Track> tracks = container.store<Track>();
    TrackQueryResult result;
    for (zub::model::Key key : keys)
        if (std::optional<Track> track = tracks.get(key))
            result.tracks.push_back(std::move(*track));
    if (!count_rows->empty() && !count_rows->front().empty())
        if (const int64_t* count = count_rows->front()[0].as_int())
            result.matching = uint64_t(*count);
    result.resident = tracks.len();
    return result;
}

DbResult<Engine> Engine::open(size_t capacity)
{
    if (capacity == 0) {
        Error refused { ErrorKind::Busy, "worker capacity must be positive" };
        zub::log::error(LOG_TARGET, "{}", refused.display());
        return zub::Err { refused };
    }
    DatabaseWorker::Options options;
    options.capacity = capacity;
    options.open = &open_database;
    auto started = DatabaseWorker::start(std::move(options));
    if (!started) {
        zub::log::error(LOG_TARGET, "{}", started.error().display());
        return zub::Err { started.error() };
    }
    return Engine(std::move(*started));
}

Request<void> Engine::watch(TrackQuery query, const std::shared_ptr<WatchSlot<TrackQueryResult>>& slot)
{
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<WatchSlot<TrackQueryResult>> weak = slot;
    auto reply = m_worker.submit<void>(
        [cancelled, weak, query = std::move(query)](WorkerContext& context) -> DbResult<void> {
            if (cancelled->load())
                return zub::Err { cancelled_error() };
            context.watches.push_back(zub::persistence::make_watch<TrackQueryResult>(
                weak, [query](ModelContainer& container) { return read_tracks(container, query); }));
            context.changed = true; // the new watch reads after this batch
            return {};
        },
        DatabaseWorker::WhenFull::Refuse);
    return Request<void> { std::move(reply), std::move(cancelled) };
}

zub::ReplyReceiver<DbResult<void>> Engine::edit(
    std::function<DbResult<void>(ModelContainer& container)> change)
{
    return m_worker.submit<void>(
        [change = std::move(change)](WorkerContext& context) -> DbResult<void> {
            EditGroup group;
            DbResult<void> result;
            try {
                result = context.container.admit_transaction(0, [&](ModelContainer& c) { return change(c); });
            } catch (...) {
                // The transaction was rolled back and the stores re-read before the panic left it.
                group.close(false);
                return zub::persistence::fail(ErrorKind::Panicked, "database operation panicked");
            }
            const bool committed = result || result.error().kind == ErrorKind::CommittedRefreshFailed;
            group.close(committed);
            if (committed)
                context.note_committed_edit();
            return result;
        },
        DatabaseWorker::WhenFull::Refuse);
}

zub::ReplyReceiver<DbResult<void>> Engine::toggle_starred(uint32_t id)
{
    return edit([id](ModelContainer& container) { return starred_toggle_edit(container, id); });
}

}
