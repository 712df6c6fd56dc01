// The verbs that pick commands as a user picks them from the menu bar or an element's context
// menu: the same menu models the backend shows, searched by id, label or standard action.

#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/reactive/drain.hpp>

#include "step_support.hpp"
#include "steps.hpp"

namespace zub::script::steps {

namespace {

    // "zub_about" and the other standard entries an application registers outside its menus.
    uint64_t standard_entry_action(std::string_view key)
    {
        if (key == "zub_about")
            return core::about_action_id();
        if (key == "zub_new_window")
            return core::new_window_action_id();
        if (key == "zub_preferences")
            return core::preferences_action_id();
        if (key == "zub_check_for_updates")
            return core::check_for_updates_action_id();
        return 0;
    }

    void run_command(uint64_t action)
    {
        core::dispatch_menu_action(action);
        reactive::drain_effects();
    }

    struct Criteria {
        std::optional<std::string> id;
        std::optional<std::string> label;
        std::optional<std::string> standard_name;
        // The description in messages: id "…" or "…".
        std::string description() const { return id ? "id " + q(*id) : q(label.value_or("")); }
    };

    std::optional<Criteria> criteria_of(const std::optional<std::string>& id,
        const std::optional<std::string>& item, const std::optional<std::string>& key)
    {
        Criteria c;
        if (id) {
            c.id = id;
            return c;
        }
        if (!item && !key)
            return std::nullopt;
        c.label = item ? *item : resolve_message(*key, std::nullopt);
        if (key)
            c.standard_name = key;
        return c;
    }

    // Each path component matches a submenu label equal to the text or to its message.
    std::vector<std::pair<std::string, std::string>> path_components(
        const std::optional<std::vector<std::string>>& path)
    {
        std::vector<std::pair<std::string, std::string>> components;
        if (path)
            for (const std::string& text : *path)
                components.emplace_back(text, resolve_message(text, std::nullopt));
        return components;
    }

    bool matches(const core::MenuEntry& entry, const Criteria& c)
    {
        if (c.id)
            return entry.id && *entry.id == *c.id;
        if (!entry.title.empty() && c.label && entry.title == *c.label)
            return true;
        return c.standard_name && entry.role != core::menu_role::None
            && core::menu_role_key(entry.role) == *c.standard_name;
    }

    void walk(const std::vector<core::MenuItem>& items, const Criteria& c,
        const std::vector<std::pair<std::string, std::string>>& path, std::vector<std::string>& stack,
        std::vector<MenuMatch>& out)
    {
        for (const core::MenuItem& item : items) {
            if (const core::Submenu* sub = item.sub()) {
                stack.push_back(sub->title);
                walk(sub->children, c, path, stack, out);
                stack.pop_back();
            } else if (const core::MenuEntry* entry = item.entry()) {
                if (!matches(*entry, c) || stack.size() < path.size())
                    continue;
                bool on_path = true;
                for (size_t i = 0; i < path.size() && on_path; ++i) {
                    const std::string& label = stack[stack.size() - path.size() + i];
                    on_path = label == path[i].first || label == path[i].second;
                }
                if (on_path)
                    out.push_back(MenuMatch { stack, entry->action, entry->enabled });
            }
        }
    }

    std::string joined_path(const std::vector<std::string>& labels)
    {
        std::string out;
        for (size_t i = 0; i < labels.size(); ++i)
            out += (i > 0 ? " ▸ " : "") + labels[i];
        return out;
    }

}

std::vector<MenuMatch> find_menu_items(const std::vector<core::MenuItem>& items,
    const std::optional<std::string>& id, const std::optional<std::string>& label,
    const std::optional<std::string>& standard_name, const std::optional<std::vector<std::string>>& path)
{
    Criteria c { id, label, standard_name };
    std::vector<std::string> stack;
    std::vector<MenuMatch> out;
    walk(items, c, path_components(path), stack, out);
    return out;
}

Reply menu(const Step::Menu& step)
{
    std::optional<Criteria> c = criteria_of(step.id, step.item, step.key);
    if (!c)
        return failure("menu: needs `id:`, `item:` or `key:`", false);
    std::vector<MenuMatch> found
        = find_menu_items(core::current_menu_bar(), c->id, c->label, c->standard_name, step.path);
    if (found.empty() && step.key)
        if (uint64_t action = standard_entry_action(*step.key)) {
            run_command(action);
            return Reply::success();
        }
    std::string desc = c->description();
    if (found.empty())
        return failure("menu: no item " + desc, true);
    if (found.size() > 1) {
        std::vector<std::string> paths;
        for (const MenuMatch& match : found)
            paths.push_back(joined_path(match.path));
        return failure(
            "menu: " + desc + " is ambiguous — disambiguate with path: " + list_text(paths), false);
    }
    if (found[0].action == 0)
        return failure(
            "menu: " + desc + " runs a native selector (no zub action) — not invokable from zubscript",
            false);
    if (!found[0].enabled)
        return failure("menu: " + desc + " is disabled", true);
    run_command(found[0].action);
    return Reply::success();
}

Reply context_menu(const Step::ContextMenu& step)
{
    if (step.if_present) {
        if (std::optional<Reply> settling = settle_gate())
            return *settling;
        if (!lookup_element(step.id))
            return Reply::success();
    }
    auto node = find_element(step.id);
    if (!node.is_ok())
        return node.error();
    NodeId found_node = node.value();
    std::optional<core::MenuBuilder> builder
        = core::with_tree([&](core::NativeTree& tree) { return tree.context_menu_of(found_node); });
    if (!builder || !*builder)
        return failure("context_menu " + q(step.id) + ": the element has no menu", true);
    std::vector<core::MenuItem> items = (**builder)(0, 0);
    std::optional<Criteria> c = criteria_of(step.item_id, step.item, step.key);
    if (!c)
        return failure("context_menu: needs `item_id:`, `item:` or `key:`", false);
    std::vector<MenuMatch> found = find_menu_items(items, c->id, c->label, c->standard_name, step.path);
    std::string prefix = "context_menu " + q(step.id) + ": ";
    std::string desc = c->description();
    if (found.empty())
        return failure(prefix + "no item " + desc, true);
    if (found.size() > 1)
        return failure(prefix + desc + " is ambiguous; add a path", false);
    if (found[0].action == 0)
        return failure(prefix + desc + " runs a native command (no zub action)", false);
    if (!found[0].enabled)
        return failure(prefix + desc + " is disabled", true);
    run_command(found[0].action);
    return Reply::success();
}

}
