// The toolbar verb: uses an item of the window's bar as a user would (a press, a toggle, a
// segment, a text typed and submitted), through the toolbar's own event delivery; the search
// field that rides the navigation surface takes its text as search events.

#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/reactive/drain.hpp>

#include "step_support.hpp"
#include "steps.hpp"

namespace zub::script::steps {

namespace {

    constexpr std::string_view SEARCH_ITEM = "zub::search";

    // The next item of the id at or after `at`, advancing `at` past it.
    const core::BarItem* find_item_by_id(
        const std::vector<core::BarItem>& items, size_t& at, const std::string& id)
    {
        for (; at < items.size(); ++at)
            if (items[at].id == id)
                return &items[at++];
        return nullptr;
    }

    Reply search_on_nav_surface(const Step::Toolbar& step, const std::optional<std::string>& text)
    {
        std::optional<NodeId> field = core::current_nav_surface();
        if (!field)
            return failure("toolbar: no item " + q(step.item), true);
        if (!text)
            return failure(
                "toolbar: zub::search rides the navigation surface here, which takes text (or key) only",
                false);
        core::post_event(field->key(),
            core::NativeEvent { core::EventKind::SearchChanged, core::payload::Text { *text } });
        if (step.submit)
            core::post_event(field->key(),
                core::NativeEvent { core::EventKind::SearchSubmitted, core::payload::Text { *text } });
        reactive::drain_effects();
        return Reply::success();
    }

    void deliver(uint64_t command, core::ToolbarEvent event)
    {
        core::drive_toolbar_event(command, std::move(event));
        reactive::drain_effects();
    }

}

Reply toolbar(const Step::Toolbar& step)
{
    std::optional<std::string> text
        = step.key ? std::optional(resolve_message(*step.key, step.args)) : step.text;
    std::vector<core::BarItem> items = core::toolbar_items_snapshot();
    size_t at = 0;
    const core::BarItem* item = find_item_by_id(items, at, step.item);
    if (!item) {
        if (step.item == SEARCH_ITEM)
            return search_on_nav_surface(step, text);
        return failure("toolbar: no item " + q(step.item), true);
    }
    std::string name = q(step.item);
    if (!item->enabled)
        return failure("toolbar: " + name + " is disabled", false);
    uint64_t command = item->action;
    if (command == 0)
        return failure("toolbar: " + name + " has no command", false);
    if (const auto* segmented = std::get_if<core::BarSegmented>(&item->state)) {
        if (!step.index)
            return failure("toolbar: " + name + " is segmented — say `index: <n>`", false);
        uint64_t count = segmented->options.size();
        if (*step.index >= count)
            return failure("toolbar: " + name + " has " + std::to_string(count) + " segments, asked for "
                    + std::to_string(*step.index),
                false);
        deliver(command, core::ToolbarEvent::select(*step.index));
        return Reply::success();
    }
    if (item->kind() == core::BarItemKind::Toggle && !step.on && !text)
        return failure("toolbar: " + name + " is a toggle — say `on: true` or `on: false`", false);
    if (step.submit && !text)
        return failure("toolbar: submitting " + name + " needs `text:` (or `key:`)", false);
    if (text) {
        core::drive_toolbar_event(command, core::ToolbarEvent::text_changed(*text));
        if (step.submit) {
            reactive::drain_effects();
            core::drive_toolbar_event(command, core::ToolbarEvent::submit(*text));
        }
        reactive::drain_effects();
        return Reply::success();
    }
    if (step.on)
        deliver(command, core::ToolbarEvent::toggle(*step.on));
    else {
        core::dispatch_menu_action(command);
        reactive::drain_effects();
    }
    return Reply::success();
}

}
