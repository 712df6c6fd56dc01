#pragma once

#include <cstdint>
#include <optional>

#include <zub/core/lists/tree_driver.hpp>

// An outline move in its three parts, and the five words it travels in between the tree piece,
// the native outline and automation: the moved key, 1 when there is a new parent (0 for the root
// level) and its key, 1 when there is a position among the new siblings and the position.
namespace zub::core {

struct TreeMove {
    uint64_t moved { 0 };
    std::optional<uint64_t> parent;
    std::optional<uint64_t> position;
    bool operator==(const TreeMove&) const = default;
};

inline TreeMoveRequest tree_move_request(const TreeMove& move)
{
    return tree_move_request(move.moved, move.parent, move.position);
}

inline TreeMove tree_move_of(const TreeMoveRequest& request)
{
    return TreeMove { request[0], request[1] ? std::optional<uint64_t>(request[2]) : std::nullopt,
        request[3] ? std::optional<uint64_t>(request[4]) : std::nullopt };
}

}
