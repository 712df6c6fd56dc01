#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <zub/model/key.hpp>
#include <zub/model/shared_value.hpp>

namespace zub::model {

enum class ChangeKind : uint8_t { Updated = 0, Created = 1, Removed = 2, Moved = 3 };

// Labels and field names are static text: records and undo entries keep views of them.
using StaticText = std::string_view;

// One change: handed to the change listeners, in registration order, before the readers of the
// changed place are woken.
struct ChangeRecord {
    // [collection] for the whole store, [collection, record] or [collection, all-ones] for record
    // and membership changes, [collection, record, field] for a field.
    std::vector<Key> path;
    StaticText label;
    SharedValue before;
    SharedValue after;
    // The thread's transaction label when the record was made ("undo", "redo", "worker-read",
    // "database"); records that carry one are not user edits.
    std::optional<StaticText> transaction_label;
    ChangeKind kind { ChangeKind::Updated };
};

}
