#include <zub/pieces/scope_guard.hpp>

namespace zub::pieces {

ScopeGuard ScopeGuard::create()
{
    ScopeGuard guard;
    guard.m_alive = std::make_shared<bool>(true);
    guard.m_owner = zub::reactive::current_scope();
    zub::reactive::Scope::on_cleanup(guard.m_owner, [alive = guard.m_alive] { *alive = false; });
    // A guard made under a scope that is already gone is clear from the start.
    if (!zub::reactive::Scope::is_alive(guard.m_owner))
        *guard.m_alive = false;
    return guard;
}

std::function<void(const std::function<void()>&)> guarded_runner()
{
    ScopeGuard guard = ScopeGuard::create();
    return [guard](const std::function<void()>& callback) {
        if (guard.alive())
            zub::reactive::with_scope(guard.owner(), callback);
    };
}

ScopedContent build_in_child_scope(const std::function<BoxedPiece()>& content, NodeId parent)
{
    zub::reactive::ScopeKey scope = zub::reactive::Scope::new_child();
    NodeId node = zub::reactive::with_scope(scope, [&] { return build_piece(content(), parent); });
    return ScopedContent { scope, node };
}

InteractionState InteractionState::create(std::source_location created_at)
{
    return InteractionState {
        zub::reactive::Signal<bool>::create(false, created_at),
        zub::reactive::Signal<bool>::create(false, created_at),
        zub::reactive::Signal<bool>::create(false, created_at),
    };
}

}
