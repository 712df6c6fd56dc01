#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <zub/core/menus/menu.hpp>
#include <zub/pieces/command.hpp>
#include <zub/reactive/runtime.hpp>

// Menus as the application describes them: plain lists of items (entries with a title and an
// action, check entries, separators, submenus), optionally standing for a standard role. They are
// turned into the core's native entries when shown; the conversion registers each entry's action
// and fills in what a role leaves open (title, shortcut, command).
namespace zub::pieces {

struct MenuItem {
    CheckState check;
    std::optional<std::string> id;
    TextSource title;
    std::optional<Shortcut> shortcut;
    // Present: the item is a submenu with these entries.
    std::optional<std::vector<MenuItem>> children;
    CommandSymbol symbol;
    FlagSource enabled { true };
    ActionClosure action;
    bool separator { false };
    uint8_t submenu_kind { 255 };
    uint8_t role { 255 };

    explicit MenuItem(TextArg title);

    // An entry holding its own copy of the command: its title, enabled and check flags and its
    // action are read through the command, gated by the command's owner scope.
    static MenuItem from_command(const Command& command);

    MenuItem&& with_id(std::string id) &&;
    MenuItem&& with_shortcut(Shortcut shortcut) &&;
    MenuItem&& with_action(std::function<void()> action) &&;
    MenuItem&& with_enabled(std::function<bool()> flag) &&;
    MenuItem&& checked(std::function<bool()> flag) &&;
};

// Registers the action of a menu entry and answers its handler id: for the process (menu bars
// and toolbar menus), or until the scope current at conversion is disposed (context menus and
// the other menus a page builds in its own scope).
class MenuRegistrar {
public:
    static MenuRegistrar process();
    static MenuRegistrar scoped();
    uint64_t operator()(const ActionClosure& action) const;

private:
    explicit MenuRegistrar(bool scoped)
        : m_scoped(scoped)
    {
    }
    bool m_scoped;
};

// What a standard role fills in for an item: the message key of its default title, its default
// shortcut, the core's standard command that performs it (0 for none) and whether the item is
// shown disabled while that command is 0.
struct StandardRoleDefaults {
    std::string_view title_key;
    std::optional<Shortcut> shortcut;
    uint64_t command { 0 };
    bool needs_command { false };
};
// The defaults of roles 0 to 14; none for any other byte.
std::optional<StandardRoleDefaults> standard_role_defaults(uint8_t role);

// One item as a native entry (a separator, a submenu converted recursively, or an entry): the
// item's texts and flags are evaluated now (tracked, so a calling effect follows them) and its
// action registered through `registrar`.
zub::core::MenuItem to_native(MenuItem item, const MenuRegistrar& registrar);
std::vector<zub::core::MenuItem> to_native(std::vector<MenuItem> items, const MenuRegistrar& registrar);

// The source of a context menu (the context_menu decorator) from menu items: each opening
// converts the items the closure gives for the position with the scoped registrar, so their
// actions end with that opening.
MenuItems context_menu_items(std::function<std::vector<MenuItem>(double x, double y)> items);

// Native entries compared as what they show: every field but the action ids.
bool same_entries(const std::vector<zub::core::MenuItem>& a, const std::vector<zub::core::MenuItem>& b);

// Menu items given as a fixed list or as a closure computing them.
using MenuItemsSource
    = std::variant<std::vector<MenuItem>, std::shared_ptr<const std::function<std::vector<MenuItem>()>>>;

// Holds the scope of one installer binding. `replace` disposes the binding held before, then
// creates a new one under a child of the root scope: it converts the items (with the process
// registrar) whenever they or the locale change, passes the entries through `arrange` when one is
// given, and hands the result to `installer` when it differs from what it handed on last.
class EffectSlot {
public:
    using Arrange = std::function<std::vector<zub::core::MenuItem>(std::vector<zub::core::MenuItem>)>;
    void replace(MenuItemsSource items, std::function<void(std::vector<zub::core::MenuItem>)> installer,
        Arrange arrange = {});
    std::optional<zub::reactive::ScopeKey> scope() const { return m_scope; }

private:
    std::optional<zub::reactive::ScopeKey> m_scope;
};

}
