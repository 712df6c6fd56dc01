#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zub::core {

// The key of a tree node: a slot index and the slot's generation. The version is odd while the
// slot holds a node, so an id is never handed out twice and a stale id never reaches a newer node.
struct NodeId {
    uint32_t index { 0xFFFFFFFFu };
    uint32_t version { 1 };

    // The id that means "no node": index all ones, version 1. Parent of every parentless node.
    static constexpr NodeId null() { return NodeId {}; }

    // The 64-bit form that events, backend hooks and diagnostics carry: version high, index low.
    constexpr uint64_t key() const { return (uint64_t(version) << 32) | index; }
    static constexpr NodeId from_key(uint64_t key)
    {
        return NodeId { uint32_t(key & 0xFFFFFFFFu), uint32_t(key >> 32) };
    }

    constexpr bool is_null() const { return index == 0xFFFFFFFFu && version == 1; }
    constexpr bool operator==(const NodeId&) const = default;

    // "NodeId(<decimal 64-bit form>)".
    std::string to_string() const;
};

// The node key with every bit set addresses the window root (lifecycle phases, window close,
// menu actions and asynchronous completions).
inline constexpr uint64_t WINDOW_ROOT_KEY = ~uint64_t(0);

struct NodeIdHash {
    size_t operator()(const NodeId& id) const noexcept { return std::hash<uint64_t> {}(id.key()); }
};

}
