#pragma once

// A model container: one connection, the registered models with their stores, and what it has
// not yet written. Single-thread: everything runs on the thread that opened it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/model/runtime.hpp>
#include <zub/model/store.hpp>
#include <zub/model/undo.hpp>
#include <zub/persistence/admission.hpp>
#include <zub/persistence/catalog.hpp>
#include <zub/persistence/declaration.hpp>
#include <zub/persistence/driver.hpp>
#include <zub/persistence/live_query.hpp>
#include <zub/persistence/pending.hpp>
#include <zub/persistence/relations.hpp>
#include <zub/persistence/schema.hpp>
#include <zub/persistence/sql_text.hpp>
#include <zub/persistence/value_pool.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::persistence {

// What persistence knows of a record type, given by a specialisation per type:
//
//   static const ModelDeclaration& declaration();
//   static R decode_row(const Row& row);          a row in column order; NULL gives the field's default
//   (or static DbResult<R> decode_row(const Row&), when a value of the wrong kind is an error that
//   ends the read: the store then takes none of the rows)
//
// The row encoder is the record traits' column_values.
template <class R> struct PersistedModel;

class ModelContainer;

// One value of a pooled column, as a committed record holds it.
struct PooledValue {
    std::string_view field; // static text
    model::Key key;
    SharedBytes bytes;
};

// The container's reach into one typed store.
struct ModelHooks {
    std::function<size_t()> resident_count;
    std::function<std::vector<model::Key>()> resident_keys;
    std::function<bool(model::Key key)> contains;
    std::function<std::optional<Values>(model::Key key)> row;
    // Puts fetched rows (in column order) into the store under the "database" label; answers the
    // keys it loaded.
    std::function<DbResult<std::vector<model::Key>>(const std::vector<Values>& rows)> merge_rows;
    // Brings the store in line with the committed rows of the records it holds, under the
    // "database" label: rows replace records, records without a row go. Answers whether anything
    // changed; a row that does not decode changes nothing.
    std::function<DbResult<bool>(const std::vector<Values>& rows)> apply_rows;
    // Drops up to `count` of the candidates, never a record a reactive computation reads.
    std::function<size_t(const std::vector<model::Key>& candidates, size_t count)> evict;
    // The values of the pooled columns of these records (Text and Blob values; NULL is skipped).
    std::function<std::vector<PooledValue>(const std::vector<model::Key>& keys)> pooled_values;
    std::function<void()> clear;
    std::function<void(model::UndoStack& history)> register_undo;
};

struct ModelEntry {
    std::type_index type;
    const ModelDeclaration* declaration;
    std::vector<DeclaredColumn> columns;
    TableDescriptor descriptor;
    std::shared_ptr<const KeyConditionWriter> key_writer;
    model::Key collection;
    std::shared_ptr<void> store; // a model::Store<R>
    ModelHooks hooks;
};

// The models a container registers, in order.
class ContainerSchema {
public:
    using Hook = std::function<DbResult<void>(ModelContainer& container)>;

    template <class R> ContainerSchema model() &&;
    ContainerSchema relation(RelationDeclaration relation) &&
    {
        m_relations.push_back(std::move(relation));
        return std::move(*this);
    }

private:
    friend class ModelContainer;
    std::vector<Hook> m_registrations;
    std::vector<Hook> m_after_registration;
    std::vector<RelationDeclaration> m_relations;
};

class ModelContainer : public std::enable_shared_from_this<ModelContainer> {
public:
    static DbResult<std::shared_ptr<ModelContainer>> open(
        DatabaseConfig config, ContainerSchema schema, std::vector<MigrationStage> stages = {});
    ~ModelContainer();
    ModelContainer(const ModelContainer&) = delete;
    ModelContainer& operator=(const ModelContainer&) = delete;

    // Brings the model's table in line with its declaration (or refuses) and makes its store.
    template <class R> DbResult<void> register_model();

    // The model's store; a model outside the schema is a programming error.
    template <class R> model::Store<R> store() const;

    // The record with that id, loaded from the table when the store lacks it; nothing when neither
    // holds it.
    template <class R>
    DbResult<std::optional<model::RecordRef<R>>> fetch(typename model::RecordTraits<R>::Id id);

    // Runs `f` with the connection; a second borrow while one is out panics "already borrowed".
    template <class F> auto with_connection(F&& f)
    {
        auto borrowed = m_driver.borrow_mut();
        return std::forward<F>(f)(**borrowed);
    }

    EngineModules modules() const { return m_modules; }
    // The registered models as the query writer sees them (model names are table names).
    ModelCatalog catalog() const;
    const std::vector<ModelEntry>& entries() const { return m_entries; }
    const ModelEntry* entry_for(std::type_index type) const;
    const ModelEntry* entry_for_collection(model::Key collection) const;
    std::optional<int64_t> last_data_version() const { return m_data_version; }

    // Loads the records of `keys` the store lacks, in chunks of at most 450 keys. A trim that the
    // load sets off keeps every record of `keys`, those it found in the store as well.
    DbResult<void> load_records(std::type_index type, const std::vector<model::Key>& keys);

    // Writes every pending edit in one transaction, then trims the stores, retains pooled values
    // and re-reads what the admission hook asked for. A failure keeps every edit for the next
    // commit and shows in last_error(). Answers the statements run (none when nothing was pending,
    // and none for a commit started from inside a commit).
    DbResult<std::vector<PlannedStatement>> commit();
    bool has_pending_edits() const { return !m_pending.empty(); }
    const PendingEdits& pending_edits() const { return m_pending; }
    // The pending edits of one model's records, in first-change order, and of one record.
    std::vector<std::pair<model::Key, PendingState>> pending_records(std::type_index type) const;
    std::optional<PendingState> pending_change(std::type_index type, model::Key key) const;
    // The same by the store's collection key.
    std::vector<std::pair<model::Key, PendingState>> pending_records(model::Key collection) const;
    std::optional<PendingState> pending_change(model::Key collection, model::Key key) const;

    // Relations kept consistent with the stores from now on (see relations.hpp); the query writer
    // sees them in the catalog.
    void wire_link(std::shared_ptr<WiredLink> link) { m_links.push_back(std::move(link)); }
    void wire_join(std::shared_ptr<WiredJoin> join) { m_joins.push_back(std::move(join)); }
    const std::vector<std::shared_ptr<WiredLink>>& links() const { return m_links; }
    const std::vector<std::shared_ptr<WiredJoin>>& joins() const { return m_joins; }
    // Asks the next commit to re-read a model's table (once) after it has written.
    void request_reread(std::string model);
    const std::vector<std::string>& reread_requests() const { return m_reread; }
    // Whether a table re-read asked for by relation maintenance is running.
    bool reloading() const { return m_reloading; }
    bool has_admission_hook() const { return m_hook != nullptr; }
    // Shows a failure of work that must not stop half-way in last_error().
    void report_failure(std::string text) { set_last_error(std::move(text)); }

    // The display text of the last failure of a commit or refresh, cleared by a successful one.
    // Reading it inside an effect or memo subscribes to it.
    std::optional<std::string> last_error() const { return m_last_error.get(); }
    reactive::Signal<std::optional<std::string>> last_error_signal() const { return m_last_error; }

    // Re-reads the records the stores hold (of one table, or of all) from the file. Refused with
    // Deny while edits are pending: they would be overwritten.
    DbResult<void> refresh(std::optional<std::string> table = std::nullopt);
    // Whether committed state must be re-read before the next commit (a post-commit re-read failed).
    bool refresh_pending() const { return m_refresh_pending; }
    // Throws away every pending edit and re-reads every store, after a transaction whose in-memory
    // effects no longer match the file. A failure is Closed: "transaction cache recovery failed: …".
    DbResult<void> recover_transaction_cache();

    // A live query over model R's table: its keys in query order (or, in count mode, their number),
    // run at once and again whenever an edit, a commit or a refresh may have changed them.
    template <class R> std::shared_ptr<LiveQuery> live_query(Query query, bool count_mode = false);
    // The same for SQL the application writes itself; `table` is the model whose store holds the
    // records, `raw.tables` every table the SQL reads.
    std::shared_ptr<LiveQuery> live_raw_query(RawQuery raw, std::string table, bool count_mode = false);

    // Installs the thread's undo history with room for `capacity` steps and lets it replay the edits
    // of every registered model's store.
    std::shared_ptr<model::UndoStack> enable_undo(uint64_t capacity);

    // Installs (or, with nullptr, removes) the hook every write transaction is admitted by.
    void set_admission_hook(std::shared_ptr<AdmissionHook> hook);

    // Runs `edit(container)` (answering DbResult<void>) as one admitted write transaction: pending
    // edits are written first; BEGIN, the hook's begin, the edit and its writes, the hook's admit and
    // COMMIT follow. Any failure rolls back and re-reads the stores; success re-reads what the hook
    // asked for.
    template <class F> DbResult<void> admit_transaction(uint8_t flag, F&& edit);

    // Runs `read(container)` (answering DbResult<T>) on a read-only snapshot: query-only, inside
    // BEGIN … ROLLBACK, automatic commit off, changes labelled "worker-read". A read that leaves model
    // edits behind fails and its edits are thrown away.
    template <class F> std::invoke_result_t<F&, ModelContainer&> worker_read(F&& read);

    // Every row of a statement, as its values in column order.
    DbResult<std::vector<Values>> query_rows(std::string_view sql, std::span<const SqlValue> params);
    // The same for work that must not stop half-way: a failure shows in last_error() and gives no
    // rows.
    std::vector<Values> query_rows_or_report(std::string_view sql, std::span<const SqlValue> params);
    // Whether the last row's first column held a non-zero integer (false without rows); a failure
    // shows in last_error() and leaves the flag as the rows before it set it.
    bool query_flag_or_report(std::string_view sql, std::span<const SqlValue> params);

    // Stops the container reaching its stores and the model runtime: its change listener goes and
    // the admission hook is dropped. Called before the application lets the container go.
    void shutdown();

    // How many records a store holds before loads trim it (8192 at open; all ones: no limit). Setting
    // it (0 counts as 1) trims every store at once.
    uint64_t record_capacity() const { return m_record_capacity; }
    void set_record_capacity(uint64_t capacity);
    // Trims a store past its limit, keeping `protect`ed keys and keys with pending edits.
    void evict_records(std::type_index type, const std::vector<model::Key>& protect, bool forced);
    std::optional<uint64_t> eviction_threshold(std::type_index type) const;
    const ValuePool& value_pool() const { return m_pool; }

    // Whether the end of each reactive turn commits pending edits (on after open).
    void set_autosave(bool on) { m_autosave = on; }
    bool autosave() const { return m_autosave; }

private:
    explicit ModelContainer(std::unique_ptr<Driver> driver);
    DbResult<void> register_declaration(const ModelDeclaration& declaration);
    void add_entry(ModelEntry entry);
    void listen_for_changes();
    struct PlannedCommit {
        std::vector<PlannedStatement> statements;
        std::vector<ChangeRecord> changes; // for the admission hook
    };
    PlannedCommit plan_commit(const PendingEdits& edits, bool with_hook) const;
    void retain_pooled_values(const PendingEdits& written);
    DbResult<void> reload_committed_rows(const std::optional<std::string>& table);
    DbResult<void> begin_hook(Driver& driver, uint8_t flag);
    DbResult<void> admit_hook(Driver& driver, uint8_t flag);
    void clear_hook_state();
    DbResult<void> apply_refresh_request();
    DbResult<void> admission_commit(uint8_t flag);
    void set_last_error(std::optional<std::string> text);

    friend class LiveQuery;
    std::shared_ptr<LiveQuery> start_live_query(std::shared_ptr<LiveQuery> live);
    std::vector<std::shared_ptr<LiveQuery>> live_queries() const;
    void mark_live_queries_for_change(const model::ChangeRecord& change);
    void rerun_after_commit(const std::vector<PlannedStatement>& statements);
    void rerun_for_changed_tables(const std::vector<std::string>& tables);
    void rerun_all_live_queries();
    struct QueryRun {
        std::vector<model::Key> keys;
        uint64_t count { 0 };
    };
    DbResult<QueryRun> run_live_query(const LiveQuery& live);
    void publish_query_failure(LiveQuery& live, const Error& failure);
    const ModelEntry* entry_for_table(std::string_view table) const;

    core::BorrowCell<std::unique_ptr<Driver>> m_driver;
    EngineModules m_modules;
    std::vector<RelationDeclaration> m_relations;
    std::vector<ModelEntry> m_entries;
    std::optional<int64_t> m_data_version;
    PendingEdits m_pending;
    std::unordered_set<model::Key> m_persisted;
    uint64_t m_listener_id { 0 };
    bool m_listening { false };
    bool m_committing { false };
    bool m_refresh_pending { false };
    bool m_in_admission { false };
    bool m_autosave { true };
    reactive::ScopeKey m_signal_scope;
    reactive::Signal<std::optional<std::string>> m_last_error;
    std::shared_ptr<AdmissionHook> m_hook;
    std::vector<std::weak_ptr<LiveQuery>> m_live_queries;
    std::vector<ChangeRecord> m_hook_changes;
    RefreshRequest m_refresh_request;
    uint64_t m_record_capacity { 8192 };
    std::unordered_map<std::type_index, uint64_t> m_thresholds;
    ValuePool m_pool;
    std::vector<std::shared_ptr<WiredLink>> m_links;
    std::vector<std::shared_ptr<WiredJoin>> m_joins;
    std::vector<std::string> m_reread;
    bool m_reloading { false };
    bool is_relation_field(const model::ChangeRecord& change) const;
    // Re-reads the tables relation maintenance asked for (at most 16 rounds); false when a re-read
    // failed, which then shows in last_error().
    bool reread_requested_tables();
};

namespace detail {
    // The record of a row, through a decoder that may or may not fail.
    template <class R> DbResult<R> decode_record(const Row& row)
    {
        return PersistedModel<R>::decode_row(row);
    }

    template <class R> ModelHooks hooks_for(model::Store<R> store)
    {
        ModelHooks hooks;
        hooks.resident_count = [store] { return store.len(); };
        hooks.resident_keys = [store] { return store.keys(); };
        hooks.contains = [store](model::Key key) { return store.contains(key); };
        hooks.row = [store](model::Key key) -> std::optional<Values> { return store.get_row(key); };
        hooks.merge_rows = [store](const std::vector<Values>& rows) -> DbResult<std::vector<model::Key>> {
            std::vector<R> records;
            std::unordered_set<model::Key> loaded;
            std::vector<model::Key> keys;
            for (const Values& values : rows) {
                DbResult<R> record = decode_record<R>(Row(values));
                if (!record)
                    return zub::Err { std::move(record).error() };
                model::Key key = model::record_key(*record);
                if (loaded.insert(key).second)
                    keys.push_back(key);
                records.push_back(std::move(record).value());
            }
            bool changed = false;
            store.load_from_container("database", std::move(records), {}, changed, loaded);
            return keys;
        };
        hooks.apply_rows = [store](const std::vector<Values>& rows) -> DbResult<bool> {
            std::vector<R> records;
            std::unordered_set<model::Key> loaded;
            records.reserve(rows.size());
            for (const Values& values : rows) {
                DbResult<R> record = decode_record<R>(Row(values));
                if (!record)
                    return zub::Err { std::move(record).error() };
                loaded.insert(model::record_key(*record));
                records.push_back(std::move(record).value());
            }
            bool changed = false;
            store.load_from_container("database", std::move(records), store.keys(), changed, loaded);
            return changed;
        };
        // A record a view still reads stays: dropping it would show the view a record that is gone.
        hooks.evict = [store](const std::vector<model::Key>& candidates, size_t count) {
            std::vector<model::Key> chosen;
            for (model::Key key : candidates) {
                if (chosen.size() == count)
                    break;
                if (!store.is_record_read(key))
                    chosen.push_back(key);
            }
            return store.remove_keys(chosen);
        };
        hooks.pooled_values = [store](const std::vector<model::Key>& keys) {
            std::vector<PooledValue> out;
            const std::vector<ColumnDeclaration>& columns = PersistedModel<R>::declaration().columns;
            for (model::Key key : keys) {
                std::optional<Values> row = store.get_row(key);
                if (!row)
                    continue;
                for (size_t i = 0; i < columns.size() && i < row->size(); ++i) {
                    if (!columns[i].pooled)
                        continue;
                    const SqlValue& value = (*row)[i];
                    if (const std::string* text = value.as_text())
                        out.push_back({ columns[i].field, key,
                            std::make_shared<const std::vector<uint8_t>>(text->begin(), text->end()) });
                    else if (const SqlValue::Blob* blob = value.as_blob())
                        out.push_back(
                            { columns[i].field, key, std::make_shared<const std::vector<uint8_t>>(*blob) });
                }
            }
            return out;
        };
        hooks.register_undo = [store](model::UndoStack& history) { history.register_store(store); };
        hooks.clear = [store] {
            std::vector<model::Key> keys = store.keys();
            store.remove_keys(keys);
        };
        return hooks;
    }
}

template <class R> ContainerSchema ContainerSchema::model() &&
{
    m_registrations.push_back([](ModelContainer& container) { return container.register_model<R>(); });
    m_after_registration.push_back([](ModelContainer&) { return DbResult<void>(); });
    return std::move(*this);
}

template <class R> DbResult<void> ModelContainer::register_model()
{
    if (const ModelEntry* existing = entry_for(std::type_index(typeid(R)))) {
        existing->hooks.clear();
        return {};
    }
    const ModelDeclaration& declaration = PersistedModel<R>::declaration();
    if (DbResult<void> done = register_declaration(declaration); !done)
        return done;
    model::Store<R> store = model::Store<R>::create();
    ModelEntry entry { std::type_index(typeid(R)), &declaration, resolve_columns(declaration, m_relations),
        {}, nullptr, store.collection_key(), std::make_shared<model::Store<R>>(store),
        detail::hooks_for(store) };
    add_entry(std::move(entry));
    return {};
}

template <class R> model::Store<R> ModelContainer::store() const
{
    const ModelEntry* entry = entry_for(std::type_index(typeid(R)));
    if (!entry)
        zub::panic("model `{}` is not in this container's schema!", PersistedModel<R>::declaration().table);
    return *std::static_pointer_cast<model::Store<R>>(entry->store);
}

template <class R>
DbResult<std::optional<model::RecordRef<R>>> ModelContainer::fetch(typename model::RecordTraits<R>::Id id)
{
    model::Store<R> records = store<R>();
    model::Key key(uint64_t { id });
    if (!records.contains(key))
        if (DbResult<void> done = load_records(std::type_index(typeid(R)), { key }); !done)
            return zub::Err { done.error() };
    if (!records.contains(key))
        return std::optional<model::RecordRef<R>>();
    return std::optional<model::RecordRef<R>>(model::RecordRef<R>::of(records, key));
}

template <class R> std::shared_ptr<LiveQuery> ModelContainer::live_query(Query query, bool count_mode)
{
    model::Store<R> records = store<R>();
    std::shared_ptr<LiveQuery> live(new LiveQuery());
    live->m_query = std::move(query);
    live->m_table = PersistedModel<R>::declaration().table;
    live->m_collection = records.collection_key();
    live->m_count_mode = count_mode;
    return start_live_query(std::move(live));
}

template <class F> DbResult<void> ModelContainer::admit_transaction(uint8_t flag, F&& edit)
{
    if (DbResult<std::vector<PlannedStatement>> flushed = commit(); !flushed)
        return zub::Err { flushed.error() };
    if (DbResult<void> begun = with_connection([](Driver& d) { return d.begin(); }); !begun)
        return begun;
    if (DbResult<void> admitted = with_connection([&](Driver& d) { return begin_hook(d, flag); });
        !admitted) {
        clear_hook_state();
        if (DbResult<void> undone = with_connection([](Driver& d) { return d.rollback(); }); !undone)
            return fail(
                ErrorKind::Closed, "transaction admission rollback failed: " + undone.error().display());
        return admitted;
    }
    DbResult<void> result;
    m_in_admission = true;
    try {
        result = std::forward<F>(edit)(*this);
        if (result)
            result = admission_commit(flag);
    } catch (...) {
        m_in_admission = false;
        clear_hook_state();
        (void)with_connection([](Driver& d) { return d.rollback(); });
        (void)recover_transaction_cache();
        throw;
    }
    m_in_admission = false;
    if (!result) {
        clear_hook_state();
        if (DbResult<void> undone = with_connection([](Driver& d) { return d.rollback(); }); !undone)
            return fail(ErrorKind::Closed, "transaction rollback failed: " + undone.error().display());
        if (DbResult<void> recovered = recover_transaction_cache(); !recovered)
            return recovered;
        return result;
    }
    return apply_refresh_request();
}

template <class F> std::invoke_result_t<F&, ModelContainer&> ModelContainer::worker_read(F&& read)
{
    using Answer = std::invoke_result_t<F&, ModelContainer&>;
    if (DbResult<std::vector<PlannedStatement>> flushed = commit(); !flushed)
        return zub::Err { flushed.error() };
    if (DbResult<void> guarded
        = with_connection([](Driver& d) { return d.execute_batch("PRAGMA query_only = ON"); });
        !guarded)
        return zub::Err { guarded.error() };
    // Write mode comes back on every way out, a failed BEGIN or ROLLBACK included.
    auto restore_write_mode = [&] {
        return with_connection([](Driver& d) { return d.execute_batch("PRAGMA query_only = OFF"); });
    };
    if (DbResult<void> begun = with_connection([](Driver& d) { return d.begin(); }); !begun) {
        (void)restore_write_mode();
        return fail(ErrorKind::Closed, "could not begin read snapshot: " + begun.error().display());
    }
    bool saved_autosave = std::exchange(m_autosave, false);
    auto finish = [&]() -> DbResult<void> {
        DbResult<void> ended = with_connection([](Driver& d) { return d.rollback(); });
        DbResult<void> restored = restore_write_mode();
        m_autosave = saved_autosave;
        if (!ended)
            return fail(ErrorKind::Closed, "could not end read snapshot: " + ended.error().display());
        if (!restored)
            return fail(ErrorKind::Closed, "could not restore write mode: " + restored.error().display());
        return {};
    };
    std::optional<Answer> answer;
    try {
        answer.emplace(reactive::batch([&]() -> Answer {
            model::TransactionLabelScope labelled("worker-read");
            return read(*this);
        }));
    } catch (...) {
        (void)finish();
        if (has_pending_edits())
            (void)recover_transaction_cache();
        throw;
    }
    bool mutated = has_pending_edits();
    if (DbResult<void> finished = finish(); !finished) {
        if (mutated)
            (void)recover_transaction_cache();
        return zub::Err { finished.error() };
    }
    if (mutated) {
        if (DbResult<void> recovered = recover_transaction_cache(); !recovered)
            return zub::Err { recovered.error() };
        return fail(ErrorKind::Driver, "a worker read attempted to mutate model state");
    }
    return std::move(*answer);
}

}
