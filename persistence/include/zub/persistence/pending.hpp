#pragma once

// What a container has not yet written: the records and collections its stores' edits touched.

#include <optional>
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
    std::vector<model::Key> touched_collections; // whole-store changes
    bool empty() const { return touched.empty() && touched_collections.empty(); }
    // Adds `later` after this one's entries (a record both touched keeps the combined state).
    void merge_later(const PendingEdits& later);
};

// Records one change of a store the container persists; others (and the reserved all-ones
// record) are ignored. A removal wins over earlier changes; a creation makes a whole-record write.
void record_pending_edit(
    PendingEdits& edits, const std::unordered_set<model::Key>& persisted, const model::ChangeRecord& change);

// One statement of a commit.
struct PlannedStatement {
    std::string sql;
    Values params;
    std::string table;
};

// The multi-row upserts of `rows` (each in column order), at most 900 parameters a statement.
std::vector<PlannedStatement> upsert_batches(const TableDescriptor& table, const std::vector<Values>& rows);
// "DELETE FROM t WHERE k IN (…)" of at most 900 keys a statement (one-column keys).
std::vector<PlannedStatement> delete_batches(
    const TableDescriptor& table, const std::vector<model::Key>& keys);

}
