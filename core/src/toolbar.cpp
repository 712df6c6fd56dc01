#include <zub/core/toolbar.hpp>

#include <map>
#include <unordered_map>

#include <zub/core/borrow_cell.hpp>
#include <zub/core/core_state.hpp>
#include <zub/core/windows.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::core {

namespace {

    struct BarRegistry {
        BorrowCell<std::vector<BarContext>> contexts;
        BorrowCell<std::unordered_map<uint64_t, BarHandler>> actions;
        // Ordered by id, so "map order" is registration order.
        BorrowCell<std::map<uint64_t, BarContribution>> contributions;
        BorrowCell<uint64_t> next_contribution { 1 };
        BorrowCell<std::vector<std::pair<BarKey, std::vector<BarItem>>>> bars;
        BorrowCell<std::unordered_map<NodeId, std::vector<BarItem>, NodeIdHash>> applied;
        BorrowCell<std::map<std::pair<uint64_t, std::string>, uint64_t>> aliases;
        BorrowCell<std::unordered_map<uint64_t, uint64_t>> redirects;
        bool rebuild_pending { false };
    };

    BarRegistry& registry()
    {
        (void)core_state();
        thread_local BarRegistry state;
        return state;
    }

    void update_items(std::vector<BarItem>& items, const BarItemUpdate& update)
    {
        for (BarItem& item : items)
            update(item);
    }

}

void push_bar_context(uint64_t key, NodeId window, std::shared_ptr<const void> value, uint8_t kind)
{
    registry().contexts.borrow_mut()->push_back({ key, window, std::move(value), kind });
}

void pop_bar_context()
{
    std::optional<BarContext> popped;
    auto contexts = registry().contexts.borrow_mut();
    if (contexts->empty())
        return;
    popped = std::move(contexts->back());
    contexts->pop_back();
}

std::optional<NodeId> top_bar_context_window()
{
    auto contexts = registry().contexts.borrow();
    if (contexts->empty())
        return std::nullopt;
    return contexts->back().window;
}

uint64_t next_contribution_id()
{
    auto next = registry().next_contribution.borrow_mut();
    return (*next)++;
}

std::optional<BarContribution> insert_bar_contribution(uint64_t id, std::vector<BarItem> items, NodeId window,
    BarKey target, BarPredicate predicate, std::optional<BarOwnerContext> owner)
{
    BarContribution contribution { std::move(items), window, id, std::move(owner), std::move(predicate), target };
    auto map = registry().contributions.borrow_mut();
    auto [it, inserted] = map->try_emplace(id, contribution);
    if (inserted)
        return std::nullopt;
    return std::exchange(it->second, std::move(contribution));
}

std::optional<std::vector<BarItem>> replace_bar_items(uint64_t id, std::vector<BarItem> items)
{
    auto map = registry().contributions.borrow_mut();
    auto found = map->find(id);
    if (found == map->end())
        return std::nullopt;
    return std::exchange(found->second.items, std::move(items));
}

std::optional<std::vector<BarItem>> bar_items_of(uint64_t id)
{
    auto map = registry().contributions.borrow();
    auto found = map->find(id);
    if (found == map->end())
        return std::nullopt;
    return found->second.items;
}

std::optional<std::vector<BarItem>> remove_bar_contribution(uint64_t id)
{
    std::optional<BarContribution> removed;
    {
        auto map = registry().contributions.borrow_mut();
        auto found = map->find(id);
        if (found == map->end())
            return std::nullopt;
        removed = std::move(found->second);
        map->erase(found);
    }
    return std::move(removed->items);
}

std::vector<std::pair<uint64_t, std::vector<BarItem>>> applicable_contributions(NodeId node)
{
    struct Candidate {
        uint64_t id;
        std::vector<BarItem> items;
        BarPredicate predicate;
    };
    std::vector<Candidate> candidates;
    {
        auto map = registry().contributions.borrow();
        for (const auto& [id, c] : *map)
            if (c.owner_node() == node)
                candidates.push_back({ id, c.items, c.predicate });
    }
    // Predicates are called with the registry released and without dependency tracking.
    std::vector<std::pair<uint64_t, std::vector<BarItem>>> result;
    for (Candidate& c : candidates)
        if (!c.predicate || zub::reactive::untrack([&] { return (*c.predicate)(); }))
            result.emplace_back(c.id, std::move(c.items));
    return result;
}

std::vector<BarItem> take_contributions_of(NodeId node)
{
    std::vector<BarContribution> taken;
    std::vector<BarItem> items;
    {
        auto map = registry().contributions.borrow_mut();
        for (auto it = map->begin(); it != map->end();) {
            if (it->second.owner_node() == node) {
                taken.push_back(std::move(it->second));
                it = map->erase(it);
            } else {
                ++it;
            }
        }
    }
    for (BarContribution& c : taken)
        for (BarItem& item : c.items)
            items.push_back(std::move(item));
    return items;
}

std::vector<NodeId> contribution_owners()
{
    auto map = registry().contributions.borrow();
    std::vector<NodeId> owners;
    for (const auto& [id, c] : *map)
        owners.push_back(c.owner_node());
    return owners;
}

std::set<uint64_t> contribution_actions()
{
    auto map = registry().contributions.borrow();
    std::set<uint64_t> actions;
    for (const auto& [id, c] : *map)
        for (const BarItem& item : c.items)
            actions.insert(item.action);
    return actions;
}

void update_target_items(BarKey key, const BarItemUpdate& update)
{
    auto map = registry().contributions.borrow_mut();
    for (auto& [id, c] : *map)
        if (c.target == key)
            update_items(c.items, update);
}

void update_owner_items(bool by_target, NodeId node, const BarItemUpdate& update)
{
    auto map = registry().contributions.borrow_mut();
    for (auto& [id, c] : *map) {
        bool applies = by_target ? (c.target.kind != 0 && c.target.node == node) : c.owner_node() == node;
        if (applies)
            update_items(c.items, update);
    }
}

std::optional<BarHandler> insert_bar_action(uint64_t id, BarHandler handler)
{
    auto actions = registry().actions.borrow_mut();
    auto [it, inserted] = actions->try_emplace(id, handler);
    if (inserted)
        return std::nullopt;
    return std::exchange(it->second, std::move(handler));
}

std::optional<BarHandler> bar_action(uint64_t id)
{
    auto actions = registry().actions.borrow();
    auto found = actions->find(id);
    if (found == actions->end())
        return std::nullopt;
    return found->second;
}

void remove_bar_action(uint64_t id)
{
    BarHandler removed;
    auto actions = registry().actions.borrow_mut();
    auto found = actions->find(id);
    if (found == actions->end())
        return;
    removed = std::move(found->second);
    actions->erase(found);
}

uint64_t bar_item_alias(uint64_t owner, const std::string& item_id)
{
    {
        auto aliases = registry().aliases.borrow();
        auto found = aliases->find({ owner, item_id });
        if (found != aliases->end())
            return found->second;
    }
    uint64_t alias = next_action_id();
    registry().aliases.borrow_mut()->emplace(std::make_pair(owner, item_id), alias);
    return alias;
}

void set_action_redirect(uint64_t alias, uint64_t action) { (*registry().redirects.borrow_mut())[alias] = action; }

uint64_t resolve_action_id(uint64_t id)
{
    auto redirects = registry().redirects.borrow();
    auto found = redirects->find(id);
    return found == redirects->end() ? id : found->second;
}

void unmap_stale_aliases(NodeId window, const std::set<uint64_t>& kept)
{
    std::vector<uint64_t> stale;
    {
        auto aliases = registry().aliases.borrow();
        for (const auto& [key, alias] : *aliases)
            if (key.first == window.key() && (kept.empty() || !kept.contains(alias)))
                stale.push_back(alias);
    }
    auto redirects = registry().redirects.borrow_mut();
    for (uint64_t alias : stale)
        redirects->erase(alias);
}

void forget_window_aliases(NodeId window)
{
    std::vector<uint64_t> removed;
    {
        auto aliases = registry().aliases.borrow_mut();
        for (auto it = aliases->begin(); it != aliases->end();) {
            if (it->first.first == window.key()) {
                removed.push_back(it->second);
                it = aliases->erase(it);
            } else {
                ++it;
            }
        }
    }
    auto redirects = registry().redirects.borrow_mut();
    for (uint64_t alias : removed)
        redirects->erase(alias);
}

void store_bars(std::vector<std::pair<BarKey, std::vector<BarItem>>> bars)
{
    std::vector<std::pair<BarKey, std::vector<BarItem>>> old;
    auto stored = registry().bars.borrow_mut();
    old = std::exchange(*stored, std::move(bars));
}

std::optional<std::pair<BarKey, std::string>> find_bar_item(uint64_t action)
{
    auto bars = registry().bars.borrow();
    for (bool window_bars : { true, false })
        for (const auto& [key, items] : *bars)
            if ((key.kind == 0) == window_bars)
                for (const BarItem& item : items)
                    if (item.action == action)
                        return std::make_pair(key, item.id);
    return std::nullopt;
}

std::optional<std::pair<NodeId, std::string>> find_window_bar_item(uint64_t action)
{
    auto bars = registry().bars.borrow();
    for (const auto& [key, items] : *bars)
        if (key.kind == 0)
            for (const BarItem& item : items)
                if (item.action == action)
                    return std::make_pair(key.node, item.id);
    return std::nullopt;
}

std::optional<std::vector<BarItem>> set_applied_bar(NodeId window, std::vector<BarItem> items)
{
    auto applied = registry().applied.borrow_mut();
    auto [it, inserted] = applied->try_emplace(window, items);
    if (inserted)
        return std::nullopt;
    return std::exchange(it->second, std::move(items));
}

std::optional<std::vector<BarItem>> applied_bar(NodeId window)
{
    auto applied = registry().applied.borrow();
    auto found = applied->find(window);
    if (found == applied->end())
        return std::nullopt;
    return found->second;
}

bool update_applied_bar(NodeId window, const BarItemUpdate& update)
{
    auto applied = registry().applied.borrow_mut();
    auto found = applied->find(window);
    if (found == applied->end())
        return false;
    bool any = false;
    for (BarItem& item : found->second)
        any = update(item) || any;
    return any;
}

void remove_applied_bar(NodeId window)
{
    std::vector<BarItem> removed;
    auto applied = registry().applied.borrow_mut();
    auto found = applied->find(window);
    if (found == applied->end())
        return;
    removed = std::move(found->second);
    applied->erase(found);
}

void prune_bar_actions(const std::vector<BarItem>& old_items)
{
    std::set<uint64_t> live = contribution_actions();
    // A bar item may reuse a standard menu action (About, Preferences, …): the menus still need it.
    for (uint64_t standard :
        { about_action_id(), preferences_action_id(), new_window_action_id(), check_for_updates_action_id() })
        live.insert(standard);
    std::set<uint64_t> stale;
    for (const BarItem& item : old_items)
        if (item.action != 0 && !live.contains(item.action))
            stale.insert(item.action);
    for (uint64_t action : stale) {
        remove_bar_action(action);
        remove_menu_action(action);
    }
}

void forget_window_bars(NodeId window)
{
    std::vector<BarItem> released = take_contributions_of(window);
    remove_applied_bar(window);
    forget_window_aliases(window);
    prune_bar_actions(released);
}

bool claim_bar_rebuild() { return !std::exchange(registry().rebuild_pending, true); }

void clear_bar_rebuild() { registry().rebuild_pending = false; }

}
