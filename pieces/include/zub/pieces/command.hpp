#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <zub/core/menus/menu.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/text.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/trigger.hpp>

// Commands: one user action described once and placed in several forms at once (a menu entry, a
// toolbar item, a button). Every form keeps its own copy; all copies share the command's closures
// and its owner scope, so disposing the owner silences every form at once.
namespace zub::pieces {

// A flag that is fixed, or computed by a closure on every read.
using FlagSource = ValueSource<bool>;

using zub::core::Shortcut;
// The symbol shown with a command: none, a built-in symbol by number, or a named symbol.
using CommandSymbol = std::optional<zub::core::Symbol>;

// Not checkable, or checkable with the flag that tells whether it is checked now.
struct CheckState {
    std::optional<FlagSource> flag;
    bool checkable() const { return flag.has_value(); }
};

using ActionClosure = std::shared_ptr<const std::function<void()>>;

class Command {
public:
    // The owner is the scope current now. The title may be fixed text, a closure or a localized
    // message (resolved each time it is read).
    Command(ElementKey id, TextArg title, std::function<void()> action);

    // Makes the command checkable, `flag` telling whether it is checked.
    Command&& checked(std::function<bool()> flag) &&;
    // `flag` decides whether the command can be performed.
    Command&& enabled(std::function<bool()> flag) &&;
    Command&& with_shortcut(Shortcut shortcut) &&;
    // The built-in symbol of that number; the named symbol of that name. Each replaces the other.
    Command&& with_symbol(uint8_t symbol) &&;
    Command&& with_symbol_name(std::string name) &&;

    // 2 when the command is no check item; else 0 once the owner is gone, else its check flag.
    uint8_t checked_state() const;
    // Empty once the owner is gone; else the title, read tracked.
    std::string title_text() const;
    // Untracked: calls the action and answers true while the owner lives and the enabled flag
    // reads true; answers false and calls nothing otherwise.
    bool perform() const;

    // The gated reads the command's forms use: false (enabled, checked) once the owner is gone,
    // and none of the command's own closures is called then. Each read is tracked, so an effect
    // that shows the command runs again when the owner goes.
    bool is_live() const;
    bool enabled_now() const;
    bool checked_now() const;

    const ElementKey& id() const { return m_id; }
    std::string id_text() const { return std::string(m_id.view()); }
    const std::optional<Shortcut>& shortcut() const { return m_shortcut; }
    const CommandSymbol& symbol() const { return m_symbol; }
    bool checkable() const { return m_check.checkable(); }
    zub::reactive::ScopeKey owner() const { return m_owner; }

private:
    CheckState m_check;
    ElementKey m_id;
    TextSource m_title;
    std::optional<Shortcut> m_shortcut;
    CommandSymbol m_symbol;
    ActionClosure m_action;
    zub::reactive::ScopeKey m_owner;
    // Notified once as the owner is disposed.
    zub::reactive::Trigger m_owner_gone;
    FlagSource m_enabled { true };
};

}
