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

// A change confined to one place of the sequence, found by setting aside what both sequences share
// at their ends: one run of entries inserted, removed or replaced by entries not among the ones
// it replaces (at most 64 then), or one entry moved across the run. Its ops are positional: they
// hold whatever the keys outside the run are, duplicates included.
struct PositionalChange {
    enum class Shape : uint8_t { Splice = 0, MoveForward = 1, MoveBackward = 2 };
    Shape shape { Shape::Splice };
    // The first position that differs; the old entries from there that go (a move: the run the
    // entry crosses, itself included); the new entries that come.
    uint64_t start { 0 };
    uint64_t removed { 0 };
    uint64_t inserted { 0 };
    std::vector<ListOp> ops;

    // Where the old entry at `position` stands after the change; none when it went.
    std::optional<uint64_t> new_position(uint64_t position) const;
};

// The change between the two sequences when it has one of those shapes (equal sequences give an
// empty change); none otherwise, when exactly one side is empty, or past 512 changed entries.
// Costs one comparison of the shared ends and work in the size of the run.
std::optional<PositionalChange> positional_change(
    const std::vector<uint64_t>& old_keys, const std::vector<uint64_t>& new_keys);

}
