#include <zub/core/menus/menu.hpp>

#include "handler_table.hpp"

#include <zub/core/menus/toolbar.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::core {

namespace {

    struct MenuRegistry {
        HandlerTable<MenuHandler> actions;
        BorrowCell<uint64_t> next_id { 1 };
        BorrowCell<std::vector<MenuItem>> app_menus;
        BorrowCell<std::vector<uint64_t>> app_menu_action_ids;
    };

    MenuRegistry& registry()
    {
        (void)core_state();
        thread_local MenuRegistry state;
        return state;
    }

    void collect_ids(const std::vector<MenuItem>& items, std::vector<uint64_t>& out)
    {
        for (const MenuItem& item : items) {
            if (const MenuEntry* entry = item.entry()) {
                if (entry->action != 0)
                    out.push_back(entry->action);
            } else if (const Submenu* sub = item.sub()) {
                collect_ids(sub->children, out);
            }
        }
    }

    // Removes the action when it goes, whether its scope ran the cleanup or released it unrun.
    struct ScopedAction {
        uint64_t id;
        explicit ScopedAction(uint64_t action)
            : id(action)
        {
        }
        ScopedAction(ScopedAction&& other) noexcept
            : id(std::exchange(other.id, 0))
        {
        }
        ~ScopedAction()
        {
            if (id != 0 && core_state_alive())
                remove_menu_action(id);
        }
    };

}

std::vector<uint64_t> menu_action_ids(const std::vector<MenuItem>& items)
{
    std::vector<uint64_t> ids;
    collect_ids(items, ids);
    return ids;
}

MenuHandler make_menu_handler(std::function<void()> handler)
{
    return std::make_shared<const std::function<void()>>(std::move(handler));
}

uint64_t next_action_id()
{
    auto next = registry().next_id.borrow_mut();
    uint64_t id = *next;
    *next = id + 1;
    if (*next == 0)
        *next = 1;
    return id;
}

void set_next_action_id(uint64_t next) { *registry().next_id.borrow_mut() = next == 0 ? 1 : next; }

std::optional<MenuHandler> insert_menu_action(uint64_t id, MenuHandler handler)
{
    return registry().actions.insert(id, std::move(handler));
}

std::optional<MenuHandler> menu_action(uint64_t id) { return registry().actions.get(id); }

void remove_menu_action(uint64_t id) { registry().actions.remove(id); }

void remove_menu_actions(std::vector<uint64_t> ids)
{
    for (uint64_t id : ids)
        remove_menu_action(id);
}

void move_menu_action(uint64_t from, uint64_t to)
{
    if (from != to)
        registry().actions.move(from, to);
}

uint64_t register_menu_action(std::function<void()> handler)
{
    uint64_t id = next_action_id();
    insert_menu_action(id, make_menu_handler(std::move(handler)));
    return id;
}

uint64_t register_scoped_menu_action(std::function<void()> handler)
{
    uint64_t id = register_menu_action(std::move(handler));
    auto guard = std::make_shared<ScopedAction>(id);
    // On a scope that is already gone the cleanup is released unrun, which drops the guard and
    // removes the action at once instead of leaving it registered for the rest of the run.
    zub::reactive::Scope::on_cleanup(zub::reactive::current_scope(), [guard] { (void)guard; });
    return id;
}

void dispatch_menu_action(uint64_t id)
{
    uint64_t action = native_to_handler(id);
    std::optional<MenuHandler> handler = menu_action(action);
    if (!handler) {
        zub::log::warn("zub_core::menu",
            "menu action {} has no handler — the build that registered it was disposed and whatever is still "
            "wired to it (an app menu, a context menu, a nav-bar action) was not updated. The native side "
            "needs "
            "the NEW id.",
            action);
        return;
    }
    zub::reactive::batch([&] { (**handler)(); });
}

void store_app_menus(std::vector<MenuItem> items)
{
    std::vector<MenuItem> old;
    auto menus = registry().app_menus.borrow_mut();
    old = std::exchange(*menus, std::move(items));
}

std::vector<MenuItem> app_menus() { return *registry().app_menus.borrow(); }

void store_app_menu_action_ids(std::vector<uint64_t> ids)
{
    *registry().app_menu_action_ids.borrow_mut() = std::move(ids);
}

std::vector<uint64_t> app_menu_action_ids() { return *registry().app_menu_action_ids.borrow(); }

}
