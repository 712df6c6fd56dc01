#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <zub/core/tree/node_id.hpp>

// Bindings whose tree call must not run inside the drain that noticed the change: each run that
// finds a new value posts one job through the main poster, and the job makes the tree call in a
// later turn of the main loop. A job names its node by id only, so a node removed meanwhile makes
// it do nothing; jobs run in the order they were posted, so the node ends in the last one's state.
// Posting before the backend started panics with "zub-reactive: no main poster installed (backend
// not started)".
namespace zub::pieces {

using zub::core::NodeId;

// The selected rows of a mounted list are the rows whose keys `keys` yields (computed tracked);
// keys that no row has are ignored. The first run posts even an empty selection, later runs post
// only a key list that differs in length, order or any key.
void bind_list_selection(NodeId list, std::function<std::vector<uint64_t>()> keys);

// The keyboard focus of `node` follows `wanted` (computed tracked). `focused` is what the native
// side last reported (the focus decorator's handler keeps it). A change posts a job only when the
// node's focus differs from it; a flag that starts false posts nothing at build.
void bind_focus(NodeId node, std::function<bool()> wanted, std::shared_ptr<const bool> focused);

}
