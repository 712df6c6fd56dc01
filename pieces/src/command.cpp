#include <zub/pieces/command.hpp>

#include <zub/pieces/leaves.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

Command::Command(ElementKey id, TextArg title, std::function<void()> action)
    : m_id(std::move(id))
    , m_title(std::move(title.source))
    , m_action(std::make_shared<const std::function<void()>>(std::move(action)))
    , m_owner(zub::reactive::current_scope())
{
    if (!zub::reactive::Scope::is_alive(m_owner))
        return;
    // The trigger lives in a scope of its own, which outlives the owner just long enough to tell
    // the forms of the command that the owner went.
    zub::reactive::ScopeKey holder = zub::reactive::Scope::new_child_of(zub::reactive::root_scope());
    m_owner_gone = zub::reactive::with_scope(holder, [] { return zub::reactive::Trigger::create(); });
    zub::reactive::Scope::on_cleanup(m_owner, [holder, gone = m_owner_gone] {
        if (!zub::reactive::Scope::is_alive(holder))
            return;
        gone.notify();
        zub::reactive::Scope::dispose(holder);
    });
}

Command&& Command::checked(std::function<bool()> flag) &&
{
    m_check.flag = FlagSource::dynamic(std::move(flag));
    return std::move(*this);
}

Command&& Command::enabled(std::function<bool()> flag) &&
{
    m_enabled = FlagSource::dynamic(std::move(flag));
    return std::move(*this);
}

Command&& Command::with_shortcut(Shortcut shortcut) &&
{
    m_shortcut = std::move(shortcut);
    return std::move(*this);
}

Command&& Command::with_symbol(uint8_t symbol) &&
{
    m_symbol = zub::core::Symbol::builtin(symbol);
    return std::move(*this);
}

Command&& Command::with_symbol_name(std::string name) &&
{
    m_symbol = zub::core::Symbol::named(std::move(name));
    return std::move(*this);
}

bool Command::is_live() const
{
    m_owner_gone.track();
    return zub::reactive::Scope::is_alive(m_owner);
}

uint8_t Command::checked_state() const
{
    if (!m_check.checkable())
        return 2;
    if (!is_live())
        return 0;
    return m_check.flag->evaluate() ? 1 : 0;
}

std::string Command::title_text() const
{
    if (!is_live())
        return std::string();
    return m_title.evaluate();
}

bool Command::perform() const
{
    return zub::reactive::untrack([&] {
        if (!is_live() || !m_enabled.evaluate())
            return false;
        if (m_action && *m_action)
            (*m_action)();
        return true;
    });
}

bool Command::enabled_now() const { return is_live() && m_enabled.evaluate(); }

bool Command::checked_now() const { return is_live() && m_check.checkable() && m_check.flag->evaluate(); }

Decorated Button::from_command(const Command& command)
{
    Button button = Button(TextSource::dynamic([copy = command] {
        return copy.title_text();
    })).enabled(ValueSource<bool>::dynamic([copy = command] {
           return copy.enabled_now();
       })).action([copy = command] { copy.perform(); });
    BoxedPiece piece;
    if (const CommandSymbol& symbol = command.symbol()) {
        zub::spec::ButtonIcon icon = std::holds_alternative<uint8_t>(symbol->value)
            ? zub::spec::ButtonIcon(std::get<uint8_t>(symbol->value))
            : zub::spec::ButtonIcon(std::get<std::string>(symbol->value));
        piece = boxed(std::move(button).symbol(ValueSource<zub::spec::ButtonIcon>(std::move(icon))));
    } else {
        piece = boxed(std::move(button));
    }
    return Decorated(std::move(piece)).hook(element_id_hook(command.id()));
}

}
