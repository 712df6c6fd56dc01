#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/borrow_cell.hpp>
#include <zub/core/node_id.hpp>

// Finding a list's rows from nothing but its node: the event sink turns row indices into row keys
// before it queues a list event. (A piece's own reorder rules are registered with the list guards.)
namespace zub::core {

struct ListRowEntry {
    uint8_t present { 0 }; // 1 = present
    uint64_t key { 0 };
};

// The row table of a list's shared record. The list module derives its record from this and brings
// the table up to date with its data in refresh_rows().
class ListState {
public:
    virtual ~ListState() = default;
    virtual void refresh_rows() { }
    BorrowCell<std::vector<ListRowEntry>> rows;
};

// Prunes the entries whose state has no strong holder left, then remembers a weak reference to the
// state under the list node's key.
void register_list_state(NodeId list, const std::shared_ptr<ListState>& state);
std::shared_ptr<ListState> list_state_for(uint64_t list_key);
size_t list_state_entries();

// The row keys of the indices that are in range and present, in the order of the indices; the table
// is refreshed before each index is looked at.
std::vector<uint64_t> row_keys_for_indices(ListState& state, const std::vector<int64_t>& indices);
// The key of one row, when it is in range and present.
std::optional<uint64_t> row_key_for_index(ListState& state, int64_t index);

}
