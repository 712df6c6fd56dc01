#include <zub/core/menus/launcher.hpp>

#include <algorithm>

#include <zub/core/environment/urls.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/localization/localizer.hpp>

namespace zub::core {

namespace {

    // Function-local, so registrations from other translation units' static objects find it ready.
    std::vector<std::vector<LauncherShortcut>>& table()
    {
        static std::vector<std::vector<LauncherShortcut>> elements;
        return elements;
    }

    struct LauncherState {
        BorrowCell<std::vector<std::pair<std::string, std::string>>> shortcuts;
        BorrowCell<std::vector<std::pair<std::string, uint64_t>>> actions;
        BorrowCell<std::vector<MenuItem>> extra_dock_items;
        bool dock_installed { false };
    };

    LauncherState& launcher()
    {
        (void)core_state();
        thread_local LauncherState state;
        return state;
    }

}

LauncherShortcutRegistration::LauncherShortcutRegistration(std::vector<LauncherShortcut> entries)
{
    table().push_back(std::move(entries));
}

std::vector<std::vector<LauncherShortcut>> launcher_shortcut_table()
{
    auto elements = table();
    std::stable_sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) {
        std::string_view ra = a.empty() ? std::string_view {} : a.front().route;
        std::string_view rb = b.empty() ? std::string_view {} : b.front().route;
        return ra < rb;
    });
    return elements;
}

void add_launcher_shortcut(std::string route, std::string title)
{
    launcher().shortcuts.borrow_mut()->emplace_back(std::move(route), std::move(title));
}

std::vector<std::pair<std::string, std::string>> launcher_shortcut_list()
{
    return *launcher().shortcuts.borrow();
}

void remember_launcher_action(std::string route, uint64_t action)
{
    launcher().actions.borrow_mut()->emplace_back(std::move(route), action);
}

uint64_t launcher_action_for_route(const std::string& route)
{
    {
        auto actions = launcher().actions.borrow();
        for (const auto& [r, id] : *actions)
            if (r == route)
                return id;
    }
    uint64_t id = register_menu_action([route] { post_open_url(route); });
    remember_launcher_action(route, id);
    return id;
}

std::vector<MenuItem> launcher_menu_items(const std::function<std::string(std::string_view)>& localize)
{
    std::vector<std::pair<std::string, std::string>> entries = launcher_shortcut_list();
    for (const auto& element : launcher_shortcut_table())
        for (const LauncherShortcut& s : element)
            entries.emplace_back(
                std::string(s.route), localize ? localize(s.title_key) : std::string(s.title_key));
    std::vector<MenuItem> items;
    items.reserve(entries.size());
    for (auto& [route, title] : entries) {
        MenuEntry e;
        e.title = std::move(title);
        e.id = "shortcut:" + route;
        e.action = launcher_action_for_route(route);
        e.enabled = true;
        e.check = 2;
        e.role = 255;
        items.push_back(MenuItem::item(std::move(e)));
    }
    return items;
}

std::vector<MenuItem> dock_menu_items(std::vector<MenuItem> shortcuts, std::vector<MenuItem> extra)
{
    if (!shortcuts.empty() && !extra.empty())
        shortcuts.push_back(MenuItem::separator());
    for (MenuItem& item : extra)
        shortcuts.push_back(std::move(item));
    return shortcuts;
}

void set_extra_dock_items(std::vector<MenuItem> items)
{
    *launcher().extra_dock_items.borrow_mut() = std::move(items);
}

void install_dock_menu()
{
    std::vector<MenuItem> extra = *launcher().extra_dock_items.borrow();
    std::vector<MenuItem> items = dock_menu_items(
        launcher_menu_items([](std::string_view key) { return zub::localization::localize(key); }),
        std::move(extra));
    LauncherState& state = launcher();
    if (items.empty() && !state.dock_installed)
        return;
    state.dock_installed = !items.empty();
    with_tree([&](NativeTree& tree) { tree.set_dock_menu(items); });
}

}
