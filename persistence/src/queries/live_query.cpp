#include <zub/persistence/container.hpp>

#include <algorithm>

#include <zub/persistence/sql_text.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::persistence {

namespace {

    bool holds_name(const std::vector<std::string>& names, std::string_view name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    bool holds_column(const std::vector<std::string_view>& columns, std::optional<std::string_view> column)
    {
        return column && std::find(columns.begin(), columns.end(), *column) != columns.end();
    }

    // The table a statement of the layer's own writes: the quoted name after its verb.
    std::optional<std::string> written_table(std::string_view sql)
    {
        for (std::string_view verb : { "INSERT INTO ", "INSERT OR REPLACE INTO ", "UPDATE ", "DELETE FROM " })
            if (sql.substr(0, verb.size()) == verb)
                return leading_quoted_identifier(sql.substr(verb.size()));
        return std::nullopt;
    }

    std::vector<model::Key> keys_of(const std::vector<Values>& rows)
    {
        std::vector<model::Key> keys;
        keys.reserve(rows.size());
        for (const Values& row : rows)
            if (!row.empty())
                if (std::optional<model::Key> key = key_from_value(row[0]))
                    keys.push_back(*key);
        return keys;
    }

}

LiveQuery::~LiveQuery()
{
    try {
        reactive::Scope::dispose(m_scope);
    } catch (...) {
        // dropped while the runtime is borrowed: the signals stay until the thread ends
    }
}

void LiveQuery::rerun(ModelContainer& container)
{
    DbResult<ModelContainer::QueryRun> run = container.run_live_query(*this);
    if (!run) {
        container.publish_query_failure(*this, run.error());
        return;
    }
    m_error.set_if_changed(std::nullopt);
    bool changed = false;
    if (m_count_mode) {
        changed = run->count != m_count;
        m_count = run->count;
    } else {
        KeyDiff diff = diff_keys(m_keys, std::move(run->keys));
        changed = diff.kind != KeyDiff::Kind::Unchanged;
        if (diff.kind == KeyDiff::Kind::Reset) {
            m_log = ChangeLog { ChangeLog::Kind::Reset, {} };
        } else if (diff.kind == KeyDiff::Kind::Changes && m_log.kind != ChangeLog::Kind::Reset) {
            m_log.kind = ChangeLog::Kind::Changes;
            m_log.changes.insert(m_log.changes.end(), diff.changes.begin(), diff.changes.end());
        }
    }
    if (changed)
        m_trigger.set(m_trigger.get_untracked() + 1);
}

std::vector<model::Key> LiveQuery::keys(ModelContainer& container)
{
    if (m_stale && container.autosave())
        (void)container.commit();
    if (m_stale) {
        m_stale = false;
        m_rerun_after_commit = false;
        rerun(container);
    }
    (void)m_trigger.get();
    return m_keys;
}

uint64_t LiveQuery::count(ModelContainer& container)
{
    (void)keys(container);
    return m_count;
}

std::shared_ptr<LiveQuery> ModelContainer::live_raw_query(RawQuery raw, std::string table, bool count_mode)
{
    std::shared_ptr<LiveQuery> live(new LiveQuery());
    live->m_raw = std::move(raw);
    live->m_table = std::move(table);
    if (const ModelEntry* entry = entry_for_table(live->m_table))
        live->m_collection = entry->collection;
    live->m_count_mode = count_mode;
    return start_live_query(std::move(live));
}

std::shared_ptr<LiveQuery> ModelContainer::start_live_query(std::shared_ptr<LiveQuery> live)
{
    live->m_scope = reactive::Scope::new_root();
    live->m_trigger = reactive::Signal<uint64_t>::create_in(0, live->m_scope);
    live->m_error = reactive::Signal<std::optional<Error>>::create_in(std::nullopt, live->m_scope);
    live->m_rerun_after_commit = has_pending_edits();
    if (!live->m_raw)
        live->m_dependencies = query_dependencies(live->m_query);
    m_live_queries.push_back(live);
    if (m_autosave && has_pending_edits())
        (void)commit();
    DbResult<QueryRun> first = run_live_query(*live);
    if (first) {
        live->m_keys = std::move(first->keys);
        live->m_count = first->count;
    } else {
        publish_query_failure(*live, first.error());
    }
    live->m_log = ChangeLog {};
    return live;
}

void ModelContainer::publish_query_failure(LiveQuery& live, const Error& failure)
{
    set_last_error(failure.display());
    live.m_error.set(failure);
}

std::vector<std::shared_ptr<LiveQuery>> ModelContainer::live_queries() const
{
    std::vector<std::shared_ptr<LiveQuery>> out;
    for (const std::weak_ptr<LiveQuery>& weak : m_live_queries)
        if (std::shared_ptr<LiveQuery> live = weak.lock())
            out.push_back(std::move(live));
    return out;
}

const ModelEntry* ModelContainer::entry_for_table(std::string_view table) const
{
    for (const ModelEntry& entry : m_entries)
        if (entry.descriptor.table == table)
            return &entry;
    return nullptr;
}

DbResult<ModelContainer::QueryRun> ModelContainer::run_live_query(const LiveQuery& live)
{
    QueryRun run;
    if (live.m_raw) {
        DbResult<std::vector<Values>> rows = query_rows(live.m_raw->sql, live.m_raw->params);
        if (!rows)
            return zub::Err { rows.error() };
        run.keys = keys_of(*rows);
        run.count = run.keys.size();
        return run;
    }
    ModelCatalog snapshot = catalog();
    const Query& query = live.m_query;
    QueryResult<SqlStatement> statement = live.m_count_mode ? count_sql(snapshot, live.m_table, query)
                                                            : keys_sql(snapshot, live.m_table, query);
    if (!statement && statement.error().kind != QueryError::Kind::FoldUnavailable)
        return fail(ErrorKind::Unsupported, statement.error().display());
    if (statement) {
        DbResult<std::vector<Values>> rows = query_rows(statement->sql, statement->params);
        if (!rows)
            return zub::Err { rows.error() };
        if (!live.m_count_mode) {
            run.keys = keys_of(*rows);
            return run;
        }
        if (!rows->empty() && !rows->front().empty()) {
            const SqlValue& value = rows->front().front();
            const int64_t* n = value.as_int();
            if (!n)
                return fail(ErrorKind::Decode, "expected INTEGER, found " + debug_text(value));
            run.count = *n < 0 ? 0 : uint64_t(*n);
        }
    } else {
        QueryResult<FallbackPlan> plan = fallback_plan(snapshot, live.m_table, query);
        if (!plan)
            return fail(ErrorKind::Unsupported, plan.error().display());
        DbResult<std::vector<Values>> rows = query_rows(plan->sql, plan->params);
        if (!rows)
            return zub::Err { rows.error() };
        for (const Values& row : *rows) {
            std::optional<model::Key> key = row.empty() ? std::nullopt : key_from_value(row[0]);
            if (key && evaluate(query.predicate, *key, FetchedRecord(plan->columns, row)) == Truth::True)
                run.keys.push_back(*key);
        }
        run.count = run.keys.size();
        if (live.m_count_mode)
            run.keys.clear();
        else if (query.limit && run.keys.size() > *query.limit)
            run.keys.resize(size_t(*query.limit));
    }
    if (live.m_count_mode && query.limit)
        run.count = std::min(run.count, *query.limit);
    return run;
}

void ModelContainer::mark_live_queries_for_change(const model::ChangeRecord& change)
{
    if (change.path.empty())
        return;
    std::erase_if(m_live_queries, [](const std::weak_ptr<LiveQuery>& weak) { return weak.expired(); });
    std::vector<std::shared_ptr<LiveQuery>> queries = live_queries();
    if (queries.empty())
        return;
    if (change.path.size() >= 2 && change.path[1] == model::Key::all_ones())
        return; // membership and order of the collection: the records' own changes say more
    model::Key collection = change.path[0];
    const ModelEntry* entry = entry_for_collection(collection);
    std::optional<std::string_view> column;
    if (entry && change.path.size() >= 3) {
        column = std::string_view("\x01"); // matches no column
        for (const DeclaredColumn& declared : entry->columns)
            if (declared.declared.field == change.label)
                column = declared.declared.column;
    }
    bool whole = change.path.size() == 1 || change.kind == model::ChangeKind::Created
        || change.kind == model::ChangeKind::Removed;
    for (const std::shared_ptr<LiveQuery>& live : queries) {
        if (live->m_stale)
            continue;
        if (live->m_raw) {
            if (entry && holds_name(live->m_raw->tables, entry->descriptor.table))
                live->m_stale = true;
            continue;
        }
        bool mark = false;
        if (live->m_collection == collection) {
            if (whole)
                mark = true;
            else if (change.kind == model::ChangeKind::Updated)
                mark = !column || holds_column(live->m_dependencies.columns, column);
        }
        if (!mark && entry && change.kind != model::ChangeKind::Moved) {
            for (const RelationDependency& relation : live->m_dependencies.relations) {
                if (relation.target != entry->descriptor.table)
                    continue;
                if (whole || holds_column(relation.columns, column)) {
                    mark = true;
                    break;
                }
            }
        }
        if (mark) {
            live->m_stale = true;
            live->m_rerun_after_commit = true;
        }
    }
}

void ModelContainer::rerun_after_commit(const std::vector<PlannedStatement>& statements)
{
    for (const std::shared_ptr<LiveQuery>& live : live_queries()) {
        bool due = live->m_stale || live->m_rerun_after_commit;
        live->m_stale = false;
        live->m_rerun_after_commit = false;
        if (due) {
            live->rerun(*this);
            continue;
        }
        if (!live->m_raw)
            continue;
        for (const PlannedStatement& statement : statements) {
            std::optional<std::string> table = written_table(statement.sql);
            if (table && holds_name(live->m_raw->tables, *table)) {
                live->rerun(*this);
                break;
            }
        }
    }
}

void ModelContainer::rerun_for_changed_tables(const std::vector<std::string>& tables)
{
    for (const std::shared_ptr<LiveQuery>& live : live_queries()) {
        bool affected = false;
        if (live->m_raw) {
            for (const std::string& table : live->m_raw->tables)
                affected = affected || holds_name(tables, table);
        } else {
            affected = holds_name(tables, live->m_table);
            for (const RelationDependency& relation : live->m_dependencies.relations)
                affected = affected || holds_name(tables, std::string(relation.target));
        }
        if (!affected)
            continue;
        live->m_stale = false;
        live->rerun(*this);
    }
}

void ModelContainer::rerun_all_live_queries()
{
    for (const std::shared_ptr<LiveQuery>& live : live_queries()) {
        live->m_stale = false;
        live->rerun(*this);
    }
}

}
