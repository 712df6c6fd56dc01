#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <zub/core/native_event.hpp>
#include <zub/core/native_tree.hpp>
#include <zub/core/node_id.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/scope.hpp>

// Owner-scoped callbacks: the road from a node back to the application. A callback remembers the
// scope that was current when it was made (its owner, by key: it never keeps the owner alive) and
// does nothing once that scope is gone.
namespace zub::pieces {

// A node handler that runs `Handler` on a private copy of each event of its node, with the owner
// as the current scope, while the owner is alive. The handler filters the event kinds itself.
template <class Handler> class ScopedCallback final : public zub::core::NodeHandler {
public:
    ScopedCallback(zub::reactive::ScopeKey owner, Handler handler)
        : m_owner(owner)
        , m_handler(std::move(handler))
    {
    }
    void call(const zub::core::NativeEvent& event) override
    {
        if (!zub::reactive::Scope::is_alive(m_owner))
            return;
        zub::core::NativeEvent copy = event;
        zub::reactive::with_scope(
            m_owner, [&] { m_handler(static_cast<const zub::core::NativeEvent&>(copy)); });
    }
    zub::reactive::ScopeKey owner() const { return m_owner; }

private:
    zub::reactive::ScopeKey m_owner;
    Handler m_handler;
};

// Registers the handler on the node, owned by the current scope, and pumps. Nothing removes a
// single callback: it stays on the node (dormant once its owner is gone) until the node goes.
void register_node_handler(zub::core::NodeId node, zub::core::NodeHandlerRef handler);

template <class Handler> void on_native_event(zub::core::NodeId node, Handler handler)
{
    register_node_handler(
        node, std::make_shared<ScopedCallback<Handler>>(zub::reactive::current_scope(), std::move(handler)));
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
