#pragma once

#include <vector>

#include <zub/core/tree/node_id.hpp>

// The in-content search hosts of each window: the navigation nodes that show their search field
// inside their own content rather than in the window's toolbar, in registration order. The lists
// are per UI thread and emptied whenever a tree is installed.
namespace zub::core {

// Adds the node to the hosts of the window whose content is being built (current_window_root);
// a node already registered there is not added again.
void register_search_host(NodeId node);
// Removes the node from every window's hosts; an unknown node changes nothing.
void unregister_search_host(NodeId node);
// The hosts of one window, in registration order.
std::vector<NodeId> search_hosts(NodeId window_root);
// Forgets every host (the navigation reset of a tree install does this).
void reset_search_hosts();

}
