#pragma once

#include <cstdint>
#include <functional>

namespace zub::reactive {

// A key into one of the runtime's slot maps: a slot index and the version the slot had when the
// key was handed out. A key names a record only while the slot still carries that version, so a
// disposed node or scope is recognised without any search. Keys are plain 8-byte values.
template <class Tag> struct SlotKey {
    uint32_t index { 0 };
    uint32_t version { 0 };

    // One 64-bit comparison rather than two 32-bit ones: keys are compared on every tracked read.
    friend constexpr bool operator==(SlotKey a, SlotKey b) { return a.packed() == b.packed(); }
    constexpr uint64_t packed() const { return uint64_t(version) << 32 | index; }
};

struct NodeTag { };
struct ScopeTag { };
using NodeKey = SlotKey<NodeTag>;
using ScopeKey = SlotKey<ScopeTag>;

// Pushed on the observer stack around untracked reads; names no node (version 0).
inline constexpr NodeKey NO_OBSERVER { 0, 0 };

// The parent of every root scope; never names a scope.
inline constexpr ScopeKey NULL_SCOPE { 0xFFFFFFFFu, 1 };

enum class NodeKind : uint8_t { Signal = 0, Memo = 1, Effect = 2 };

// Only ever raised by marking; set back to Clean by a memo refresh or by the drain.
enum class NodeState : uint8_t { Clean = 0, Check = 1, Dirty = 2 };

}

template <class Tag> struct std::hash<zub::reactive::SlotKey<Tag>> {
    size_t operator()(zub::reactive::SlotKey<Tag> key) const noexcept
    {
        return std::hash<uint64_t> {}((uint64_t(key.version) << 32) | key.index);
    }
};
