#pragma once

#include <type_traits>
#include <utility>

#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/reactive/scope.hpp>

// Handler registration: a closure bound to the reactive scope that is current when it is
// registered. Once that scope is disposed the handler stays in its node's list but does nothing;
// the captured state goes with the last reference (when the node is removed).
namespace zub::core {

template <class F> class ScopedNodeHandler final : public NodeHandler {
public:
    ScopedNodeHandler(zub::reactive::ScopeKey owner, F body)
        : m_owner(owner)
        , m_body(std::move(body))
    {
    }
    void call(const NativeEvent& event) override
    {
        if (!zub::reactive::Scope::is_alive(m_owner))
            return;
        // The body gets a private, read-only copy of the event.
        const NativeEvent copy = event;
        zub::reactive::with_scope(m_owner, [&] { m_body(copy); });
    }
    zub::reactive::ScopeKey owner() const { return m_owner; }

private:
    zub::reactive::ScopeKey m_owner;
    F m_body;
};

// Registers the closure (called with a NativeEvent reference) on the node under the current scope;
// the accessor's tail then pumps queued events when the dirty flag was set.
template <class F> void on_node_event(NodeId node, F&& body)
{
    zub::reactive::ScopeKey owner = zub::reactive::current_scope();
    using Body = std::decay_t<F>;
    with_tree_call(&NativeTree::add_event_handler, node,
        std::make_shared<ScopedNodeHandler<Body>>(owner, Body(std::forward<F>(body))));
}

}
