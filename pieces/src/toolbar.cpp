#include <zub/pieces/toolbar.hpp>

#include <algorithm>

#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

using zub::core::BarItem;
using zub::core::BarItemUpdate;
using zub::core::ToolbarEvent;
using zub::core::ToolbarOwner;

namespace {

    using Titles = std::vector<std::pair<std::string, std::optional<std::string>>>;

    void run(const ActionClosure& action)
    {
        if (action && *action)
            (*action)();
    }

    void push(const ToolbarOwner& owner, BarItemUpdate update)
    {
        zub::reactive::untrack([&] { zub::core::patch_toolbar_item(owner, std::move(update)); });
    }

    uint64_t clamp_index(uint64_t index, size_t options)
    {
        return options == 0 ? 0 : std::min<uint64_t>(index, options - 1);
    }

    uint64_t selected_now(const zub::reactive::Signal<SelectionRef>& selection)
    {
        SelectionRef binding = selection.get();
        return binding && binding->get ? binding->get() : 0;
    }

    // Follows a toggle's state source: a change the bar does not show yet is pushed to it. The
    // handler shares `last`, so a state the user clicked to is not pushed back.
    template <class Read>
    void follow_toggle(
        const ToolbarOwner& owner, const std::string& id, std::shared_ptr<bool> last, Read read)
    {
        zub::reactive::Effect::create_in_phase(
            [owner, id, last, read = std::move(read)] {
                bool on = read();
                if (on == *last)
                    return;
                *last = on;
                push(owner, BarItemUpdate::set_on(id, on));
            },
            0);
    }

    // One item as the core's bar item; its effects and handlers belong to the current scope.
    BarItem convert(ToolbarItem item, const ToolbarOwner& owner, uint8_t area)
    {
        BarItem out;
        out.id = std::move(item.id);
        out.title = item.title ? item.title->evaluate_untracked() : std::string();
        out.tooltip
            = item.tooltip ? std::optional<std::string>(item.tooltip->evaluate_untracked()) : std::nullopt;
        out.symbol = std::move(item.symbol);
        const std::string id = out.id;
        ActionClosure action = item.action;

        if (std::holds_alternative<toolbar_kind::Action>(item.kind)) {
            out.state = zub::core::BarButton {};
            if (action)
                out.action = zub::core::register_menu_action([action] { run(action); });
        } else if (auto* choice = std::get_if<toolbar_kind::Choice>(&item.kind)) {
            zub::reactive::Signal<SelectionRef> selection = choice->selection;
            size_t count = choice->options.size();
            zub::core::BarSegmented segmented;
            segmented.selected
                = clamp_index(zub::reactive::untrack([&] { return selected_now(selection); }), count);
            for (ToolbarOption& option : choice->options)
                segmented.options.push_back(
                    zub::core::BarSegment { option.title.evaluate_untracked(), std::move(option.symbol) });
            auto last = std::make_shared<uint64_t>(segmented.selected);
            out.state = std::move(segmented);
            out.action = zub::core::register_toolbar_handler(
                zub::core::make_toolbar_handler([selection, action, last](const ToolbarEvent& event) {
                    if (event.kind != ToolbarEvent::Kind::Select)
                        return;
                    *last = event.index;
                    if (SelectionRef binding = selection.get_untracked(); binding && binding->set)
                        binding->set(event.index);
                    run(action);
                }));
            zub::reactive::Effect::create_in_phase(
                [owner, id, selection, count, last] {
                    uint64_t index = clamp_index(selected_now(selection), count);
                    if (index == *last)
                        return;
                    *last = index;
                    push(owner, BarItemUpdate::set_selected(id, index));
                },
                0);
        } else if (auto* toggle = std::get_if<toolbar_kind::SignalToggle>(&item.kind)) {
            zub::reactive::Signal<bool> state = toggle->state;
            auto last = std::make_shared<bool>(state.get_untracked());
            out.state = zub::core::BarToggle { *last };
            out.action = zub::core::register_toolbar_handler(
                zub::core::make_toolbar_handler([state, action, last](const ToolbarEvent& event) {
                    if (event.kind != ToolbarEvent::Kind::Toggle)
                        return;
                    *last = event.on; // the bar shows it already
                    state.set(event.on);
                    run(action);
                }));
            follow_toggle(owner, id, last, [state] { return state.get(); });
        } else if (auto* toggle = std::get_if<toolbar_kind::FlagToggle>(&item.kind)) {
            FlagSource state = toggle->state;
            auto last = std::make_shared<bool>(state.evaluate_untracked());
            out.state = zub::core::BarToggle { *last };
            out.action = zub::core::register_toolbar_handler(
                zub::core::make_toolbar_handler([owner, id, state, action, last](const ToolbarEvent& event) {
                    if (event.kind != ToolbarEvent::Kind::Toggle)
                        return;
                    if (event.on != state.evaluate_untracked())
                        run(action);
                    // Whatever the action did, the bar shows the state the source gives.
                    *last = state.evaluate_untracked();
                    push(owner, BarItemUpdate::set_on(id, *last));
                }));
            follow_toggle(owner, id, last, [state] { return state.evaluate(); });
        } else if (auto* menu = std::get_if<toolbar_kind::Menu>(&item.kind)) {
            out.state = zub::core::BarMenu { to_native(std::move(menu->items), MenuRegistrar::process()) };
            if (action)
                out.action = zub::core::register_menu_action([action] { run(action); });
        } else if (std::holds_alternative<toolbar_kind::Plain>(item.kind)) {
            out.state = zub::core::BarLabel {};
        } else {
            out.state = zub::core::BarSeparator {};
        }

        if (item.enabled.is_dynamic()) {
            FlagSource enabled = item.enabled;
            auto last = std::make_shared<bool>(enabled.evaluate_untracked());
            out.enabled = *last;
            zub::reactive::Effect::create_in_phase(
                [owner, id, enabled, last] {
                    bool now = enabled.evaluate();
                    if (now == *last)
                        return;
                    *last = now;
                    push(owner, BarItemUpdate::set_enabled(id, now));
                },
                0);
        } else {
            out.enabled = item.enabled.evaluate_untracked();
        }
        out.attribute_a = item.option_a;
        out.attribute_b = item.option_b;
        out.area = area;
        out.placement = item.placement;
        return out;
    }

    std::vector<BarItem> convert_all(std::vector<ToolbarItem> items, const ToolbarOwner& owner, uint8_t area)
    {
        std::vector<BarItem> out;
        out.reserve(items.size());
        zub::reactive::untrack([&] {
            for (ToolbarItem& item : items)
                out.push_back(convert(std::move(item), owner, area));
        });
        return out;
    }

    Titles evaluate_titles(
        const std::vector<std::pair<std::optional<TextSource>, std::optional<TextSource>>>& sources)
    {
        Titles out;
        out.reserve(sources.size());
        for (const auto& [title, tooltip] : sources)
            out.emplace_back(title ? title->evaluate() : std::string(),
                tooltip ? std::optional<std::string>(tooltip->evaluate()) : std::nullopt);
        return out;
    }

}

ToolbarItem::ToolbarItem(std::string item_id, ToolbarItemKind item_kind)
    : id(std::move(item_id))
    , kind(std::move(item_kind))
{
}

ToolbarItem ToolbarItem::button(std::string id, TextArg title)
{
    ToolbarItem item(std::move(id), toolbar_kind::Action {});
    item.title = std::move(title.source);
    return item;
}

ToolbarItem ToolbarItem::choice(
    std::string id, std::vector<ToolbarOption> options, zub::reactive::Signal<SelectionRef> selection)
{
    return ToolbarItem(std::move(id), toolbar_kind::Choice { std::move(options), selection });
}

ToolbarItem ToolbarItem::from_command(const Command& command)
{
    ToolbarItem item(command.id_text(), toolbar_kind::Action {});
    item.title = TextSource(command.title_text());
    item.enabled = FlagSource::dynamic([copy = command] { return copy.enabled_now(); });
    item.action = std::make_shared<const std::function<void()>>([copy = command] { copy.perform(); });
    if (command.checkable())
        item.kind = toolbar_kind::FlagToggle { FlagSource::dynamic(
            [copy = command] { return copy.checked_now(); }) };
    if (command.symbol())
        item.symbol = command.symbol();
    return item;
}

ToolbarItem&& ToolbarItem::on_action(std::function<void()> value) &&
{
    action = std::make_shared<const std::function<void()>>(std::move(value));
    return std::move(*this);
}

ToolbarItem&& ToolbarItem::enabled_when(std::function<bool()> flag) &&
{
    enabled = FlagSource::dynamic(std::move(flag));
    return std::move(*this);
}

ToolbarItem&& ToolbarItem::with_tooltip(TextArg text) &&
{
    tooltip = std::move(text.source);
    return std::move(*this);
}

ToolbarItem&& ToolbarItem::with_title(TextArg text) &&
{
    title = std::move(text.source);
    return std::move(*this);
}

ToolbarItem&& ToolbarItem::with_symbol(uint8_t value) &&
{
    symbol = zub::core::Symbol::builtin(value);
    return std::move(*this);
}

ToolbarItem&& ToolbarItem::with_id(std::string value) &&
{
    id = std::move(value);
    return std::move(*this);
}

uint64_t Toolbar::mount(ToolbarOwner anchor, ToolbarItems items)
{
    zub::core::ToolbarPredicate host = zub::core::current_active_predicate();
    uint8_t area = zub::core::current_toolbar_area();
    uint64_t registration = 0;

    if (auto* fixed = std::get_if<std::vector<ToolbarItem>>(&items)) {
        std::vector<std::pair<std::optional<TextSource>, std::optional<TextSource>>> sources;
        bool dynamic = false;
        for (const ToolbarItem& item : *fixed) {
            sources.emplace_back(item.title, item.tooltip);
            dynamic = dynamic || (item.title && item.title->is_dynamic())
                || (item.tooltip && item.tooltip->is_dynamic());
        }
        std::vector<BarItem> converted = convert_all(std::move(*fixed), anchor, area);
        registration = zub::core::register_toolbar(anchor, std::move(converted), host);
        if (dynamic) {
            Titles shown = zub::reactive::untrack([&] { return evaluate_titles(sources); });
            zub::reactive::Effect::create_in_phase(
                [registration, sources = std::move(sources), last = std::move(shown)]() mutable {
                    Titles now = evaluate_titles(sources);
                    if (now == last)
                        return;
                    zub::reactive::untrack([&] { zub::core::retitle_toolbar_items(registration, now); });
                    last = std::move(now);
                },
                0);
        }
    } else {
        ToolbarItemsClosure closure = std::get<ToolbarItemsClosure>(items);
        registration = zub::core::register_toolbar(anchor, {}, host);
        auto item_scope = std::make_shared<std::optional<zub::reactive::ScopeKey>>();
        zub::reactive::ScopeKey list_scope = zub::reactive::Scope::new_child();
        zub::reactive::with_scope(list_scope, [&] {
            zub::reactive::Effect::create_in_phase(
                [registration, closure, item_scope, list_scope, anchor, area] {
                    (void)zub::localization::locale_signal().get();
                    zub::reactive::ScopeKey fresh = zub::reactive::Scope::new_child_of(list_scope);
                    std::vector<BarItem> converted = zub::reactive::with_scope(
                        fresh, [&] { return convert_all((*closure)(), anchor, area); });
                    std::optional<zub::reactive::ScopeKey> previous = std::exchange(*item_scope, fresh);
                    if (previous)
                        zub::reactive::Scope::dispose(*previous);
                    zub::reactive::untrack(
                        [&] { zub::core::replace_toolbar_items(registration, std::move(converted)); });
                },
                1);
        });
    }

    if (host) {
        zub::reactive::Effect::create_in_phase(
            [host] {
                (void)(*host)();
                zub::reactive::untrack([] { zub::core::request_toolbar_rebuild(); });
            },
            1);
    }
    zub::reactive::Scope::on_cleanup(zub::reactive::current_scope(), [registration] {
        if (zub::core::core_state_alive())
            zub::core::unregister_toolbar(registration);
    });
    return registration;
}

namespace {
    // Builds the piece, then mounts the items for the toolbar owner current then (the innermost
    // open toolbar scope, else the window).
    class ToolbarModifier final : public Modifier {
    public:
        explicit ToolbarModifier(ToolbarItems items)
            : m_items(std::move(items))
        {
        }

    protected:
        NodeId build_around(BoxedPiece inner, NodeId parent) override
        {
            NodeId built = build_piece(std::move(inner), parent);
            Toolbar::mount(zub::core::current_toolbar_owner(), std::move(m_items));
            return built;
        }

    private:
        ToolbarItems m_items;
    };
}

Decorated&& Decorated::toolbar(std::vector<ToolbarItem> items) &&
{
    return std::move(*this).push_wrapper(std::make_unique<ToolbarModifier>(ToolbarItems(std::move(items))));
}

Decorated&& Decorated::toolbar_with(std::function<std::vector<ToolbarItem>()> items) &&
{
    return std::move(*this).push_wrapper(std::make_unique<ToolbarModifier>(
        ToolbarItems(std::make_shared<const std::function<std::vector<ToolbarItem>()>>(std::move(items)))));
}

Decorated&& Decorated::toolbar_item(ToolbarItem item) &&
{
    std::vector<ToolbarItem> items;
    items.push_back(std::move(item));
    return std::move(*this).toolbar(std::move(items));
}

namespace toolbar {

    ToolbarItem sidebar_toggle_item(NodeId navigation)
    {
        ToolbarItem item(SIDEBAR_TOGGLE_ID, toolbar_kind::Action {});
        item.title = TextSource(zub::localization::localize("zub_toggle_sidebar"));
        item.symbol = zub::core::Symbol::builtin(20);
        item.placement = 1;
        item.action = std::make_shared<const std::function<void()>>([navigation] {
            zub::core::with_tree(
                [&](zub::core::NativeTree& tree) { return tree.toggle_sidebar(navigation); });
        });
        return item;
    }

}

}
