#pragma once

#include <functional>
#include <memory>

#include <zub/core/tree/node_id.hpp>
#include <zub/reactive/signal.hpp>

// Pull to refresh: the native pull on a container starts the application's refresh once, and the
// container's refreshing state lives in a signal that the application clears when it is done.
namespace zub::pieces {

using zub::core::NodeId;

using RefreshAction = std::shared_ptr<const std::function<void()>>;

// Registers the pull handler on the container's node under the current scope: a pull (a named
// event, or a flag change to on) while idle sets `refreshing` and runs the action; a pull while
// refreshing is ignored; a flag change to off ends the refresh.
void install_pull_refresh(NodeId node, zub::reactive::Signal<bool> refreshing, RefreshAction action);

}
