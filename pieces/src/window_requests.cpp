#include <memory>
#include <utility>

#include <zub/core/input/shield.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/windows/cover_hold.hpp>
#include <zub/core/windows/status_bar.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/nav_driver.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

// Requests a piece makes of the window and navigation while its scope lives: a system-back
// handler, the status bar's state and a lock against dismissing what it is shown in. Each is made
// before the piece is built (so it is in force while the piece builds), builds the piece in place
// and is undone by a cleanup on the building scope.
namespace zub::pieces {

namespace {

    class BackHandlerModifier final : public Modifier {
    public:
        BackHandlerModifier(std::function<void()> action, BoolSource enabled)
            : m_action(std::move(action))
            , m_enabled(std::move(enabled))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            // Anchored at the parent: the handler stands for the place the piece is built in.
            nav::register_destination(parent, std::move(m_enabled), std::move(m_action));
            return build_piece(std::move(inner), parent);
        }

    private:
        std::function<void()> m_action;
        BoolSource m_enabled;
    };

    class StatusBarModifier final : public Modifier {
    public:
        explicit StatusBarModifier(BoolSource hidden)
            : m_hidden(std::move(hidden))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            bool hidden = m_hidden.evaluate_untracked();
            uint64_t token = zub::core::request_status_bar(hidden ? 1 : 0);
            zub::reactive::ScopeKey owner = zub::reactive::current_scope();
            if (zub::reactive::Scope::is_alive(owner))
                zub::reactive::Scope::on_cleanup(
                    owner, [token] { zub::core::release_status_bar_request(token); });
            if (m_hidden.is_dynamic())
                bind_seeded<bool>(
                    hidden, [source = m_hidden] { return source.evaluate(); },
                    [token](bool on) { zub::core::update_status_bar_request(token, on ? 1 : 0); });
            return build_piece(std::move(inner), parent);
        }

    private:
        BoolSource m_hidden;
    };

    class DismissLockModifier final : public Modifier {
    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            // The lock is a back block, and shown covers hold while any lock is held.
            uint64_t token = zub::core::back_block_register();
            zub::core::cover_hold_flag().set(true);
            zub::reactive::ScopeKey owner = zub::reactive::current_scope();
            if (zub::reactive::Scope::is_alive(owner))
                zub::reactive::Scope::on_cleanup(owner, [token] {
                    zub::core::back_block_unregister(token);
                    if (!zub::reactive::untrack([] { return zub::core::back_blocked(); }))
                        zub::core::cover_hold_flag().set(false);
                });
            return build_piece(std::move(inner), parent);
        }
    };

}

Decorated&& Decorated::on_back(BoolSource enabled, std::function<void()> action) &&
{
    return std::move(*this).push_wrapper(
        std::make_unique<BackHandlerModifier>(std::move(action), std::move(enabled)));
}

Decorated&& Decorated::status_bar_hidden(BoolSource hidden) &&
{
    return std::move(*this).push_wrapper(std::make_unique<StatusBarModifier>(std::move(hidden)));
}

Decorated&& Decorated::dismiss_lock() &&
{
    return std::move(*this).push_wrapper(std::make_unique<DismissLockModifier>());
}

}
