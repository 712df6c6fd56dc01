#include <zub/pieces/menu_items.hpp>

#include <algorithm>

#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

namespace {

    Shortcut primary(std::string key, bool shift = false)
    {
        return Shortcut { std::move(key), true, shift, false, false };
    }

    void zero_actions(std::vector<zub::core::MenuItem>& items)
    {
        for (zub::core::MenuItem& item : items) {
            if (auto* entry = std::get_if<zub::core::MenuEntry>(&item.value))
                entry->action = 0;
            else if (auto* sub = std::get_if<zub::core::Submenu>(&item.value))
                zero_actions(sub->children);
        }
    }

}

MenuItem::MenuItem(TextArg title)
    : title(std::move(title.source))
{
}

MenuItem MenuItem::from_command(const Command& command)
{
    MenuItem item(TextSource::dynamic([copy = command] { return copy.title_text(); }));
    item.id = command.id_text();
    item.enabled = FlagSource::dynamic([copy = command] { return copy.enabled_now(); });
    item.action = std::make_shared<const std::function<void()>>([copy = command] { copy.perform(); });
    if (command.checkable())
        item.check.flag = FlagSource::dynamic([copy = command] { return copy.checked_now(); });
    item.shortcut = command.shortcut();
    item.symbol = command.symbol();
    return item;
}

MenuItem&& MenuItem::with_id(std::string text) &&
{
    id = std::move(text);
    return std::move(*this);
}

MenuItem&& MenuItem::with_shortcut(Shortcut value) &&
{
    shortcut = std::move(value);
    return std::move(*this);
}

MenuItem&& MenuItem::with_action(std::function<void()> value) &&
{
    action = std::make_shared<const std::function<void()>>(std::move(value));
    return std::move(*this);
}

MenuItem&& MenuItem::with_enabled(std::function<bool()> flag) &&
{
    enabled = FlagSource::dynamic(std::move(flag));
    return std::move(*this);
}

MenuItem&& MenuItem::checked(std::function<bool()> flag) &&
{
    check.flag = FlagSource::dynamic(std::move(flag));
    return std::move(*this);
}

MenuRegistrar MenuRegistrar::process() { return MenuRegistrar(false); }

MenuRegistrar MenuRegistrar::scoped() { return MenuRegistrar(true); }

uint64_t MenuRegistrar::operator()(const ActionClosure& action) const
{
    std::function<void()> handler = [action] {
        if (action && *action)
            (*action)();
    };
    return m_scoped ? zub::core::register_scoped_menu_action(std::move(handler))
                    : zub::core::register_menu_action(std::move(handler));
}

std::optional<StandardRoleDefaults> standard_role_defaults(uint8_t role)
{
    namespace r = zub::core::menu_role;
    std::string_view key = zub::core::menu_role_key(role);
    if (key.empty())
        return std::nullopt;
    StandardRoleDefaults out { key, std::nullopt, 0, false };
    switch (role) {
    case r::Cut:
        out.shortcut = primary("x");
        out.command = zub::core::edit_action_id(0);
        break;
    case r::Copy:
        out.shortcut = primary("c");
        out.command = zub::core::edit_action_id(1);
        break;
    case r::Paste:
        out.shortcut = primary("v");
        out.command = zub::core::edit_action_id(2);
        break;
    case r::SelectAll:
        out.shortcut = primary("a");
        out.command = zub::core::edit_action_id(3);
        break;
    case r::Undo:
        out.shortcut = primary("z");
        out.command = zub::core::undo_action_id(0);
        break;
    case r::Redo:
        out.shortcut = primary("z", true);
        out.command = zub::core::undo_action_id(1);
        break;
    case r::About:
        out.command = zub::core::about_action_id();
        break;
    case r::Preferences:
        out.shortcut = primary(",");
        out.command = zub::core::preferences_action_id();
        break;
    case r::NewWindow:
        out.shortcut = primary("n");
        out.command = zub::core::new_window_action_id();
        out.needs_command = true;
        break;
    case r::CheckForUpdates:
        out.command = zub::core::check_for_updates_action_id();
        out.needs_command = true;
        break;
    default:
        break;
    }
    return out;
}

zub::core::MenuItem to_native(MenuItem item, const MenuRegistrar& registrar)
{
    if (item.separator)
        return zub::core::MenuItem::separator();
    if (item.children) {
        std::string title = item.title.evaluate();
        return zub::core::MenuItem::submenu(
            std::move(title), to_native(std::move(*item.children), registrar), item.submenu_kind);
    }
    zub::core::MenuEntry entry;
    entry.action = item.action ? registrar(item.action) : 0;
    entry.enabled = item.enabled.evaluate();
    entry.shortcut = std::move(item.shortcut);
    std::optional<StandardRoleDefaults> role = standard_role_defaults(item.role);
    if (role && entry.action == 0) {
        entry.action = role->command;
        if (!entry.shortcut)
            entry.shortcut = role->shortcut;
        if (role->needs_command && role->command == 0)
            entry.enabled = false;
    }
    entry.title = item.title.evaluate();
    if (entry.title.empty() && role)
        entry.title = zub::localization::localize(role->title_key);
    entry.check = item.check.checkable() ? (item.check.flag->evaluate() ? 1 : 0) : 2;
    entry.id = std::move(item.id);
    entry.symbol = std::move(item.symbol);
    entry.role = item.role;
    return zub::core::MenuItem::item(std::move(entry));
}

std::vector<zub::core::MenuItem> to_native(std::vector<MenuItem> items, const MenuRegistrar& registrar)
{
    std::vector<zub::core::MenuItem> out;
    out.reserve(items.size());
    for (MenuItem& item : items)
        out.push_back(to_native(std::move(item), registrar));
    return out;
}

MenuItems context_menu_items(std::function<std::vector<MenuItem>(double x, double y)> items)
{
    return std::make_shared<const std::function<std::vector<zub::core::MenuItem>(double, double)>>(
        [items = std::move(items)](
            double x, double y) { return to_native(items(x, y), MenuRegistrar::scoped()); });
}

bool same_entries(const std::vector<zub::core::MenuItem>& a, const std::vector<zub::core::MenuItem>& b)
{
    if (a.size() != b.size())
        return false;
    std::vector<zub::core::MenuItem> left = a, right = b;
    zero_actions(left);
    zero_actions(right);
    return left == right;
}

void EffectSlot::replace(
    MenuItemsSource items, std::function<void(std::vector<zub::core::MenuItem>)> installer, Arrange arrange)
{
    if (m_scope)
        zub::reactive::Scope::dispose(*m_scope);
    zub::reactive::ScopeKey scope = zub::reactive::Scope::new_child_of(zub::reactive::root_scope());
    m_scope = scope;
    zub::reactive::with_scope(scope, [&] {
        zub::reactive::Effect::create_in_phase(
            [items = std::move(items), installer = std::move(installer), arrange = std::move(arrange),
                last = std::optional<std::vector<zub::core::MenuItem>>()]() mutable {
                (void)zub::localization::locale_signal().get();
                std::vector<MenuItem> current;
                if (const auto* closure
                    = std::get_if<std::shared_ptr<const std::function<std::vector<MenuItem>()>>>(&items))
                    current = (**closure)();
                else
                    current = std::get<std::vector<MenuItem>>(items);
                std::vector<zub::core::MenuItem> entries
                    = to_native(std::move(current), MenuRegistrar::process());
                if (arrange)
                    entries = arrange(std::move(entries));
                if (last && same_entries(*last, entries)) {
                    // Nothing is handed on: the actions registered for this run have no entry.
                    std::vector<uint64_t> fresh = zub::core::menu_action_ids(entries);
                    std::vector<uint64_t> shown = zub::core::menu_action_ids(*last);
                    for (uint64_t id : fresh)
                        if (std::find(shown.begin(), shown.end(), id) == shown.end())
                            zub::core::remove_menu_action(id);
                    return;
                }
                zub::reactive::untrack([&] { installer(entries); });
                last = std::move(entries);
            },
            0);
    });
}

}
