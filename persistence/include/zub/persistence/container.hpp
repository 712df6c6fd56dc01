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
#include <zub/model/store.hpp>
#include <zub/persistence/declaration.hpp>
#include <zub/persistence/driver.hpp>
#include <zub/persistence/pending.hpp>
#include <zub/persistence/schema.hpp>
#include <zub/persistence/sql_text.hpp>
#include <zub/persistence/value_pool.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::persistence {

// What persistence knows of a record type, given by a specialisation per type:
//
//   static const ModelDeclaration& declaration();
//   static R decode_row(const Row& row);          a row in column order; NULL gives the field's default
//
// The row encoder is the record traits' column_values.
template <class R> struct PersistedModel;

class ModelContainer;

// The container's reach into one typed store.
struct ModelHooks {
    std::function<size_t()> resident_count;
    std::function<std::vector<model::Key>()> resident_keys;
    std::function<bool(model::Key key)> contains;
    std::function<std::optional<Values>(model::Key key)> row;
    // Puts fetched rows (in column order) into the store under the "database" label; answers the
    // keys it loaded.
    std::function<DbResult<std::vector<model::Key>>(const std::vector<Values>& rows)> merge_rows;
    std::function<size_t(const std::vector<model::Key>& candidates, size_t count)> evict;
    std::function<void()> clear;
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
    const std::vector<ModelEntry>& entries() const { return m_entries; }
    const ModelEntry* entry_for(std::type_index type) const;
    const ModelEntry* entry_for_collection(model::Key collection) const;
    std::optional<int64_t> last_data_version() const { return m_data_version; }

    // Loads the records of `keys` the store lacks, in chunks of at most 450 keys.
    DbResult<void> load_records(std::type_index type, const std::vector<model::Key>& keys);

    // Writes every pending edit in one transaction; a failure keeps them for the next commit and
    // shows in last_error(). Answers the statements run (none when nothing was pending).
    DbResult<std::vector<PlannedStatement>> commit();
    bool has_pending_edits() const { return !m_pending.empty(); }
    const PendingEdits& pending_edits() const { return m_pending; }
    // The display text of the last failed commit, cleared by a successful one.
    const std::optional<std::string>& last_error() const { return m_last_error; }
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

private:
    explicit ModelContainer(std::unique_ptr<Driver> driver);
    DbResult<void> register_declaration(const ModelDeclaration& declaration);
    void add_entry(ModelEntry entry);
    void listen_for_changes();
    std::vector<PlannedStatement> plan_commit(const PendingEdits& edits) const;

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
    bool m_autosave { true };
    std::optional<std::string> m_last_error;
    uint64_t m_record_capacity { 8192 };
    std::unordered_map<std::type_index, uint64_t> m_thresholds;
    ValuePool m_pool;
};

namespace detail {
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
                R record = PersistedModel<R>::decode_row(Row(values));
                model::Key key = model::record_key(record);
                if (loaded.insert(key).second)
                    keys.push_back(key);
                records.push_back(std::move(record));
            }
            bool changed = false;
            store.load_from_container("database", std::move(records), {}, changed, loaded);
            return keys;
        };
        hooks.evict = [store](const std::vector<model::Key>& candidates, size_t count) {
            std::vector<model::Key> chosen(
                candidates.begin(), candidates.begin() + std::min(count, candidates.size()));
            return store.remove_keys(chosen);
        };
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

}
