#pragma once

// The admission hook: an object a container asks, inside each write transaction, whether the
// transaction may begin and whether it may commit, and what committed state it changed itself.

#include <cstdint>
#include <string>
#include <vector>

#include <zub/persistence/driver.hpp>
#include <zub/persistence/error.hpp>
#include <zub/persistence/values.hpp>

namespace zub::persistence {

// What the hook is told about one record of a transaction.
struct ChangeRecord {
    enum class Kind : uint8_t { Written, Fields, Deleted, StoreWide };
    std::string table;
    Values key;
    std::vector<std::string> columns; // the changed columns
    Kind kind { Kind::Written };
    std::vector<std::string> fields; // of a Fields record

    friend bool operator==(const ChangeRecord&, const ChangeRecord&) = default;
};

// Adds `next` to a transaction's list: a record of the same table and an equal key is merged into
// the one listed (columns united, the kinds combined), any other is appended.
void merge_change_record(std::vector<ChangeRecord>& list, ChangeRecord next);

// What the container re-reads after COMMIT because the hook changed the file on its own.
struct RefreshRequest {
    enum class Kind : uint8_t { Nothing, Everything, Table };
    Kind kind { Kind::Nothing };
    std::string table;

    static RefreshRequest nothing() { return {}; }
    static RefreshRequest everything() { return { Kind::Everything, {} }; }
    static RefreshRequest of_table(std::string table) { return { Kind::Table, std::move(table) }; }
};

class AdmissionHook {
public:
    virtual ~AdmissionHook() = default;
    // Called right after BEGIN; a failure rolls the transaction back.
    virtual DbResult<void> begin(Driver& driver, uint8_t flag) = 0;
    // Called just before COMMIT with the transaction's records; a failure rolls it back.
    virtual DbResult<RefreshRequest> admit(Driver& driver, uint8_t flag, std::vector<ChangeRecord> changes)
        = 0;
};

}
