#include <zub/pieces/callbacks.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

GuardedCallback::GuardedCallback(std::function<void()> action, std::optional<ValueSource<bool>> enabled)
    : m_action(std::make_shared<const std::function<void()>>(std::move(action)))
    , m_owner(zub::reactive::current_scope())
    , m_enabled(std::move(enabled))
{
}

bool GuardedCallback::operator()() const
{
    return zub::reactive::untrack([&] {
        if (!zub::reactive::Scope::is_alive(m_owner))
            return false;
        if (m_enabled && !m_enabled->evaluate())
            return false;
        (*m_action)();
        return true;
    });
}

}
