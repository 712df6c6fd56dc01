#pragma once

// What a container has not yet written: the records and collections its stores' edits touched.

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <zub/model/change.hpp>
#include <zub/model/key.hpp>
#include <zub/persistence/sql_text.hpp>

namespace zub::persistence {

struct RecordId {
    model::Key collection;
    model::Key record;
    friend bool operator==(RecordId, RecordId) = default;
};
struct RecordIdHash {
    size_t operator()(RecordId id) const noexcept
    {
        return std::hash<model::Key>()(id.collection) ^ (std::hash<model::Key>()(id.record) << 1);
    }
};

// A record's pending state: changed fields (first change first), or the whole record, or gone.
struct PendingState {
    enum class Kind : uint8_t { Fields, Written, Deleted };
    Kind kind { Kind::Fields };
    std::vector<std::string> fields;
};

struct PendingEdits {
    std::vector<RecordId> touched; // first-touch order, no repeats
    std::unordered_map<RecordId, PendingState, RecordIdHash> states;
    std::unordered_map<model::Key, std::vector<model::Key>> by_collection; // first-touch order
    // The transaction labels the changes carried (static texts), without repeats.
    std::unordered_map<RecordId, std::vector<std::string_view>, RecordIdHash> record_labels;
    std::vector<model::Key> touched_collections; // whole-store changes
    std::unordered_map<model::Key, std::vector<std::string_view>> collection_labels;
    bool empty() const { return touched.empty() && touched_collections.empty(); }
    // Adds `later` after this one's entries (a record both touched keeps the combined state).
    void merge_later(const PendingEdits& later);
};

// Records one change of a store the container persists; others (and the reserved all-ones
// record) are ignored. A removal wins over earlier changes; a creation makes a whole-record write.
void record_pending_edit(
    PendingEdits& edits, const std::unordered_set<model::Key>& persisted, const model::ChangeRecord& change);

// One group of a commit's writes: the records one statement can serve together. The key of a
// group is its statement text, its tag and a hash of its values; values are confirmed equal.
struct StatementPart {
    std::string text;
    Values values;
};
struct WriteBatch {
    std::vector<model::Key> keys; // in the order added
    uint64_t tag { 0 };
    std::optional<StatementPart> statement;
};
struct BatchKey {
    std::string text;
    uint64_t tag { 0 };
    uint64_t hash { 0 };
    friend bool operator==(const BatchKey&, const BatchKey&) = default;
};
struct BatchKeyHash {
    size_t operator()(const BatchKey& key) const noexcept;
};
using BatchIndex = std::unordered_map<BatchKey, size_t, BatchKeyHash>;

// FNV-1a (multiplier 0x1000000001B3) over each value's kind byte and payload: integers and the
// bits of reals as 8 little-endian bytes, texts and blobs as their bytes, nothing for NULL.
uint64_t hash_values(std::span<const SqlValue> values);
// Adds `key` to the batch of the same text, tag and equal values, or appends a new batch; answers
// the batch's position.
size_t batch_pending_write(std::vector<WriteBatch>& batches, BatchIndex& index, model::Key key, uint64_t tag,
    std::optional<StatementPart> statement);

// One record a commit wrote: its key condition's values, the labels its changes carried, the
// statement and the table.
struct ExecutedWrite {
    Values key;
    std::vector<std::string_view> labels;
    std::string sql;
    std::string table;
};
// Appends the write of record `id` to `log` when `keep` is set (else the text is dropped).
void log_executed_write(bool keep, std::vector<ExecutedWrite>& log, const TableDescriptor& table,
    const KeyConditionWriter& key_writer, RecordId id, const PendingEdits& edits, std::string sql);

// One statement of a commit.
struct PlannedStatement {
    std::string sql;
    Values params;
    std::string table;
};

// The multi-row upserts of `rows` (each in column order), at most 900 parameters a statement.
std::vector<PlannedStatement> upsert_batches(const TableDescriptor& table, const std::vector<Values>& rows);

}
