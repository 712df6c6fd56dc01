#include <zub/persistence/pending.hpp>

#include <algorithm>
#include <bit>

namespace zub::persistence {

namespace {

    constexpr size_t PARAMETER_BUDGET = 900;

    void touch(PendingEdits& edits, RecordId id)
    {
        if (edits.states.emplace(id, PendingState {}).second) {
            edits.touched.push_back(id);
            edits.by_collection[id.collection].push_back(id.record);
        }
    }

    void add_label(std::vector<std::string_view>& labels, std::optional<std::string_view> label)
    {
        if (label && std::find(labels.begin(), labels.end(), *label) == labels.end())
            labels.push_back(*label);
    }

    void add_labels(std::vector<std::string_view>& into, const std::vector<std::string_view>& more)
    {
        for (std::string_view label : more)
            add_label(into, label);
    }

    void append_le(uint64_t& hash, uint64_t word)
    {
        for (int i = 0; i < 8; ++i)
            hash = (hash ^ ((word >> (8 * i)) & 0xFF)) * 0x1000000001B3ull;
    }

    void append_bytes(uint64_t& hash, const uint8_t* bytes, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 0x1000000001B3ull;
    }

}

void record_pending_edit(
    PendingEdits& edits, const std::unordered_set<model::Key>& persisted, const model::ChangeRecord& change)
{
    if (change.path.empty() || persisted.count(change.path[0]) == 0)
        return;
    model::Key collection = change.path[0];
    std::optional<std::string_view> label;
    if (change.transaction_label)
        label = *change.transaction_label;
    if (change.path.size() == 1) {
        if (std::find(edits.touched_collections.begin(), edits.touched_collections.end(), collection)
            == edits.touched_collections.end())
            edits.touched_collections.push_back(collection);
        add_label(edits.collection_labels[collection], label);
        return;
    }
    model::Key record = change.path[1];
    if (record == model::Key::all_ones())
        return;
    RecordId id { collection, record };
    touch(edits, id);
    add_label(edits.record_labels[id], label);
    PendingState& state = edits.states[id];
    switch (change.kind) {
    case model::ChangeKind::Updated:
        if (state.kind == PendingState::Kind::Fields && change.path.size() == 2 && !state.fields.empty()) {
            // The record changed as a whole after some of its fields did: writing only those fields
            // would lose the rest.
            state = PendingState { PendingState::Kind::Written, {} };
        } else if (state.kind == PendingState::Kind::Fields && change.path.size() >= 3) {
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
        if (auto labels = later.record_labels.find(id); labels != later.record_labels.end())
            add_labels(record_labels[id], labels->second);
        auto [at, fresh] = states.emplace(id, next);
        if (fresh) {
            touched.push_back(id);
            by_collection[id.collection].push_back(id.record);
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
    for (const auto& [collection, labels] : later.collection_labels)
        add_labels(collection_labels[collection], labels);
}

size_t BatchKeyHash::operator()(const BatchKey& key) const noexcept
{
    size_t h = std::hash<std::string>()(key.text);
    h = h * 31 + std::hash<uint64_t>()(key.tag);
    return h * 31 + std::hash<uint64_t>()(key.hash);
}

uint64_t hash_values(std::span<const SqlValue> values)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const SqlValue& value : values) {
        uint8_t kind = uint8_t(value.kind());
        append_bytes(hash, &kind, 1);
        if (const int64_t* i = value.as_int())
            append_le(hash, uint64_t(*i));
        else if (const double* r = value.as_real())
            append_le(hash, std::bit_cast<uint64_t>(*r));
        else if (const std::string* t = value.as_text())
            append_bytes(hash, reinterpret_cast<const uint8_t*>(t->data()), t->size());
        else if (const std::vector<uint8_t>* b = value.as_blob())
            append_bytes(hash, b->data(), b->size());
    }
    return hash;
}

size_t batch_pending_write(std::vector<WriteBatch>& batches, BatchIndex& index, model::Key key, uint64_t tag,
    std::optional<StatementPart> statement)
{
    BatchKey batch_key { statement ? statement->text : std::string(), tag,
        statement ? hash_values(statement->values) : 0 };
    if (auto found = index.find(batch_key); found != index.end()) {
        WriteBatch& batch = batches[found->second];
        bool same = !batch.statement && !statement;
        if (batch.statement && statement)
            same = values_equal(batch.statement->values, statement->values);
        if (same) {
            batch.keys.push_back(key);
            return found->second;
        }
    }
    size_t position = batches.size();
    index.insert_or_assign(std::move(batch_key), position);
    batches.push_back(WriteBatch { { key }, tag, std::move(statement) });
    return position;
}

void log_executed_write(bool keep, std::vector<ExecutedWrite>& log, const TableDescriptor& table,
    const KeyConditionWriter& key_writer, RecordId id, const PendingEdits& edits, std::string sql)
{
    if (!keep)
        return;
    model::Key one[] = { id.record };
    ExecutedWrite write { key_writer.condition(one).params, {}, std::move(sql), table.table };
    if (auto labels = edits.record_labels.find(id); labels != edits.record_labels.end())
        write.labels = labels->second;
    log.push_back(std::move(write));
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

}
