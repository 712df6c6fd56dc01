#include <zub/core/menus/menu_bar.hpp>

#include <algorithm>

#include "text/text_scan.hpp"
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/motion/motion.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/dispatch.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/text/text_measure_cache.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/localization/case_folding.hpp>
#include <zub/localization/localizer.hpp>

namespace zub::core {

namespace {

    struct MenuBarState {
        BorrowCell<std::vector<MenuItem>> installed;
        BorrowCell<std::vector<uint64_t>> installed_ids;
        uint64_t edit_ids[4] {};
        uint64_t undo_ids[2] {};
    };

    MenuBarState& menu_bar_state()
    {
        (void)core_state();
        thread_local MenuBarState state;
        return state;
    }

    MenuItem role_item(uint8_t role, uint64_t action = 0)
    {
        MenuEntry e;
        e.action = action;
        e.role = role;
        return MenuItem::item(std::move(e));
    }

    MenuItem titled_submenu(uint8_t kind, std::vector<MenuItem> children)
    {
        return MenuItem::submenu(
            zub::localization::localize(standard_menu_title_key(kind)), std::move(children));
    }

    // Every item at any depth, depth first in order.
    template <class F> void for_each_entry(std::vector<MenuItem>& items, F&& visit)
    {
        for (MenuItem& item : items) {
            if (auto* entry = std::get_if<MenuEntry>(&item.value))
                visit(*entry);
            else if (auto* sub = std::get_if<Submenu>(&item.value))
                for_each_entry(sub->children, visit);
        }
    }

    // The first item of the role, depth first; none when there is none.
    MenuEntry* find_role(std::vector<MenuItem>& items, uint8_t role)
    {
        for (MenuItem& item : items) {
            if (auto* entry = std::get_if<MenuEntry>(&item.value)) {
                if (entry->role == role)
                    return entry;
            } else if (auto* sub = std::get_if<Submenu>(&item.value)) {
                if (MenuEntry* found = find_role(sub->children, role))
                    return found;
            }
        }
        return nullptr;
    }

    void add_preferences_entry(std::vector<MenuItem>& items, uint64_t preferences)
    {
        if (preferences == 0)
            return;
        if (MenuEntry* existing = find_role(items, menu_role::Preferences)) {
            if (existing->action == 0)
                existing->action = preferences;
            return;
        }
        MenuEntry e;
        e.shortcut = Shortcut { ",", true, false, false, false };
        e.action = preferences;
        e.role = menu_role::Preferences;
        for (MenuItem& item : items) {
            if (auto* sub = std::get_if<Submenu>(&item.value)) {
                sub->children.push_back(MenuItem::separator());
                sub->children.push_back(MenuItem::item(std::move(e)));
                return;
            }
        }
        items.push_back(MenuItem::item(std::move(e)));
    }

    void add_help_entries(std::vector<MenuItem>& items, uint64_t about, uint64_t updates)
    {
        if (about == 0 && updates == 0)
            return;
        bool has_about = false, has_updates = false;
        for_each_entry(items, [&](MenuEntry& e) {
            if (e.role == menu_role::About) {
                has_about = true;
                if (e.action == 0)
                    e.action = about;
            } else if (e.role == menu_role::CheckForUpdates) {
                has_updates = true;
                if (e.action == 0)
                    e.action = updates;
            }
        });
        std::vector<MenuItem> missing;
        if (about != 0 && !has_about)
            missing.push_back(role_item(menu_role::About, about));
        if (updates != 0 && !has_updates)
            missing.push_back(role_item(menu_role::CheckForUpdates, updates));
        if (missing.empty())
            return;
        std::string help_title = zub::localization::localize("zub_help");
        for (MenuItem& item : items) {
            auto* sub = std::get_if<Submenu>(&item.value);
            if (sub && (sub->standard == standard_menu_kind::Help || sub->title == help_title)) {
                for (MenuItem& m : missing)
                    sub->children.push_back(std::move(m));
                return;
            }
        }
    }

    void zero_actions(std::vector<MenuItem>& items)
    {
        for_each_entry(items, [](MenuEntry& e) { e.action = 0; });
    }

    bool same_shape(std::vector<MenuItem> a, std::vector<MenuItem> b)
    {
        if (a.size() != b.size())
            return false;
        zero_actions(a);
        zero_actions(b);
        return a == b;
    }

    // Walks both lists position by position; the new items take the installed ids, and their new
    // handlers move under those ids.
    void rebind(std::vector<MenuItem>& fresh, const std::vector<MenuItem>& installed)
    {
        size_t n = std::min(fresh.size(), installed.size());
        for (size_t i = 0; i < n; ++i) {
            auto* new_entry = std::get_if<MenuEntry>(&fresh[i].value);
            const auto* old_entry = std::get_if<MenuEntry>(&installed[i].value);
            if (new_entry && old_entry) {
                if (new_entry->action != old_entry->action) {
                    if (new_entry->action != 0 && old_entry->action != 0)
                        move_menu_action(new_entry->action, old_entry->action);
                    new_entry->action = old_entry->action;
                }
                continue;
            }
            auto* new_sub = std::get_if<Submenu>(&fresh[i].value);
            const auto* old_sub = std::get_if<Submenu>(&installed[i].value);
            if (new_sub && old_sub)
                rebind(new_sub->children, old_sub->children);
        }
    }

}

std::string_view menu_role_key(uint8_t role)
{
    static constexpr std::string_view KEYS[] = { "zub_cut", "zub_copy", "zub_paste", "zub_select_all",
        "zub_undo", "zub_redo", "zub_delete", "zub_about", "zub_quit", "zub_preferences", "zub_minimize",
        "zub_close", "zub_fullscreen", "zub_new_window", "zub_check_for_updates" };
    return role < std::size(KEYS) ? KEYS[role] : std::string_view {};
}

std::string_view standard_menu_title_key(uint8_t kind)
{
    static constexpr std::string_view KEYS[]
        = { "zub_file", "zub_edit", "zub_view", "", "zub_window", "zub_help" };
    return kind < std::size(KEYS) ? KEYS[kind] : std::string_view {};
}

std::string normalize_menu_title(std::string_view title)
{
    std::string bare;
    bare.reserve(title.size());
    for (char ch : title)
        if (ch != '&')
            bare += ch;
    if (!text::is_valid_utf8(bare))
        return bare;
    return zub::localization::to_lower_case(text::trim_unicode_whitespace(bare));
}

std::optional<MenuItem> standard_menu(uint8_t kind, bool with_about)
{
    using namespace menu_role;
    switch (kind) {
    case standard_menu_kind::Edit:
        return titled_submenu(kind,
            { role_item(Undo), role_item(Redo), MenuItem::separator(), role_item(Cut), role_item(Copy),
                role_item(Paste), role_item(Delete), role_item(SelectAll) });
    case standard_menu_kind::View:
        return titled_submenu(kind, { role_item(Fullscreen) });
    case standard_menu_kind::Help: {
        std::vector<MenuItem> children;
        if (with_about) {
            children.push_back(role_item(About, about_action_id()));
            if (uint64_t updates = check_for_updates_action_id())
                children.push_back(role_item(CheckForUpdates, updates));
        }
        return titled_submenu(kind, std::move(children));
    }
    default:
        return std::nullopt;
    }
}

std::optional<MenuItem> resolve_standard_menu(
    uint8_t kind, std::vector<MenuItem>& overrides, std::vector<MenuItem>& plain, bool with_about)
{
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        if (it->sub() && it->sub()->standard == kind) {
            MenuItem found = std::move(*it);
            overrides.erase(it);
            return found;
        }
    }
    std::string_view key = standard_menu_title_key(kind);
    if (!key.empty()) {
        std::string wanted = normalize_menu_title(zub::localization::localize(key));
        for (auto it = plain.begin(); it != plain.end(); ++it) {
            if (it->sub() && normalize_menu_title(it->sub()->title) == wanted) {
                MenuItem found = std::move(*it);
                plain.erase(it);
                return found;
            }
        }
    }
    return standard_menu(kind, with_about);
}

std::vector<MenuItem> arrange_menu_bar(uint8_t convention, std::vector<MenuItem> items)
{
    using namespace standard_menu_kind;
    std::vector<MenuItem> overrides, plain;
    for (MenuItem& item : items) {
        if (item.sub() && item.sub()->standard != None)
            overrides.push_back(std::move(item));
        else
            plain.push_back(std::move(item));
    }
    std::vector<uint8_t> trailing;
    switch (convention) {
    case 0:
        trailing = { Window, Help };
        break;
    case 2:
        trailing = { Extra, Help };
        break;
    default:
        trailing = { Help };
        break;
    }
    bool with_about = convention != 0;
    std::vector<MenuItem> leading_menus, trailing_menus;
    for (uint8_t kind : { File, Edit, View })
        if (auto menu = resolve_standard_menu(kind, overrides, plain, with_about))
            leading_menus.push_back(std::move(*menu));
    for (uint8_t kind : trailing)
        if (auto menu = resolve_standard_menu(kind, overrides, plain, with_about))
            trailing_menus.push_back(std::move(*menu));
    std::vector<MenuItem> result = std::move(leading_menus);
    for (auto* group : { &plain, &trailing_menus, &overrides })
        for (MenuItem& item : *group)
            result.push_back(std::move(item));
    return result;
}

void install_menu_bar(std::vector<MenuItem> items)
{
    MenuBarState& state = menu_bar_state();
    add_preferences_entry(items, preferences_action_id());
    add_help_entries(items, about_action_id(), check_for_updates_action_id());
    std::vector<MenuItem> installed = *state.installed.borrow();
    if (same_shape(items, installed)) {
        rebind(items, installed);
        *state.installed.borrow_mut() = std::move(items);
        return;
    }
    std::vector<uint64_t> fresh_ids = menu_action_ids(items);
    MenuBarUpdate update;
    update.preferences = preferences_action_id();
    update.about = about_action_id();
    update.check_for_updates = check_for_updates_action_id();
    update.new_window = new_window_action_id();
    update.undo = undo_action_id(0);
    update.redo = undo_action_id(1);
    update.cut = edit_action_id(0);
    update.copy = edit_action_id(1);
    update.paste = edit_action_id(2);
    update.select_all = edit_action_id(3);
    const uint64_t builtin[]
        = { update.preferences, update.about, update.check_for_updates, update.new_window, update.undo,
              update.redo, update.cut, update.copy, update.paste, update.select_all };
    std::vector<uint64_t> old_ids = *state.installed_ids.borrow();
    for (uint64_t id : old_ids) {
        bool kept = std::find(fresh_ids.begin(), fresh_ids.end(), id) != fresh_ids.end()
            || std::find(std::begin(builtin), std::end(builtin), id) != std::end(builtin);
        if (!kept)
            remove_menu_action(id);
    }
    *state.installed_ids.borrow_mut() = std::move(fresh_ids);
    *state.installed.borrow_mut() = items;
    update.items = std::move(items);
    with_tree([&](NativeTree& tree) { tree.set_menu_bar(update); });
}

void refresh_menu_bar()
{
    std::vector<MenuItem> installed = current_menu_bar();
    if (!installed.empty())
        install_menu_bar(std::move(installed));
}

std::vector<MenuItem> current_menu_bar() { return *menu_bar_state().installed.borrow(); }

uint64_t edit_action_id(uint8_t command)
{
    if (command > 3)
        return 0;
    uint64_t& slot = menu_bar_state().edit_ids[command];
    if (slot == 0)
        slot = register_menu_action([command] { dispatch_edit_command(command); });
    return slot;
}

uint64_t undo_action_id(uint8_t command)
{
    if (command > 1)
        return 0;
    uint64_t& slot = menu_bar_state().undo_ids[command];
    if (slot == 0)
        slot = register_menu_action([command] { dispatch_undo_command(command); });
    return slot;
}

void register_nav_surface(NodeId surface) { register_nav_view_window(surface, current_window_root().key()); }

void unregister_nav_surface(NodeId surface) { remove_nav_view(surface); }

std::optional<NodeId> current_nav_surface()
{
    return nav_view_for_window(WindowRegistry::active_or_current_root().key());
}

}
