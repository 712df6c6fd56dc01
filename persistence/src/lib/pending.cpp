#include <zub/persistence/pending.hpp>

#include <algorithm>

namespace zub::persistence {

namespace {

    constexpr size_t PARAMETER_BUDGET = 900;

    void touch(PendingEdits& edits, RecordId id)
    {
        if (edits.states.emplace(id, PendingState {}).second)
            edits.touched.push_back(id);
    }

}

void record_pending_edit(
    PendingEdits& edits, const std::unordered_set<model::Key>& persisted, const model::ChangeRecord& change)
{
    if (change.path.empty() || persisted.count(change.path[0]) == 0)
        return;
    model::Key collection = change.path[0];
    if (change.path.size() == 1) {
        if (std::find(edits.touched_collections.begin(), edits.touched_collections.end(), collection)
            == edits.touched_collections.end())
            edits.touched_collections.push_back(collection);
        return;
    }
    model::Key record = change.path[1];
    if (record == model::Key::all_ones())
        return;
    RecordId id { collection, record };
    touch(edits, id);
    PendingState& state = edits.states[id];
    switch (change.kind) {
    case model::ChangeKind::Updated:
        if (state.kind == PendingState::Kind::Fields && change.path.size() >= 3) {
            std::string field(change.label);
            if (std::find(state.fields.begin(), state.fields.end(), field) == state.fields.end())
                state.fields.push_back(std::move(field));
        }
        break;
    case model::ChangeKind::Created:
        state = PendingState { PendingState::Kind::Written, {} };
        break;
    case model::ChangeKind::Removed:
        state = PendingState { PendingState::Kind::Deleted, {} };
        break;
    case model::ChangeKind::Moved:
        break;
    }
}

void PendingEdits::merge_later(const PendingEdits& later)
{
    for (RecordId id : later.touched) {
        const PendingState& next = later.states.at(id);
        auto [at, fresh] = states.emplace(id, next);
        if (fresh) {
            touched.push_back(id);
            continue;
        }
        PendingState& state = at->second;
        if (next.kind != PendingState::Kind::Fields) {
            state = next;
        } else if (state.kind == PendingState::Kind::Fields) {
            for (const std::string& field : next.fields)
                if (std::find(state.fields.begin(), state.fields.end(), field) == state.fields.end())
                    state.fields.push_back(field);
        }
    }
    for (model::Key collection : later.touched_collections)
        if (std::find(touched_collections.begin(), touched_collections.end(), collection)
            == touched_collections.end())
            touched_collections.push_back(collection);
}

std::vector<PlannedStatement> upsert_batches(const TableDescriptor& table, const std::vector<Values>& rows)
{
    std::vector<PlannedStatement> out;
    size_t per_statement = std::max<size_t>(1, PARAMETER_BUDGET / std::max<size_t>(1, table.columns.size()));
    for (size_t start = 0; start < rows.size(); start += per_statement) {
        size_t count = std::min(per_statement, rows.size() - start);
        PlannedStatement statement { upsert_statement(table, count), {}, table.table };
        statement.params.reserve(count * table.columns.size());
        for (size_t i = start; i < start + count; ++i)
            for (const SqlValue& value : rows[i])
                statement.params.push_back(value);
        out.push_back(std::move(statement));
    }
    return out;
}

std::vector<PlannedStatement> delete_batches(
    const TableDescriptor& table, const std::vector<model::Key>& keys)
{
    std::vector<PlannedStatement> out;
    std::string column = quote_identifier(table.key_columns.at(0));
    for (size_t start = 0; start < keys.size(); start += PARAMETER_BUDGET) {
        size_t count = std::min(PARAMETER_BUDGET, keys.size() - start);
        KeyCondition condition = in_list_condition(column, std::span(keys.data() + start, count));
        out.push_back({ "DELETE FROM " + table.quoted_table() + " WHERE " + condition.text,
            std::move(condition.params), table.table });
    }
    return out;
}

}
