#pragma once

#include <vector>

#include <zub/reactive/runtime.hpp>

namespace zub::reactive {

// A few emptied node lists of disposed scopes are kept, each no longer than a large list row
// needs, so that the scopes of one page build or row and the next fill them instead of growing
// new ones; a new scope starts with one of them.
inline constexpr size_t KEPT_NODE_LISTS = 16;
inline constexpr size_t KEPT_NODE_LIST_CAPACITY = 1024;

// Empties a disposed scope's node list and keeps it for a later scope when there is room.
void keep_node_list(std::vector<NodeKey>& nodes);

// Removes the nodes of a disposed scope (`nodes`, its list, which is emptied and kept for a
// later scope), appending their cleanups to `cleanups`.
void remove_scope_nodes(Runtime& rt, std::vector<NodeKey>& nodes, std::vector<OnceFn>& cleanups);

}
