#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Menus are plain data handed to the backend: activatable items carry a numeric action id, and the
// handler behind the id stays in the core's menu action registry. Menus can therefore be rebuilt,
// compared and copied freely.
namespace zub::core {

// A key name or character and its modifiers.
struct Shortcut {
    std::string key;
    bool primary { false };
    bool shift { false };
    bool alt { false };
    bool control { false };
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// A named symbol, or one of the framework's built-in symbols by id.
struct Symbol {
    std::variant<std::string, uint8_t> value;
    static Symbol named(std::string name) { return { std::move(name) }; }
    static Symbol builtin(uint8_t id) { return { id }; }
    friend bool operator==(const Symbol&, const Symbol&) = default;
};

struct MenuItem;

struct MenuEntry {
    std::string title;
    std::optional<std::string> id;
    std::optional<Shortcut> shortcut;
    std::optional<Symbol> symbol;
    uint64_t action { 0 };
    bool enabled { true };
    uint8_t check { 2 }; // 0 off, 1 on, 2 not checkable
    uint8_t role { 255 }; // the standard command the entry stands for; 255 none
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

struct Submenu {
    std::string title;
    std::vector<MenuItem> children;
    uint8_t standard { 255 }; // which standard menu (file 0, edit 1, view 2, window 4, help 5)
    friend bool operator==(const Submenu&, const Submenu&) = default;
};

struct MenuSeparator {
    friend bool operator==(const MenuSeparator&, const MenuSeparator&) = default;
};

// One entry of a menu. Copies are deep.
struct MenuItem {
    std::variant<MenuEntry, Submenu, MenuSeparator> value;

    static MenuItem item(MenuEntry entry) { return { std::move(entry) }; }
    static MenuItem submenu(std::string title, std::vector<MenuItem> children, uint8_t standard = 255)
    {
        return { Submenu { std::move(title), std::move(children), standard } };
    }
    static MenuItem separator() { return { MenuSeparator {} }; }

    const MenuEntry* entry() const { return std::get_if<MenuEntry>(&value); }
    const Submenu* sub() const { return std::get_if<Submenu>(&value); }
    bool is_separator() const { return std::holds_alternative<MenuSeparator>(value); }
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// Every action id of a menu tree, depth first.
std::vector<uint64_t> menu_action_ids(const std::vector<MenuItem>& items);

// A menu built on demand from the position (in node coordinates) at which it was asked for.
using MenuBuilder = std::shared_ptr<const std::function<std::vector<MenuItem>(double x, double y)>>;

using MenuHandler = std::shared_ptr<const std::function<void()>>;
MenuHandler make_menu_handler(std::function<void()> handler);

// The next action id of the thread's counter, shared by menu actions and window-bar aliases: starts
// at 1, advances by one and skips 0 when it wraps, so 0 never names an action.
uint64_t next_action_id();
// Sets the counter (tests of the wrap-around).
void set_next_action_id(uint64_t next);

std::optional<MenuHandler> insert_menu_action(uint64_t id, MenuHandler handler);
// A new shared reference: the caller holds it while the handler runs, so a handler may remove or
// replace its own registration.
std::optional<MenuHandler> menu_action(uint64_t id);
void remove_menu_action(uint64_t id);
void remove_menu_actions(std::vector<uint64_t> ids);
// Moves the handler under `from` to `to` (dropping what `to` had); nothing when `from` has none.
void move_menu_action(uint64_t from, uint64_t to);

// A new id from the counter with the handler stored under it.
uint64_t register_menu_action(std::function<void()> handler);
// The same, removed again when the current reactive scope is disposed (at once when it is gone).
uint64_t register_scoped_menu_action(std::function<void()> handler);

// Runs the handler of the action in one reactive batch (a native toolbar id is mapped to the
// action it is bound to first); an id without a handler logs a warning and runs nothing.
void dispatch_menu_action(uint64_t id);

void store_app_menus(std::vector<MenuItem> items);
std::vector<MenuItem> app_menus();
void store_app_menu_action_ids(std::vector<uint64_t> ids);
std::vector<uint64_t> app_menu_action_ids();

}
