#include <zub/core/menus/toolbar.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "handler_table.hpp"
#include "text/text_scan.hpp"
#include <zub/core/motion/motion.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/runtime/dispatch.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::core {

namespace {

    constexpr const char* TARGET = "zub_core::toolbar";

    struct Registration {
        std::vector<BarItem> items;
        NodeId window_root;
        uint64_t order { 0 };
        ToolbarTargetRef target;
        ToolbarPredicate active;
        ToolbarOwner owner;

        NodeId window() const { return target ? target->window_root : window_root; }
    };

    struct ToolbarContext {
        NodeId owner;
        NodeId window_root;
        ToolbarPredicate active;
        uint8_t area { 0 };
    };

    struct ToolbarState {
        BorrowCell<std::vector<WindowBar>> window_bars;
        BorrowCell<std::vector<ToolbarContext>> contexts;
        HandlerTable<ToolbarHandler> handlers;
        BorrowCell<std::map<uint64_t, Registration>> registrations;
        BorrowCell<std::map<std::pair<uint64_t, std::string>, uint64_t>> native_ids; // (window key, key)
        BorrowCell<std::unordered_map<uint64_t, uint64_t>> bindings; // native id → action id
        BorrowCell<std::unordered_map<NodeId, std::vector<BarItem>, NodeIdHash>> applied;
        uint64_t next_registration { 1 };
        bool rebuild_pending { false };
        bool rebuilding { false };
        bool rebuild_again { false };
    };

    ToolbarState& toolbar()
    {
        (void)core_state();
        thread_local ToolbarState state;
        return state;
    }

    uint8_t placement_rank(uint8_t placement)
    {
        static constexpr uint8_t RANKS[8] = { 2, 0, 1, 3, 4, 4, 0, 0 };
        return RANKS[placement % 8];
    }

    bool node_less(NodeId a, NodeId b)
    {
        return a.index != b.index ? a.index < b.index : a.version < b.version;
    }

    // The positions (ascending) of a longest run whose old indices strictly increase, found by the
    // patience method.
    std::vector<size_t> longest_increasing(const std::vector<std::pair<size_t, size_t>>& candidates)
    {
        std::vector<size_t> tails; // indices into candidates
        std::vector<std::optional<size_t>> previous(candidates.size());
        for (size_t c = 0; c < candidates.size(); ++c) {
            size_t j = candidates[c].second;
            size_t k = size_t(std::partition_point(tails.begin(), tails.end(), [&](size_t t) {
                return candidates[t].second < j;
            }) - tails.begin());
            if (k > 0)
                previous[c] = tails[k - 1];
            if (k == tails.size())
                tails.push_back(c);
            else
                tails[k] = c;
        }
        std::vector<size_t> kept;
        if (tails.empty())
            return kept;
        for (std::optional<size_t> at = tails.back(); at; at = previous[*at])
            kept.push_back(candidates[*at].first);
        std::reverse(kept.begin(), kept.end());
        return kept;
    }

    void state_updates(const BarItem& now, const BarItem& was, std::vector<BarItemUpdate>& out)
    {
        if (const auto* t = std::get_if<BarToggle>(&now.state)) {
            if (const auto* o = std::get_if<BarToggle>(&was.state); o && o->on != t->on)
                out.push_back(BarItemUpdate::set_on(now.id, t->on));
        } else if (const auto* s = std::get_if<BarSegmented>(&now.state)) {
            if (const auto* o = std::get_if<BarSegmented>(&was.state); o && o->selected != s->selected)
                out.push_back(BarItemUpdate::set_selected(now.id, s->selected));
        } else if (const auto* f = std::get_if<BarSearch>(&now.state)) {
            if (const auto* o = std::get_if<BarSearch>(&was.state)) {
                if (o->text != f->text)
                    out.push_back(BarItemUpdate::set_text(now.id, f->text));
                if (o->suggestions != f->suggestions)
                    out.push_back(BarItemUpdate::set_suggestions(now.id, f->suggestions));
                if (o->placeholder != f->placeholder)
                    out.push_back(BarItemUpdate::set_placeholder(now.id, f->placeholder));
            }
        }
        if (now.title != was.title || now.tooltip != was.tooltip)
            out.push_back(BarItemUpdate::set_title(now.id, now.title, now.tooltip));
        if (now.enabled != was.enabled)
            out.push_back(BarItemUpdate::set_enabled(now.id, now.enabled));
    }

    // The bar of one window: taking registrations in order, placement rank, first of each id.
    std::vector<BarItem> compute_bar(NodeId window)
    {
        std::vector<std::pair<uint64_t, std::vector<BarItem>>> taken;
        {
            auto registrations = toolbar().registrations.borrow();
            for (const auto& [id, r] : *registrations) {
                if (r.window() != window)
                    continue;
                if (r.active && !zub::reactive::untrack([&] { return (*r.active)(); }))
                    continue;
                taken.emplace_back(r.order, r.items);
            }
        }
        std::stable_sort(
            taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<BarItem> items;
        for (auto& [order, list] : taken)
            for (BarItem& item : list)
                items.push_back(std::move(item));
        std::stable_sort(items.begin(), items.end(), [](const BarItem& a, const BarItem& b) {
            return placement_rank(a.placement) < placement_rank(b.placement);
        });
        std::vector<BarItem> bar;
        std::set<std::string> seen;
        for (BarItem& item : items) {
            if (!seen.insert(item.id).second) {
                zub::log::warn(TARGET,
                    "toolbar item id {} appears twice in one window's bar; only the first is shown "
                    "(docs/toolbars.md: ids are unique within a bar)",
                    text::quoted(item.id));
                continue;
            }
            bar.push_back(std::move(item));
        }
        return bar;
    }

    void bind_native_ids(NodeId window, std::vector<BarItem>& bar)
    {
        std::vector<uint64_t> used;
        for (BarItem& item : bar) {
            if (item.action != 0) {
                uint64_t native = native_id_for(window, item.id);
                (*toolbar().bindings.borrow_mut())[native] = item.action;
                used.push_back(native);
                item.action = native;
            }
            if (auto* menu = std::get_if<BarMenu>(&item.state))
                bind_menu_actions(window, item.id, menu->entries, used);
        }
        std::vector<uint64_t> stale;
        {
            auto ids = toolbar().native_ids.borrow();
            for (const auto& [key, native] : *ids)
                if (key.first == window.key() && std::find(used.begin(), used.end(), native) == used.end())
                    stale.push_back(native);
        }
        auto bindings = toolbar().bindings.borrow_mut();
        for (uint64_t native : stale)
            bindings->erase(native);
    }

    void store_window_bar(NodeId window, const std::vector<BarItem>& bar)
    {
        auto bars = toolbar().window_bars.borrow_mut();
        for (WindowBar& b : *bars) {
            if (!b.page && b.node == window) {
                b.items = bar;
                return;
            }
        }
        bars->push_back(WindowBar { false, window, bar });
    }

    // Brings the native bar of the window in step with the new bar.
    void reconcile(NodeId window, const std::vector<BarItem>& bar)
    {
        std::vector<BarItem> old = applied_bar(window).value_or(std::vector<BarItem> {});
        struct Match {
            std::optional<size_t> old_index;
            bool equal_structure { false };
        };
        std::vector<Match> matches(bar.size());
        std::vector<std::pair<size_t, size_t>> candidates; // (position, old index)
        for (size_t i = 0; i < bar.size(); ++i) {
            for (size_t j = 0; j < old.size(); ++j) {
                if (old[j].id == bar[i].id) {
                    matches[i].old_index = j;
                    matches[i].equal_structure = structural_view(old[j]) == structural_view(bar[i]);
                    break;
                }
            }
            if (matches[i].equal_structure)
                candidates.emplace_back(i, *matches[i].old_index);
        }
        std::vector<size_t> kept = longest_increasing(candidates);
        std::vector<bool> kept_position(bar.size(), false), kept_old(old.size(), false);
        for (size_t i : kept) {
            kept_position[i] = true;
            kept_old[*matches[i].old_index] = true;
        }
        std::vector<BarOp> ops;
        for (size_t j = 0; j < old.size(); ++j)
            if (!kept_old[j])
                ops.push_back(BarOp::remove(old[j].id));
        for (size_t i = 0; i < bar.size(); ++i)
            if (!kept_position[i])
                ops.push_back(BarOp::place(bar[i], i));
        std::vector<BarItemUpdate> updates;
        for (size_t i : kept)
            state_updates(bar[i], old[*matches[i].old_index], updates);

        if (!ops.empty()) {
            bool accepted = with_tree([&](NativeTree& tree) { return tree.set_toolbar_items(window, ops); });
            if (!accepted)
                return;
        } else if (updates.empty()) {
            return;
        }
        for (const BarItemUpdate& update : updates)
            with_tree([&](NativeTree& tree) { return tree.update_toolbar_item(window, update); });
        (*toolbar().applied.borrow_mut())[window] = bar;
    }

    void rebuild_pass()
    {
        ToolbarState& state = toolbar();
        state.rebuild_again = false;
        state.rebuild_pending = false;
        std::vector<NodeId> windows;
        {
            auto registrations = state.registrations.borrow();
            for (const auto& [id, r] : *registrations)
                windows.push_back(r.window());
        }
        {
            auto bars = state.window_bars.borrow();
            for (const WindowBar& b : *bars)
                if (!b.page)
                    windows.push_back(b.node);
        }
        std::sort(windows.begin(), windows.end(), node_less);
        windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
        for (NodeId window : windows) {
            std::vector<BarItem> bar = compute_bar(window);
            bind_native_ids(window, bar);
            store_window_bar(window, bar);
            reconcile(window, bar);
        }
    }

    template <class F> void for_each_registration_item(F&& visit)
    {
        auto registrations = toolbar().registrations.borrow();
        for (const auto& [id, r] : *registrations)
            for (const BarItem& item : r.items)
                visit(item);
    }

    void apply_to_applied(NodeId window, const BarItemUpdate& update)
    {
        auto applied = toolbar().applied.borrow_mut();
        auto found = applied->find(window);
        if (found != applied->end())
            apply_bar_update(found->second, update);
    }

}

BarItem structural_view(const BarItem& item)
{
    BarItem view = item;
    view.enabled = true;
    view.title.clear();
    view.tooltip.reset();
    if (auto* t = std::get_if<BarToggle>(&view.state))
        t->on = false;
    else if (auto* s = std::get_if<BarSearch>(&view.state))
        *s = BarSearch {};
    else if (auto* g = std::get_if<BarSegmented>(&view.state))
        g->selected = 0;
    return view;
}

bool apply_bar_update(std::vector<BarItem>& items, const BarItemUpdate& update)
{
    auto found
        = std::find_if(items.begin(), items.end(), [&](const BarItem& i) { return i.id == update.id; });
    if (found == items.end())
        return false;
    BarItem& item = *found;
    using K = BarItemUpdate::Kind;
    switch (update.kind) {
    case K::FocusItem:
        break;
    case K::SetText:
        if (auto* s = std::get_if<BarSearch>(&item.state))
            s->text = update.text;
        break;
    case K::SetOn:
        if (auto* t = std::get_if<BarToggle>(&item.state))
            t->on = update.flag;
        break;
    case K::SetSelected:
        if (auto* g = std::get_if<BarSegmented>(&item.state); g && update.selected < g->options.size())
            g->selected = update.selected;
        break;
    case K::SetEnabled:
        item.enabled = update.flag;
        break;
    case K::SetSuggestions:
        if (auto* s = std::get_if<BarSearch>(&item.state))
            s->suggestions = update.suggestions;
        break;
    case K::SetTitle:
        item.title = update.text;
        item.tooltip = update.tooltip;
        break;
    case K::SetPlaceholder:
        if (auto* s = std::get_if<BarSearch>(&item.state))
            s->placeholder = update.text;
        break;
    }
    return true;
}

NodeId base_window_root()
{
    NodeId current = current_window();
    if (!current.is_null() && !(current.index == 0 && current.version == 0))
        return current;
    if (auto root = try_with_tree([](NativeTree& tree) { return tree.root(); }))
        return *root;
    return NodeId::null();
}

std::optional<NodeId> top_bar_context_window()
{
    auto contexts = toolbar().contexts.borrow();
    if (contexts->empty())
        return std::nullopt;
    return contexts->back().window_root;
}

ToolbarOwner current_toolbar_owner()
{
    {
        auto contexts = toolbar().contexts.borrow();
        if (!contexts->empty())
            return ToolbarOwner { true, contexts->back().owner };
    }
    return ToolbarOwner { false, base_window_root() };
}

ToolbarPredicate current_active_predicate()
{
    auto contexts = toolbar().contexts.borrow();
    return contexts->empty() ? nullptr : contexts->back().active;
}

uint8_t current_toolbar_area()
{
    auto contexts = toolbar().contexts.borrow();
    return contexts->empty() ? 0 : contexts->back().area;
}

void with_toolbar_context(NodeId owner, NodeId window_root, ToolbarPredicate active, uint8_t area,
    const std::function<void()>& body)
{
    toolbar().contexts.borrow_mut()->push_back(
        ToolbarContext { owner, window_root, std::move(active), area });
    struct Pop {
        ~Pop()
        {
            ToolbarContext popped;
            auto contexts = toolbar().contexts.borrow_mut();
            if (!contexts->empty()) {
                popped = std::move(contexts->back());
                contexts->pop_back();
            }
        }
    } pop;
    body();
}

uint64_t register_toolbar(ToolbarOwner owner, std::vector<BarItem> items, ToolbarPredicate active)
{
    ToolbarState& state = toolbar();
    uint64_t id = state.next_registration++;
    NodeId window_root = current_window_root();
    std::optional<ToolbarTargetRef> target
        = zub::reactive::Scope::lookup<ToolbarTargetRef>(zub::reactive::current_scope());
    state.registrations.borrow_mut()->emplace(id,
        Registration {
            std::move(items), window_root, id, target.value_or(nullptr), std::move(active), owner });
    request_toolbar_rebuild();
    return id;
}

uint64_t register_fixed_toolbar(ToolbarOwner owner, std::vector<BarItem> items)
{
    return register_toolbar(owner, std::move(items), nullptr);
}

void replace_toolbar_items(uint64_t id, std::vector<BarItem> items)
{
    std::vector<BarItem> old;
    {
        auto registrations = toolbar().registrations.borrow_mut();
        auto found = registrations->find(id);
        if (found == registrations->end())
            return;
        old = std::exchange(found->second.items, std::move(items));
    }
    release_item_actions(old);
    request_toolbar_rebuild();
}

void retitle_toolbar_items(
    uint64_t id, const std::vector<std::pair<std::string, std::optional<std::string>>>& titles)
{
    std::optional<std::vector<BarItem>> items = toolbar_items_of(id);
    if (!items)
        return;
    for (size_t i = 0; i < items->size() && i < titles.size(); ++i) {
        (*items)[i].title = titles[i].first;
        (*items)[i].tooltip = titles[i].second;
    }
    replace_toolbar_items(id, std::move(*items));
}

void unregister_toolbar(uint64_t id)
{
    std::optional<Registration> removed;
    {
        auto registrations = toolbar().registrations.borrow_mut();
        auto found = registrations->find(id);
        if (found == registrations->end())
            return;
        removed = std::move(found->second);
        registrations->erase(found);
    }
    release_item_actions(removed->items);
    request_toolbar_rebuild();
}

std::optional<std::vector<BarItem>> toolbar_items_of(uint64_t id)
{
    auto registrations = toolbar().registrations.borrow();
    auto found = registrations->find(id);
    if (found == registrations->end())
        return std::nullopt;
    return found->second.items;
}

uint64_t register_toolbar_handler(ToolbarHandler handler)
{
    uint64_t id = next_action_id();
    toolbar().handlers.insert(id, std::move(handler));
    return id;
}

ToolbarHandler make_toolbar_handler(std::function<void(const ToolbarEvent&)> handler)
{
    return std::make_shared<const std::function<void(const ToolbarEvent&)>>(std::move(handler));
}

bool has_toolbar_handler(uint64_t id) { return toolbar().handlers.get(id).has_value(); }

void release_item_actions(const std::vector<BarItem>& items)
{
    std::set<uint64_t> live;
    for_each_registration_item([&](const BarItem& item) { live.insert(item.action); });
    // A bar item may reuse a standard menu action (About, Preferences, …): the menus still need it.
    for (uint64_t standard :
        { about_action_id(), preferences_action_id(), new_window_action_id(), check_for_updates_action_id() })
        live.insert(standard);
    for (const BarItem& item : items) {
        if (item.action == 0 || live.contains(item.action))
            continue;
        toolbar().handlers.remove(item.action);
        if (item.kind() == BarItemKind::Button || item.kind() == BarItemKind::Menu)
            remove_menu_action(item.action);
    }
}

void request_toolbar_rebuild()
{
    ToolbarState& state = toolbar();
    if (state.rebuild_pending)
        return;
    state.rebuild_pending = true;
    if (defer_to_turn_end([] { rebuild_toolbars(); }))
        rebuild_toolbars();
}

void forget_window_toolbars(NodeId window_root)
{
    ToolbarState& state = toolbar();
    std::vector<BarItem> items;
    {
        auto registrations = state.registrations.borrow_mut();
        for (auto it = registrations->begin(); it != registrations->end();) {
            if (it->second.window() == window_root) {
                for (BarItem& item : it->second.items)
                    items.push_back(std::move(item));
                it = registrations->erase(it);
            } else {
                ++it;
            }
        }
    }
    release_item_actions(items);
    std::vector<WindowBar> dropped_bars;
    {
        auto bars = state.window_bars.borrow_mut();
        for (auto it = bars->begin(); it != bars->end();) {
            if (!it->page && it->node == window_root) {
                dropped_bars.push_back(std::move(*it));
                it = bars->erase(it);
            } else {
                ++it;
            }
        }
    }
    state.applied.borrow_mut()->erase(window_root);
    std::vector<uint64_t> natives;
    {
        auto ids = state.native_ids.borrow_mut();
        for (auto it = ids->begin(); it != ids->end();) {
            if (it->first.first == window_root.key()) {
                natives.push_back(it->second);
                it = ids->erase(it);
            } else {
                ++it;
            }
        }
    }
    auto bindings = state.bindings.borrow_mut();
    for (uint64_t native : natives)
        bindings->erase(native);
}

uint64_t native_to_handler(uint64_t id)
{
    auto bindings = toolbar().bindings.borrow();
    auto found = bindings->find(id);
    return found == bindings->end() ? id : found->second;
}

void rebuild_toolbars()
{
    ToolbarState& state = toolbar();
    if (state.rebuilding) {
        state.rebuild_again = true;
        return;
    }
    state.rebuilding = true;
    struct Clear {
        ToolbarState& state;
        ~Clear()
        {
            state.rebuilding = false;
            state.rebuild_again = false;
        }
    } clear { state };
    do
        rebuild_pass();
    while (state.rebuild_again);
}

uint64_t native_id_for(NodeId window_root, const std::string& key)
{
    auto ids = toolbar().native_ids.borrow_mut();
    auto [it, inserted] = ids->try_emplace(std::make_pair(window_root.key(), key), 0);
    if (inserted)
        it->second = next_action_id();
    return it->second;
}

void bind_menu_actions(NodeId window_root, const std::string& parent, std::vector<MenuItem>& entries,
    std::vector<uint64_t>& used)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string key = parent + "/" + std::to_string(i);
        if (auto* entry = std::get_if<MenuEntry>(&entries[i].value)) {
            if (entry->action == 0)
                continue;
            uint64_t native = native_id_for(window_root, key);
            (*toolbar().bindings.borrow_mut())[native] = entry->action;
            used.push_back(native);
            entry->action = native;
        } else if (auto* sub = std::get_if<Submenu>(&entries[i].value)) {
            bind_menu_actions(window_root, key, sub->children, used);
        }
    }
}

std::vector<WindowBar> window_bars() { return *toolbar().window_bars.borrow(); }

std::optional<std::vector<BarItem>> applied_bar(NodeId window_root)
{
    auto applied = toolbar().applied.borrow();
    auto found = applied->find(window_root);
    if (found == applied->end())
        return std::nullopt;
    return found->second;
}

void patch_toolbar_item(ToolbarOwner owner, BarItemUpdate update)
{
    std::optional<NodeId> window;
    {
        auto registrations = toolbar().registrations.borrow_mut();
        for (auto& [id, r] : *registrations) {
            if (r.owner == owner) {
                apply_bar_update(r.items, update);
                window = r.window();
            }
        }
    }
    if (!window)
        return;
    {
        auto bars = toolbar().window_bars.borrow_mut();
        for (WindowBar& b : *bars)
            if (!b.page && b.node == *window) {
                apply_bar_update(b.items, update);
                break;
            }
    }
    bool accepted = with_tree([&](NativeTree& tree) { return tree.update_toolbar_item(*window, update); });
    if (accepted)
        apply_to_applied(*window, update);
}

std::optional<BarItemLocation> find_bar_item(uint64_t native_id)
{
    auto bars = toolbar().window_bars.borrow();
    for (bool page : { false, true })
        for (const WindowBar& b : *bars)
            if (b.page == page)
                for (const BarItem& item : b.items)
                    if (item.action == native_id)
                        return BarItemLocation { b.page, b.node, item.id };
    return std::nullopt;
}

void deliver_toolbar_event(uint64_t native_id, ToolbarEvent event)
{
    if (std::optional<BarItemLocation> found = find_bar_item(native_id)) {
        std::optional<BarItemUpdate> update;
        switch (event.kind) {
        case ToolbarEvent::Kind::Text:
            update = BarItemUpdate::set_text(found->id, event.text);
            break;
        case ToolbarEvent::Kind::Toggle:
            update = BarItemUpdate::set_on(found->id, event.on);
            break;
        case ToolbarEvent::Kind::Select:
            update = BarItemUpdate::set_selected(found->id, event.index);
            break;
        case ToolbarEvent::Kind::Submit:
            break;
        }
        if (update) {
            {
                auto registrations = toolbar().registrations.borrow_mut();
                for (auto& [id, r] : *registrations) {
                    bool applies = found->page ? (r.owner.in_context && r.owner.node == found->node)
                                               : r.window() == found->node;
                    if (applies)
                        apply_bar_update(r.items, *update);
                }
            }
            {
                auto bars = toolbar().window_bars.borrow_mut();
                for (WindowBar& b : *bars)
                    if (b.page == found->page && b.node == found->node) {
                        apply_bar_update(b.items, *update);
                        break;
                    }
            }
            if (!found->page)
                apply_to_applied(found->node, *update);
        }
    }
    std::optional<ToolbarHandler> handler = toolbar().handlers.get(native_to_handler(native_id));
    if (handler && *handler)
        zub::reactive::batch([&] { (**handler)(event); });
}

void deliver_toolbar_action(const payload::Toolbar& action)
{
    ToolbarEvent event;
    event.kind = ToolbarEvent::Kind(std::min<uint8_t>(action.kind, 3));
    event.text = action.text;
    event.on = action.flag;
    event.index = action.index;
    deliver_toolbar_event(action.item, std::move(event));
}

std::vector<BarItem> toolbar_items_snapshot()
{
    std::vector<BarItem> items;
    auto bars = toolbar().window_bars.borrow();
    for (const WindowBar& b : *bars)
        items.insert(items.end(), b.items.begin(), b.items.end());
    return items;
}

void drive_toolbar_event(uint64_t native_id, ToolbarEvent event)
{
    if (event.kind == ToolbarEvent::Kind::Text) {
        std::optional<std::pair<NodeId, std::string>> target;
        {
            auto bars = toolbar().window_bars.borrow();
            for (const WindowBar& b : *bars) {
                if (b.page)
                    continue;
                for (const BarItem& item : b.items)
                    if (item.action == native_id) {
                        target = std::make_pair(b.node, item.id);
                        break;
                    }
                if (target)
                    break;
            }
        }
        if (target) {
            BarItemUpdate update = BarItemUpdate::set_text(target->second, event.text);
            bool accepted = with_tree(
                [&](NativeTree& tree) { return tree.update_toolbar_item(target->first, update); });
            if (accepted)
                apply_to_applied(target->first, update);
        }
    }
    deliver_toolbar_event(native_id, std::move(event));
}

}
