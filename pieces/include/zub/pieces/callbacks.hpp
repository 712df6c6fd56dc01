#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_handler.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/scope.hpp>

// Owner-scoped callbacks: the road from a node back to the application. A callback remembers the
// scope that was current when it was made (its owner, by key: it never keeps the owner alive) and
// does nothing once that scope is gone.
namespace zub::pieces {

// Registers the handler (called with a read-only copy of each event of its node, the owner as the
// current scope, while the owner is alive) on the node, owned by the current scope; the handler
// filters the event kinds itself. Nothing removes a single callback: it stays on the node
// (dormant once its owner is gone) until the node goes.
template <class Handler> void on_native_event(zub::core::NodeId node, Handler handler)
{
    zub::core::on_node_event(node, std::move(handler));
}

// A command's activation: runs the action (untracked, once) only while the owner scope is alive
// and the enabled source says yes, and reports whether it ran.
class GuardedCallback {
public:
    GuardedCallback(std::function<void()> action, std::optional<ValueSource<bool>> enabled = std::nullopt);
    bool operator()() const;
    zub::reactive::ScopeKey owner() const { return m_owner; }

private:
    std::shared_ptr<const std::function<void()>> m_action;
    zub::reactive::ScopeKey m_owner;
    std::optional<ValueSource<bool>> m_enabled;
};

}
