#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <zub/pieces/piece.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

// Closures that the toolkit calls later (drag sources, drop targets) and content built in a
// scope of its own. A guard tells them whether the scope that made them still lives.
namespace zub::pieces {

// Set from creation until the owner scope is disposed, clear forever after.
class ScopeGuard {
public:
    // A guard on the current scope.
    static ScopeGuard create();
    bool alive() const { return *m_alive; }
    zub::reactive::ScopeKey owner() const { return m_owner; }

private:
    std::shared_ptr<bool> m_alive;
    zub::reactive::ScopeKey m_owner;
};

// A drag-source closure: runs the application's payload closure under its owner scope while the
// owner lives, and answers none (no drag starts) once it is gone.
template <class Payload>
std::function<std::optional<Payload>(double, double)> guarded_drag_source(
    std::function<std::optional<Payload>(double, double)> payload)
{
    ScopeGuard guard = ScopeGuard::create();
    return [guard, payload = std::move(payload)](double x, double y) -> std::optional<Payload> {
        if (!guard.alive())
            return std::nullopt;
        return zub::reactive::with_scope(guard.owner(), [&] { return payload(x, y); });
    };
}

// A drop-target runner: runs the given callback under the owner scope while it lives.
std::function<void(const std::function<void()>&)> guarded_runner();

// Content built in its own child scope of the current scope: the closure makes the piece under
// that scope and it is built under the parent. Disposing the returned scope takes down what the
// content created.
struct ScopedContent {
    zub::reactive::ScopeKey scope;
    NodeId node;
};
ScopedContent build_in_child_scope(const std::function<BoxedPiece()>& content, NodeId parent);

// The hover, press and focus flags that style closures read; all start false.
struct InteractionState {
    zub::reactive::Signal<bool> hovered;
    zub::reactive::Signal<bool> pressed;
    zub::reactive::Signal<bool> focused;

    static InteractionState create(std::source_location created_at = std::source_location::current());
};

}
