#include <zub/persistence/container.hpp>

#include <algorithm>

namespace zub::persistence {

namespace {

    constexpr size_t PARAMETER_BUDGET = 900;

    struct UpdateGroup {
        const ModelEntry* entry;
        std::string assignments;
        Values values;
        std::vector<model::Key> keys;
    };

    // One type's work of a commit, in the order its first record appeared.
    struct Work {
        const ModelEntry* entry;
        std::vector<Values> rows; // whole records
        std::vector<model::Key> deleted;
    };

}

namespace {

    ChangeRecord change_record(const ModelEntry& entry, model::Key key, ChangeRecord::Kind kind,
        std::vector<std::string> columns, std::vector<std::string> fields = {})
    {
        model::Key one[] = { key };
        return ChangeRecord { entry.descriptor.table, entry.key_writer->condition(one).params,
            std::move(columns), kind, std::move(fields) };
    }

}

ModelContainer::PlannedCommit ModelContainer::plan_commit(const PendingEdits& edits, bool with_hook) const
{
    PlannedCommit plan;
    std::vector<PlannedStatement>& out = plan.statements;
    auto note = [&](ChangeRecord record) {
        if (with_hook)
            plan.changes.push_back(std::move(record));
    };
    std::vector<const ModelEntry*> store_wide;
    for (model::Key collection : edits.touched_collections) {
        const ModelEntry* entry = entry_for_collection(collection);
        if (!entry)
            continue;
        store_wide.push_back(entry);
        for (model::Key key : entry->hooks.resident_keys())
            if (std::optional<Values> row = entry->hooks.row(key)) {
                std::vector<PlannedStatement> one = upsert_batches(entry->descriptor, { *row });
                out.insert(out.end(), one.begin(), one.end());
                std::vector<std::string> fields;
                if (auto state = edits.states.find(RecordId { collection, key }); state != edits.states.end())
                    fields = state->second.fields;
                note(change_record(*entry, key, ChangeRecord::Kind::StoreWide, fields));
            }
    }

    std::vector<Work> work;
    std::vector<UpdateGroup> updates;
    std::vector<PlannedStatement> singles; // whole-record upserts of a field edit without fields
    auto work_for = [&](const ModelEntry* entry) -> Work& {
        for (Work& w : work)
            if (w.entry == entry)
                return w;
        work.push_back(Work { entry, {}, {} });
        return work.back();
    };
    for (RecordId id : edits.touched) {
        const ModelEntry* entry = entry_for_collection(id.collection);
        if (!entry || std::find(store_wide.begin(), store_wide.end(), entry) != store_wide.end())
            continue;
        const PendingState& state = edits.states.at(id);
        switch (state.kind) {
        case PendingState::Kind::Written:
            if (std::optional<Values> row = entry->hooks.row(id.record)) {
                work_for(entry).rows.push_back(std::move(*row));
                note(
                    change_record(*entry, id.record, ChangeRecord::Kind::Written, entry->descriptor.columns));
            }
            break;
        case PendingState::Kind::Deleted:
            work_for(entry).deleted.push_back(id.record);
            note(change_record(*entry, id.record, ChangeRecord::Kind::Deleted, {}));
            break;
        case PendingState::Kind::Fields: {
            std::optional<Values> row = entry->hooks.row(id.record);
            if (!row)
                break;
            if (state.fields.empty()) {
                std::vector<PlannedStatement> one = upsert_batches(entry->descriptor, { *row });
                singles.insert(singles.end(), one.begin(), one.end());
                note(
                    change_record(*entry, id.record, ChangeRecord::Kind::Written, entry->descriptor.columns));
                break;
            }
            std::string assignments;
            Values values;
            std::vector<std::string> assigned;
            for (const std::string& field : state.fields) {
                const auto& columns = entry->descriptor.columns;
                auto at = std::find(columns.begin(), columns.end(), field);
                if (at == columns.end())
                    continue;
                size_t position = size_t(at - columns.begin());
                SqlValue value = value_at(*row, position);
                if (entry->descriptor.is_deferred(position) && value.is_null())
                    continue;
                assignments += (assignments.empty() ? "" : ", ") + quote_identifier(field) + " = ?";
                values.push_back(std::move(value));
                assigned.push_back(field);
            }
            if (assignments.empty())
                break;
            note(change_record(*entry, id.record, ChangeRecord::Kind::Fields, assigned, state.fields));
            work_for(entry);
            auto group = std::find_if(updates.begin(), updates.end(), [&](const UpdateGroup& g) {
                return g.entry == entry && g.assignments == assignments && values_equal(g.values, values);
            });
            if (group == updates.end()) {
                updates.push_back(UpdateGroup { entry, assignments, values, {} });
                group = updates.end() - 1;
            }
            group->keys.push_back(id.record);
            break;
        }
        }
    }

    // Writes first (whole rows, then field updates), deletions last.
    for (const Work& w : work) {
        std::vector<PlannedStatement> batches = upsert_batches(w.entry->descriptor, w.rows);
        out.insert(out.end(), batches.begin(), batches.end());
    }
    out.insert(out.end(), singles.begin(), singles.end());
    for (const UpdateGroup& group : updates) {
        size_t per_statement = std::max<size_t>(
            PARAMETER_BUDGET > group.values.size() ? PARAMETER_BUDGET - group.values.size() : 1, 1);
        std::string column = quote_identifier(group.entry->descriptor.key_columns.at(0));
        for (size_t start = 0; start < group.keys.size(); start += per_statement) {
            size_t count = std::min(per_statement, group.keys.size() - start);
            KeyCondition condition = in_list_condition(column, std::span(group.keys.data() + start, count));
            PlannedStatement statement { "UPDATE " + group.entry->descriptor.quoted_table() + " SET "
                    + group.assignments + " WHERE " + condition.text,
                group.values, group.entry->descriptor.table };
            statement.params.insert(statement.params.end(), condition.params.begin(), condition.params.end());
            out.push_back(std::move(statement));
        }
    }
    for (const Work& w : work) {
        std::vector<PlannedStatement> batches = delete_batches(w.entry->descriptor, w.deleted);
        out.insert(out.end(), batches.begin(), batches.end());
    }
    return plan;
}

DbResult<std::vector<PlannedStatement>> ModelContainer::commit()
{
    if (m_committing)
        return std::vector<PlannedStatement>();
    if (m_refresh_pending)
        if (DbResult<void> refreshed = refresh(); !refreshed)
            return zub::Err { refreshed.error() };
    if (m_pending.empty())
        return std::vector<PlannedStatement>();
    PendingEdits taken = std::exchange(m_pending, PendingEdits {});
    m_committing = true;
    PlannedCommit plan = plan_commit(taken, m_hook != nullptr);
    DbResult<void> result;
    if (!plan.statements.empty()) {
        result = with_connection([&](Driver& d) -> DbResult<void> {
            bool own_transaction = !m_in_admission;
            auto abandon = [&](DbResult<void> failure) {
                if (own_transaction) {
                    (void)d.rollback();
                    clear_hook_state();
                }
                return failure;
            };
            if (own_transaction) {
                if (DbResult<void> begun = d.begin(); !begun)
                    return begun;
                if (DbResult<void> admitted = begin_hook(d, 0); !admitted) {
                    (void)d.rollback();
                    return admitted;
                }
            }
            for (ChangeRecord& change : plan.changes)
                merge_change_record(m_hook_changes, std::move(change));
            for (const PlannedStatement& statement : plan.statements)
                if (DbResult<uint64_t> done = d.execute(statement.sql, statement.params); !done)
                    return abandon(zub::Err { done.error() });
            if (own_transaction) {
                if (DbResult<void> admitted = admit_hook(d, 0); !admitted)
                    return abandon(admitted);
                if (DbResult<void> done = d.commit(); !done)
                    return abandon(done);
            }
            return {};
        });
    }
    m_committing = false;
    if (!result) {
        PendingEdits later = std::exchange(m_pending, std::move(taken));
        m_pending.merge_later(later);
        set_last_error(result.error().display());
        return zub::Err { result.error() };
    }
    m_thresholds.clear();
    std::vector<std::type_index> written;
    for (RecordId id : taken.touched)
        if (const ModelEntry* entry = entry_for_collection(id.collection)) {
            if (std::find(written.begin(), written.end(), entry->type) == written.end())
                written.push_back(entry->type);
            if (taken.states.at(id).kind == PendingState::Kind::Deleted)
                m_pool.forget_record(entry->collection.word(), id.record.word());
        }
    for (model::Key collection : taken.touched_collections)
        if (const ModelEntry* entry = entry_for_collection(collection))
            if (std::find(written.begin(), written.end(), entry->type) == written.end())
                written.push_back(entry->type);
    std::sort(written.begin(), written.end());
    for (std::type_index type : written)
        evict_records(type, {}, false);
    set_last_error(std::nullopt);
    if (!m_in_admission)
        if (DbResult<void> refreshed = apply_refresh_request(); !refreshed)
            return zub::Err { refreshed.error() };
    return std::move(plan.statements);
}

DbResult<void> ModelContainer::begin_hook(Driver& driver, uint8_t flag)
{
    if (!m_hook)
        return {};
    m_hook_changes.clear();
    m_refresh_request = RefreshRequest::nothing();
    return m_hook->begin(driver, flag);
}

DbResult<void> ModelContainer::admit_hook(Driver& driver, uint8_t flag)
{
    if (!m_hook)
        return {};
    DbResult<RefreshRequest> request = m_hook->admit(driver, flag, std::exchange(m_hook_changes, {}));
    if (!request)
        return zub::Err { request.error() };
    m_refresh_request = std::move(*request);
    return {};
}

void ModelContainer::clear_hook_state()
{
    m_hook_changes.clear();
    m_refresh_request = RefreshRequest::nothing();
}

DbResult<void> ModelContainer::apply_refresh_request()
{
    RefreshRequest request = std::exchange(m_refresh_request, RefreshRequest::nothing());
    if (request.kind == RefreshRequest::Kind::Nothing)
        return {};
    m_refresh_pending = true;
    std::optional<std::string> table;
    if (request.kind == RefreshRequest::Kind::Table)
        table = request.table;
    DbResult<void> refreshed = refresh(table);
    if (refreshed)
        return {};
    Error failure { ErrorKind::CommittedRefreshFailed, refreshed.error().display() };
    set_last_error(failure.display());
    return zub::Err { std::move(failure) };
}

DbResult<void> ModelContainer::admission_commit(uint8_t flag)
{
    if (DbResult<std::vector<PlannedStatement>> written = commit(); !written)
        return zub::Err { written.error() };
    if (DbResult<void> admitted = with_connection([&](Driver& d) { return admit_hook(d, flag); }); !admitted)
        return admitted;
    return with_connection([](Driver& d) { return d.commit(); });
}

}
