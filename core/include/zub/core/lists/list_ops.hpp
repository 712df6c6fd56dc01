#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Changes to a native list's sequence of flat entries (rows, section headers and decorations).
namespace zub::core {

enum class ListOpTag : uint64_t { Insert = 0, Remove = 1, Move = 2 };

// Insert: a new entry at `a`. Remove: the entry at `a`. Move: the entry at `a` is taken out and
// put at `b`, counted in the sequence without it. A list of ops is applied in order.
struct ListOp {
    uint64_t tag { 0 };
    uint64_t a { 0 };
    uint64_t b { 0 };

    static ListOp insert(uint64_t position) { return { uint64_t(ListOpTag::Insert), position, 0 }; }
    static ListOp remove(uint64_t position) { return { uint64_t(ListOpTag::Remove), position, 0 }; }
    static ListOp move(uint64_t from, uint64_t to) { return { uint64_t(ListOpTag::Move), from, to }; }
    bool operator==(const ListOp&) const = default;
};

// The most entries one incremental update may insert, move or remove; a larger change reloads.
inline constexpr uint64_t max_incremental_list_changes = 512;

// The ops that turn the entry keys `old_keys` into `new_keys`: the Removes first, in descending
// position, then Moves and Inserts. None when the native list must reload instead: duplicate keys
// on either side, no key in common, exactly one side empty, or more than 512 changes.
std::optional<std::vector<ListOp>> diff_entry_keys(
    const std::vector<uint64_t>& old_keys, const std::vector<uint64_t>& new_keys);

}
