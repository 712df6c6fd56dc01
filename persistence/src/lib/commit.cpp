#include <zub/persistence/container.hpp>

#include <algorithm>

namespace zub::persistence {

namespace {

    constexpr size_t PARAMETER_BUDGET = 900;

    // What a group of a commit writes, kept in its batch's tag beside the model's position.
    enum class GroupKind : uint64_t { Upsert = 0, Update = 1, Delete = 2 };
    uint64_t group_tag(size_t model, GroupKind kind) { return uint64_t(model) << 2 | uint64_t(kind); }
    GroupKind group_kind(uint64_t tag) { return GroupKind(tag & 3); }

    // A place in one of the commit's two ordered lists: a batch of records, or a statement of one.
    struct Step {
        std::optional<size_t> batch;
        PlannedStatement single;
    };

    ChangeRecord change_record(const ModelEntry& entry, model::Key key, ChangeRecord::Kind kind,
        std::vector<std::string> columns, std::vector<std::string> fields = {})
    {
        model::Key one[] = { key };
        return ChangeRecord { entry.descriptor.table, entry.key_writer->condition(one).params,
            std::move(columns), kind, std::move(fields) };
    }

    PlannedStatement keyed_statement(
        const ModelEntry& entry, std::string head, Values params, std::span<const model::Key> keys)
    {
        KeyCondition condition = entry.key_writer->condition(keys);
        PlannedStatement statement { std::move(head) + " WHERE " + condition.text, std::move(params),
            entry.descriptor.table };
        statement.params.insert(statement.params.end(), condition.params.begin(), condition.params.end());
        return statement;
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
    auto position_of = [&](const ModelEntry* entry) { return size_t(entry - m_entries.data()); };

    // 1. Store-wide writes: one upsert per record, at once.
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

    // 2. Records, in first-change order: writes into list A, deletions into list B.
    std::vector<WriteBatch> batches;
    BatchIndex index;
    std::unordered_map<size_t, std::vector<Values>> upsert_rows; // by batch
    std::vector<Step> writes;
    std::vector<Step> deletions;
    auto join
        = [&](std::vector<Step>& list, model::Key key, uint64_t tag, std::optional<StatementPart> part) {
              size_t before = batches.size();
              size_t at = batch_pending_write(batches, index, key, tag, std::move(part));
              if (batches.size() > before)
                  list.push_back(Step { at, {} });
              return at;
          };
    for (RecordId id : edits.touched) {
        const ModelEntry* entry = entry_for_collection(id.collection);
        if (!entry || std::find(store_wide.begin(), store_wide.end(), entry) != store_wide.end())
            continue;
        const TableDescriptor& table = entry->descriptor;
        bool single_key = table.key_columns.size() == 1;
        const PendingState& state = edits.states.at(id);
        switch (state.kind) {
        case PendingState::Kind::Written:
            if (std::optional<Values> row = entry->hooks.row(id.record)) {
                size_t at
                    = join(writes, id.record, group_tag(position_of(entry), GroupKind::Upsert), std::nullopt);
                upsert_rows[at].push_back(std::move(*row));
                note(change_record(*entry, id.record, ChangeRecord::Kind::Written, table.columns));
            }
            break;
        case PendingState::Kind::Deleted: {
            note(change_record(*entry, id.record, ChangeRecord::Kind::Deleted, {}));
            if (single_key) {
                join(deletions, id.record, group_tag(position_of(entry), GroupKind::Delete), std::nullopt);
                break;
            }
            model::Key one[] = { id.record };
            deletions.push_back(Step {
                std::nullopt, keyed_statement(*entry, "DELETE FROM " + table.quoted_table(), {}, one) });
            break;
        }
        case PendingState::Kind::Fields: {
            std::optional<Values> row = entry->hooks.row(id.record);
            if (!row)
                break;
            if (state.fields.empty()) {
                for (PlannedStatement& one : upsert_batches(table, { *row }))
                    writes.push_back(Step { std::nullopt, std::move(one) });
                note(change_record(*entry, id.record, ChangeRecord::Kind::Written, table.columns));
                break;
            }
            StatementPart part;
            std::vector<std::string> assigned;
            for (const std::string& field : state.fields) {
                auto at = std::find(table.columns.begin(), table.columns.end(), field);
                if (at == table.columns.end())
                    continue;
                size_t position = size_t(at - table.columns.begin());
                SqlValue value = value_at(*row, position);
                if (table.is_deferred(position) && value.is_null())
                    continue; // a pooled value not in memory keeps what the file holds
                part.text += (part.text.empty() ? "" : ", ") + quote_identifier(field) + " = ?";
                part.values.push_back(std::move(value));
                assigned.push_back(field);
            }
            if (part.text.empty())
                break;
            note(change_record(*entry, id.record, ChangeRecord::Kind::Fields, assigned, state.fields));
            if (single_key) {
                join(writes, id.record, group_tag(position_of(entry), GroupKind::Update), std::move(part));
                break;
            }
            model::Key one[] = { id.record };
            writes.push_back(Step { std::nullopt,
                keyed_statement(*entry, "UPDATE " + table.quoted_table() + " SET " + part.text,
                    std::move(part.values), one) });
            break;
        }
        }
    }

    // 3. List A, then list B, each step expanded in place: deletions run after every write.
    auto emit = [&](std::vector<Step>& list) {
        for (Step& step : list) {
            if (!step.batch) {
                out.push_back(std::move(step.single));
                continue;
            }
            const WriteBatch& batch = batches[*step.batch];
            const ModelEntry& entry = m_entries[batch.tag >> 2];
            const TableDescriptor& table = entry.descriptor;
            switch (group_kind(batch.tag)) {
            case GroupKind::Upsert:
                for (PlannedStatement& statement : upsert_batches(table, upsert_rows[*step.batch]))
                    out.push_back(std::move(statement));
                break;
            case GroupKind::Update:
            case GroupKind::Delete: {
                bool update = group_kind(batch.tag) == GroupKind::Update;
                std::string head = update ? "UPDATE " + table.quoted_table() + " SET " + batch.statement->text
                                          : "DELETE FROM " + table.quoted_table();
                Values params = update ? batch.statement->values : Values {};
                size_t per_statement
                    = PARAMETER_BUDGET > params.size() ? PARAMETER_BUDGET - params.size() : 1;
                for (size_t start = 0; start < batch.keys.size(); start += per_statement) {
                    size_t count = std::min(per_statement, batch.keys.size() - start);
                    out.push_back(
                        keyed_statement(entry, head, params, std::span(batch.keys.data() + start, count)));
                }
                break;
            }
            }
        }
    };
    emit(writes);
    emit(deletions);
    return plan;
}

DbResult<std::vector<PlannedStatement>> ModelContainer::commit()
{
    if (m_committing)
        return std::vector<PlannedStatement>();
    if (m_refresh_pending)
        if (DbResult<void> refreshed = refresh(); !refreshed)
            return zub::Err { refreshed.error() };
    if (m_pending.empty()) {
        rerun_after_commit({}); // only the queries an edit marked
        return std::vector<PlannedStatement>();
    }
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
        if (const ModelEntry* entry = entry_for_collection(id.collection))
            written.push_back(entry->type);
    for (model::Key collection : taken.touched_collections)
        if (const ModelEntry* entry = entry_for_collection(collection))
            written.push_back(entry->type);
    std::sort(written.begin(), written.end());
    written.erase(std::unique(written.begin(), written.end()), written.end());
    for (std::type_index type : written)
        evict_records(type, {}, false);
    retain_pooled_values(taken);
    if (reread_requested_tables())
        set_last_error(std::nullopt);
    rerun_after_commit(plan.statements);
    if (!m_in_admission)
        if (DbResult<void> refreshed = apply_refresh_request(); !refreshed)
            return zub::Err { refreshed.error() };
    return std::move(plan.statements);
}

bool ModelContainer::reread_requested_tables()
{
    for (int round = 0; round < 16 && !m_reread.empty(); ++round) {
        std::vector<std::string> names = std::exchange(m_reread, {});
        DbResult<void> reread;
        m_reloading = true;
        try {
            for (const std::string& name : names)
                if (reread = reload_committed_rows(name); !reread)
                    break;
        } catch (...) {
            m_reloading = false;
            throw;
        }
        m_reloading = false;
        if (!reread) {
            set_last_error(reread.error().display());
            return false;
        }
        clear_relation_caches_for(*this, names);
        rerun_for_changed_tables(names);
    }
    return true;
}

void ModelContainer::retain_pooled_values(const PendingEdits& written)
{
    for (const ModelEntry& entry : m_entries) {
        if (!std::any_of(entry.declaration->columns.begin(), entry.declaration->columns.end(),
                [](const ColumnDeclaration& column) { return column.pooled; }))
            continue;
        std::vector<model::Key> committed;
        bool whole_store = std::find(written.touched_collections.begin(), written.touched_collections.end(),
                               entry.collection)
            != written.touched_collections.end();
        if (whole_store)
            committed = entry.hooks.resident_keys();
        else if (auto keys = written.by_collection.find(entry.collection);
                 keys != written.by_collection.end())
            for (model::Key key : keys->second)
                if (written.states.at(RecordId { entry.collection, key }).kind != PendingState::Kind::Deleted)
                    committed.push_back(key);
        for (PooledValue& value : entry.hooks.pooled_values(committed))
            m_pool.retain(PoolKey { entry.collection.word(), value.key.word(), value.field },
                std::move(value.bytes), VALUE_POOL_BUDGET);
    }
    for (RecordId id : written.touched)
        if (written.states.at(id).kind == PendingState::Kind::Deleted)
            m_pool.forget_record(id.collection.word(), id.record.word());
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
