#include <zub/persistence/container.hpp>

#include <algorithm>
#include <cstdint>

#include <zub/model/runtime.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::persistence {

namespace {

    constexpr size_t LOAD_CHUNK = 450;

    // The first error of a sequence wins: a failed ROLLBACK never replaces the error behind it.
    DbResult<void> rolled_back(Driver& driver, DbResult<void> failure)
    {
        (void)driver.rollback();
        return failure;
    }

}

ModelContainer::ModelContainer(std::unique_ptr<Driver> driver)
    : m_driver(std::move(driver))
    , m_signal_scope(reactive::Scope::new_root())
    , m_last_error(reactive::Signal<std::optional<std::string>>::create_in(std::nullopt, m_signal_scope))
{
}

ModelContainer::~ModelContainer()
{
    if (m_listening)
        model::remove_change_listener(m_listener_id);
    try {
        reactive::Scope::dispose(m_signal_scope);
    } catch (...) {
        // a container dropped while the runtime is borrowed keeps its signal until the thread ends
    }
}

void ModelContainer::set_last_error(std::optional<std::string> text)
{
    m_last_error.set_if_changed(std::move(text));
}

void ModelContainer::set_admission_hook(std::shared_ptr<AdmissionHook> hook)
{
    m_hook = std::move(hook);
    clear_hook_state();
}

void ModelContainer::shutdown()
{
    if (m_listening) {
        model::remove_change_listener(m_listener_id);
        m_listening = false;
    }
    m_hook.reset();
    clear_hook_state();
}

void ModelContainer::listen_for_changes()
{
    std::weak_ptr<ModelContainer> weak = weak_from_this();
    m_listener_id = model::add_change_listener([weak](const model::ChangeRecord& change) {
        std::shared_ptr<ModelContainer> container = weak.lock();
        if (!container)
            return;
        // Rows read back from the file are no edits, but what they change is still watched.
        // Neither is a relation field's change: it has no column.
        if ((!change.transaction_label || std::string_view(*change.transaction_label) != "database")
            && !container->is_relation_field(change))
            record_pending_edit(container->m_pending, container->m_persisted, change);
        container->mark_live_queries_for_change(change);
        maintain_relations(*container, change);
    });
    m_listening = true;
    reactive::add_turn_end_hook([weak] {
        std::shared_ptr<ModelContainer> container = weak.lock();
        if (container && container->m_autosave && container->has_pending_edits())
            (void)container->commit();
    });
}

DbResult<std::shared_ptr<ModelContainer>> ModelContainer::open(
    DatabaseConfig config, ContainerSchema schema, std::vector<MigrationStage> stages)
{
    bool file = config.path.has_value();
    DbResult<std::unique_ptr<Driver>> driver = open_connection(std::move(config));
    if (!driver)
        return zub::Err { driver.error() };
    std::shared_ptr<ModelContainer> container(new ModelContainer(std::move(*driver)));
    container->m_modules = container->with_connection([](Driver& d) {
        return EngineModules { d.has_module("fts5"), d.has_module("rtree") };
    });
    if (DbResult<void> done
        = container->with_connection([](Driver& d) { return create_bookkeeping_table(d); });
        !done)
        return zub::Err { done.error() };
    if (DbResult<void> done
        = container->with_connection([&](Driver& d) { return apply_migrations(d, std::move(stages)); });
        !done)
        return zub::Err { done.error() };
    container->m_relations = std::move(schema.m_relations);
    for (ContainerSchema::Hook& hook : schema.m_registrations)
        if (DbResult<void> done = hook(*container); !done)
            return zub::Err { done.error() };
    for (ContainerSchema::Hook& hook : schema.m_after_registration)
        if (DbResult<void> done = hook(*container); !done)
            return zub::Err { done.error() };
    container->listen_for_changes();
    if (file) {
        std::optional<int64_t> version;
        DbResult<void> done = container->with_connection([&](Driver& d) {
            return d.query("PRAGMA data_version", {}, [&](const Row& row) {
                if (const int64_t* value = row.at(0).as_int())
                    version = *value;
            });
        });
        if (!done)
            return zub::Err { done.error() };
        container->m_data_version = version;
    }
    return container;
}

DbResult<void> ModelContainer::register_declaration(const ModelDeclaration& declaration)
{
    std::vector<DeclaredColumn> columns = resolve_columns(declaration, m_relations);
    std::string fingerprint = schema_fingerprint_of(declaration, m_relations);
    DbResult<std::optional<std::string>> stored
        = with_connection([&](Driver& d) { return stored_fingerprint(d, declaration.table); });
    if (!stored)
        return zub::Err { stored.error() };
    EngineModules modules = m_modules;

    if (*stored == fingerprint) {
        // The table is current: only the side tables are compared with their wanted texts.
        return with_connection([&](Driver& d) -> DbResult<void> {
            if (DbResult<void> begun = d.begin(); !begun)
                return begun;
            if (DbResult<void> done = create_side_tables(d, declaration, modules); !done)
                return rolled_back(d, done);
            if (DbResult<void> done = d.commit(); !done)
                return rolled_back(d, done);
            return {};
        });
    }

    DbResult<bool> exists = with_connection([&](Driver& d) { return table_exists(d, declaration.table); });
    if (!exists)
        return zub::Err { exists.error() };
    MigrationPlan plan;
    plan.fingerprint = fingerprint;
    if (*exists) {
        DbResult<TableInfo> info = with_connection(
            [&](Driver& d) { return introspect_table(d, std::nullopt, declaration.table); });
        if (!info)
            return zub::Err { info.error() };
        DbResult<std::optional<TableAlteration>> alteration = plan_alteration(declaration, columns, *info);
        if (!alteration)
            return zub::Err { alteration.error() };
        plan.alteration = std::move(*alteration);
        plan.existing = std::move(*info);
        plan.check_foreign_keys = !plan.alteration.has_value();
    }

    return with_connection([&](Driver& d) -> DbResult<void> {
        bool switch_back = false;
        if (plan.existing && !plan.alteration) {
            DbResult<bool> enforced = foreign_keys_enabled(d);
            if (!enforced)
                return zub::Err { enforced.error() };
            if (*enforced) {
                if (DbResult<void> off = d.execute_batch("PRAGMA foreign_keys = OFF"); !off)
                    return off;
                switch_back = true;
            }
        }
        DbResult<void> result = d.begin();
        if (result) {
            result = create_table(d, declaration, columns, plan, modules);
            if (!result)
                (void)d.rollback();
        }
        if (switch_back) {
            DbResult<void> on = d.execute_batch("PRAGMA foreign_keys = ON");
            if (result && !on)
                return on;
        }
        return result;
    });
}

void ModelContainer::add_entry(ModelEntry entry)
{
    const ModelDeclaration& d = *entry.declaration;
    entry.descriptor.table = d.table;
    for (const ColumnDeclaration& column : d.columns)
        entry.descriptor.columns.push_back(column.column);
    entry.descriptor.key_columns = d.key_columns;
    for (const ColumnDeclaration& column : d.columns)
        entry.descriptor.deferred.push_back(column.pooled);
    entry.key_writer = key_condition_writer(entry.descriptor);
    m_persisted.insert(entry.collection);
    m_entries.push_back(std::move(entry));
}

const ModelEntry* ModelContainer::entry_for(std::type_index type) const
{
    for (const ModelEntry& entry : m_entries)
        if (entry.type == type)
            return &entry;
    return nullptr;
}

const ModelEntry* ModelContainer::entry_for_collection(model::Key collection) const
{
    for (const ModelEntry& entry : m_entries)
        if (entry.collection == collection)
            return &entry;
    return nullptr;
}

DbResult<void> ModelContainer::load_records(std::type_index type, const std::vector<model::Key>& keys)
{
    const ModelEntry* entry = entry_for(type);
    if (!entry)
        return {};
    std::vector<model::Key> missing;
    for (model::Key key : keys) {
        auto pending = m_pending.states.find(RecordId { entry->collection, key });
        bool deleting
            = pending != m_pending.states.end() && pending->second.kind == PendingState::Kind::Deleted;
        if (!entry->hooks.contains(key) && !deleting)
            missing.push_back(key);
    }
    if (missing.empty())
        return {};
    for (size_t start = 0; start < missing.size(); start += LOAD_CHUNK) {
        std::span<const model::Key> chunk(
            missing.data() + start, std::min(LOAD_CHUNK, missing.size() - start));
        KeyCondition condition = entry->key_writer->condition(chunk);
        std::string sql = "SELECT " + select_column_list(entry->descriptor) + " FROM "
            + entry->descriptor.quoted_table() + " WHERE " + condition.text;
        std::vector<Values> rows;
        DbResult<void> done = with_connection([&](Driver& d) {
            return d.query(sql, condition.params,
                [&](const Row& row) { rows.push_back(collect_row_values(row, 0, row.len())); });
        });
        if (!done)
            return done;
        DbResult<std::vector<model::Key>> loaded = entry->hooks.merge_rows(rows);
        if (!loaded)
            return zub::Err { loaded.error() };
    }
    // The trim keeps every record asked for, those already held as well as those read now: the
    // caller reads them from the store next.
    evict_records(type, keys, false);
    return {};
}

namespace {

    uint64_t saturating_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}

std::optional<uint64_t> ModelContainer::eviction_threshold(std::type_index type) const
{
    auto found = m_thresholds.find(type);
    if (found == m_thresholds.end())
        return std::nullopt;
    return found->second;
}

void ModelContainer::set_record_capacity(uint64_t capacity)
{
    m_record_capacity = std::max<uint64_t>(capacity, 1);
    for (const ModelEntry& entry : m_entries)
        evict_records(entry.type, {}, true);
}

void ModelContainer::evict_records(std::type_index type, const std::vector<model::Key>& protect, bool forced)
{
    const ModelEntry* entry = entry_for(type);
    if (m_record_capacity == UINT64_MAX || !entry)
        return;
    uint64_t resident = entry->hooks.resident_count();
    uint64_t slack = forced ? 0 : std::min<uint64_t>(std::max<uint64_t>(m_record_capacity / 8, 64), 4096);
    uint64_t limit = m_record_capacity;
    if (!forced) {
        std::optional<uint64_t> threshold = eviction_threshold(type);
        limit = threshold ? *threshold : saturating_add(m_record_capacity, slack);
    }
    if (resident <= limit)
        return;
    m_thresholds[type] = saturating_add(resident, std::max<uint64_t>({ resident / 8, slack, 1 }));
    if (std::find(
            m_pending.touched_collections.begin(), m_pending.touched_collections.end(), entry->collection)
        != m_pending.touched_collections.end())
        return; // a store-wide write is waiting for these records
    std::unordered_set<model::Key> kept(protect.begin(), protect.end());
    for (RecordId id : m_pending.touched)
        if (id.collection == entry->collection)
            kept.insert(id.record);
    std::vector<model::Key> candidates;
    for (model::Key key : entry->hooks.resident_keys())
        if (kept.count(key) == 0)
            candidates.push_back(key);
    uint64_t over = resident > m_record_capacity ? resident - m_record_capacity : 0;
    size_t dropped = entry->hooks.evict(candidates, size_t(over));
    for (model::Key key : candidates)
        if (!entry->hooks.contains(key))
            m_pool.forget_record(entry->collection.word(), key.word());
    uint64_t remaining = resident > dropped ? resident - dropped : 0;
    m_thresholds[type] = saturating_add(
        std::max(m_record_capacity, remaining), std::max<uint64_t>({ remaining / 8, slack, 1 }));
}

DbResult<void> ModelContainer::reload_committed_rows(const std::optional<std::string>& table)
{
    for (const ModelEntry& entry : m_entries) {
        if (table && entry.descriptor.table != *table)
            continue;
        m_pool.forget_type(entry.collection.word());
        std::vector<model::Key> keys = entry.hooks.resident_keys();
        std::vector<Values> rows;
        for (size_t start = 0; start < keys.size(); start += LOAD_CHUNK) {
            std::span<const model::Key> chunk(keys.data() + start, std::min(LOAD_CHUNK, keys.size() - start));
            KeyCondition condition = entry.key_writer->condition(chunk);
            std::string sql = "SELECT " + select_column_list(entry.descriptor) + " FROM "
                + entry.descriptor.quoted_table() + " WHERE " + condition.text;
            DbResult<void> done = with_connection([&](Driver& d) {
                return d.query(sql, condition.params,
                    [&](const Row& row) { rows.push_back(collect_row_values(row, 0, row.len())); });
            });
            if (!done)
                return done;
        }
        // One application for the whole store: a record whose row is missing from every chunk goes.
        if (DbResult<bool> applied = entry.hooks.apply_rows(rows); !applied)
            return zub::Err { applied.error() };
    }
    return {};
}

DbResult<void> ModelContainer::refresh(std::optional<std::string> table)
{
    if (has_pending_edits())
        return fail(ErrorKind::Deny, "refresh committed state before making further model edits");
    DbResult<void> result = reload_committed_rows(table);
    if (result && m_data_version) {
        result = with_connection([&](Driver& d) {
            return d.query("PRAGMA data_version", {}, [&](const Row& row) {
                if (const int64_t* value = row.at(0).as_int())
                    m_data_version = *value;
            });
        });
    }
    if (!result) {
        set_last_error(result.error().display());
        return result;
    }
    if (table) {
        clear_relation_caches_for(*this, { *table });
        rerun_for_changed_tables({ *table });
    } else {
        clear_relation_caches(*this);
        rerun_all_live_queries();
    }
    m_refresh_pending = false;
    set_last_error(std::nullopt);
    return {};
}

DbResult<void> ModelContainer::recover_transaction_cache()
{
    bool saved_autosave = std::exchange(m_autosave, false);
    m_pending = PendingEdits {};
    clear_hook_state();
    m_reread.clear();
    DbResult<void> reloaded = reload_committed_rows(std::nullopt);
    clear_relation_caches(*this);
    if (reloaded)
        rerun_all_live_queries();
    m_autosave = saved_autosave;
    if (!reloaded)
        return fail(ErrorKind::Closed, "transaction cache recovery failed: " + reloaded.error().display());
    return {};
}

DbResult<std::vector<Values>> ModelContainer::query_rows(
    std::string_view sql, std::span<const SqlValue> params)
{
    std::vector<Values> rows;
    DbResult<void> done = with_connection([&](Driver& d) {
        return d.query(
            sql, params, [&](const Row& row) { rows.push_back(collect_row_values(row, 0, row.len())); });
    });
    if (!done)
        return zub::Err { done.error() };
    return rows;
}

std::vector<Values> ModelContainer::query_rows_or_report(
    std::string_view sql, std::span<const SqlValue> params)
{
    std::vector<Values> rows;
    DbResult<void> done = with_connection([&](Driver& d) {
        return d.query(
            sql, params, [&](const Row& row) { rows.push_back(collect_row_values(row, 0, row.len())); });
    });
    if (!done) {
        set_last_error(done.error().display());
        rows.clear();
    }
    return rows;
}

bool ModelContainer::query_flag_or_report(std::string_view sql, std::span<const SqlValue> params)
{
    bool flag = false;
    DbResult<void> done = with_connection([&](Driver& d) {
        return d.query(sql, params, [&](const Row& row) {
            const int64_t* value = row.at(0).as_int();
            flag = value && *value != 0;
        });
    });
    if (!done)
        set_last_error(done.error().display());
    return flag;
}

std::vector<std::pair<model::Key, PendingState>> ModelContainer::pending_records(std::type_index type) const
{
    std::vector<std::pair<model::Key, PendingState>> out;
    const ModelEntry* entry = entry_for(type);
    if (!entry)
        return out;
    for (RecordId id : m_pending.touched)
        if (id.collection == entry->collection)
            out.emplace_back(id.record, m_pending.states.at(id));
    return out;
}

std::optional<PendingState> ModelContainer::pending_change(std::type_index type, model::Key key) const
{
    const ModelEntry* entry = entry_for(type);
    if (!entry)
        return std::nullopt;
    auto found = m_pending.states.find(RecordId { entry->collection, key });
    if (found == m_pending.states.end())
        return std::nullopt;
    return found->second;
}

bool ModelContainer::is_relation_field(const model::ChangeRecord& change) const
{
    if (change.path.size() < 3)
        return false;
    for (const std::shared_ptr<WiredLink>& link : m_links)
        if (change.path[0] == link->owner_store && change.label == link->relation.field)
            return true;
    for (const std::shared_ptr<WiredJoin>& join : m_joins) {
        if (change.path[0] == join->owner_store && change.label == join->relation.field)
            return true;
        if (join->relation.inverse && change.path[0] == join->target_store
            && change.label == *join->relation.inverse)
            return true;
    }
    return false;
}

void ModelContainer::request_reread(std::string model)
{
    if (std::find(m_reread.begin(), m_reread.end(), model) == m_reread.end())
        m_reread.push_back(std::move(model));
}

std::vector<std::pair<model::Key, PendingState>> ModelContainer::pending_records(model::Key collection) const
{
    std::vector<std::pair<model::Key, PendingState>> out;
    auto keys = m_pending.by_collection.find(collection);
    if (keys == m_pending.by_collection.end())
        return out;
    for (model::Key key : keys->second)
        if (auto state = m_pending.states.find(RecordId { collection, key }); state != m_pending.states.end())
            out.emplace_back(key, state->second);
    return out;
}

std::optional<PendingState> ModelContainer::pending_change(model::Key collection, model::Key key) const
{
    auto found = m_pending.states.find(RecordId { collection, key });
    if (found == m_pending.states.end())
        return std::nullopt;
    return found->second;
}

ModelCatalog ModelContainer::catalog() const
{
    ModelCatalog catalog;
    for (const ModelEntry& entry : m_entries) {
        const ModelDeclaration& d = *entry.declaration;
        std::optional<std::pair<std::string, std::string>> geo;
        if (d.spatial && m_modules.rtree)
            geo = std::make_pair(d.spatial->lat, d.spatial->lon);
        catalog.entries.push_back(CatalogEntry::build(d.table, entry.descriptor.schema, d.table,
            d.key_column(), !d.fts_columns.empty() && m_modules.fts5, geo));
    }
    for (const std::shared_ptr<WiredLink>& link : m_links)
        catalog.links.push_back(link->relation);
    for (const std::shared_ptr<WiredJoin>& join : m_joins)
        catalog.joins.push_back(join->relation);
    catalog.fold = true; // every connection registers zub_fold
    return catalog;
}

std::shared_ptr<model::UndoStack> ModelContainer::enable_undo(uint64_t capacity)
{
    std::shared_ptr<model::UndoStack> history = model::UndoStack::install(capacity);
    for (const ModelEntry& entry : m_entries)
        entry.hooks.register_undo(*history);
    return history;
}

}
