#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <zub/core/lists/list_model.hpp>
#include <zub/core/lists/list_nodes.hpp>
#include <zub/core/lists/list_ops.hpp>
#include <zub/core/tree/node_id.hpp>

// Turning a changed row set into changes the native list can animate, and pointing the cells that
// stay bound at their rows' new indices.
namespace zub::core {

enum class RowKeysOutcome : uint8_t {
    // No list on the node, or nothing changed at entry level (the bound cells are still rebound).
    Unchanged = 0,
    Applied = 1,
    Reloaded = 2,
};

// The rows of a changed list, [first, end), whose data may differ from what the row with their key
// held before; every row outside is the row it was.
struct RowSpan {
    uint64_t first { 0 };
    uint64_t end { 0 };
    bool contains(uint64_t row) const { return first <= row && row < end; }
    bool operator==(const RowSpan&) const = default;
};

// Compares the entries of the list before and after (row keys and, for a list with sections, the
// section key of every row) and hands the native list the ops between them, or a reload when the
// change cannot be expressed; then rebinds the bound cells unless it reloaded. `changed`, when
// known, spares the cells of the rows outside it a rebind.
RowKeysOutcome apply_row_keys(NodeId node, const std::vector<uint64_t>& old_keys,
    const std::optional<std::vector<uint64_t>>& old_sections, const std::vector<uint64_t>& new_keys,
    const std::optional<std::vector<uint64_t>>& new_sections, std::optional<RowSpan> changed = std::nullopt);

// Points every bound row and section-header cell at the current index of the entry it shows, then
// lays out again those whose content changed; cells whose entry is gone are left alone.
void rebind_bound_cells(NodeId node);

// After a change at one place of a list without sections or decorations, whose rows now have
// `keys`: points every bound row cell at the row its old row moved to, then lays out again those
// whose content changed. A cell whose content has no rebind, whose row is outside `changed`, or
// whose content still shows its row as the row is, only learns its new index.
void rebind_shifted_cells(NodeId node, const PositionalChange& change, const std::vector<uint64_t>& keys,
    std::optional<RowSpan> changed = std::nullopt);

}
