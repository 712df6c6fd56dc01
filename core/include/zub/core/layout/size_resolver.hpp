#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <zub/core/tree/node_id.hpp>
#include <zub/core/tree/props.hpp>

// Per-node callbacks that turn a node's final size into a property update (corner radii or gradients
// that depend on the size), consulted by the tree whenever it applies a changed frame.
namespace zub::core {

using SizeResolver = std::shared_ptr<const std::function<PropsValue(double width, double height)>>;

// Stores the resolver for the node, replacing (and releasing) an earlier one.
void register_size_resolver(NodeId node, SizeResolver resolver);
// Removes and releases the node's resolver, if any.
void unregister_size_resolver(NodeId node);
// Registers the resolver and, in the current owner scope, a cleanup that removes it when the scope is
// disposed. The cleanup leaves alone a resolver registered later for the same node.
void register_size_resolver_for_scope(NodeId node, SizeResolver resolver);

// The update the node's resolver gives for that size; none when the node has no resolver. The
// registry stays borrowed during the call: registering from inside a resolver panics with
// "already borrowed".
std::optional<PropsValue> resolve_size(NodeId node, double width, double height);

bool has_size_resolver(NodeId node);

}
