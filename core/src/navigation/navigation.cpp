#include <zub/core/navigation/navigation.hpp>

#include <algorithm>

#include <zub/core/navigation/nav_registry.hpp>
#include <zub/core/navigation/search_hosts.hpp>
#include <zub/core/runtime/core_state.hpp>

#include <zub/reactive/log.hpp>

namespace zub::core {

namespace {

    constexpr std::string_view nav_target = "zub_core::nav";

    std::vector<NavStackRef> copy_entries(BorrowCell<std::vector<std::pair<uint64_t, NavStackRef>>>& cell)
    {
        auto list = cell.borrow();
        std::vector<NavStackRef> out;
        out.reserve(list->size());
        for (const auto& [id, entry] : *list)
            out.push_back(entry);
        return out;
    }

    // Newest registered first, then by activation descending, ties by depth descending.
    std::vector<NavStackRef> stacks_by_priority()
    {
        std::vector<NavStackRef> stacks = copy_entries(nav_registry().stacks);
        std::reverse(stacks.begin(), stacks.end());
        std::vector<std::pair<uint64_t, NavStackRef>> keyed;
        keyed.reserve(stacks.size());
        for (NavStackRef& stack : stacks)
            keyed.emplace_back(stack->activation ? stack->activation() : 0, std::move(stack));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first > b.first;
            return a.second->depth > b.second->depth;
        });
        stacks.clear();
        for (auto& [activation, stack] : keyed)
            stacks.push_back(std::move(stack));
        return stacks;
    }

    std::vector<NavStackRef> by_depth(std::vector<NavStackRef> stacks)
    {
        std::stable_sort(stacks.begin(), stacks.end(),
            [](const NavStackRef& a, const NavStackRef& b) { return a->depth < b->depth; });
        return stacks;
    }

    // The entries of `in_order` (registration order) that come after in_order[index] when the
    // list is ordered by depth.
    std::vector<NavStackRef> nested_after(const std::vector<NavStackRef>& in_order, size_t index)
    {
        NavStackRef anchor = in_order[index];
        std::vector<NavStackRef> sorted = by_depth(in_order);
        auto at = std::find(sorted.begin(), sorted.end(), anchor);
        return std::vector<NavStackRef>(at + 1, sorted.end());
    }

    bool active(const NavStackRef& entry) { return !entry->is_active || entry->is_active(); }

    std::optional<size_t> index_showing(const std::vector<NavStackRef>& stacks, const std::string& segment)
    {
        for (size_t i = 0; i < stacks.size(); ++i)
            if (stacks[i]->current && stacks[i]->current() == segment)
                return i;
        return std::nullopt;
    }

    std::optional<std::string> first_pending()
    {
        auto pending = nav_registry().pending_segments.borrow();
        if (pending->empty())
            return std::nullopt;
        return pending->front();
    }

    void pop_pending()
    {
        auto pending = nav_registry().pending_segments.borrow_mut();
        if (!pending->empty())
            pending->erase(pending->begin());
    }

    void set_pending(std::vector<std::string> segments)
    {
        *nav_registry().pending_segments.borrow_mut() = std::move(segments);
    }

    // Hands the pending segments, one by one, to the entry until it refuses one.
    void offer_pending(const NavStackEntry& entry)
    {
        while (std::optional<std::string> segment = first_pending()) {
            if (!entry.push || !entry.push(*segment))
                return;
            pop_pending();
        }
    }

    uint64_t take_id()
    {
        NavRegistry& registry = nav_registry();
        return registry.next_id++;
    }

    // Route handlers in registration order; all are asked whether they are active before any is
    // asked to act.
    std::vector<NavStackRef> active_route_handlers()
    {
        std::vector<NavStackRef> handlers = copy_entries(nav_registry().route_handlers);
        std::vector<bool> is_active;
        is_active.reserve(handlers.size());
        for (const NavStackRef& handler : handlers)
            is_active.push_back(active(handler));
        std::vector<NavStackRef> out;
        for (size_t i = 0; i < handlers.size(); ++i)
            if (is_active[i])
                out.push_back(handlers[i]);
        return out;
    }

    bool show_on_top(const std::string& segment)
    {
        for (const NavStackRef& stack : stacks_by_priority())
            if (active(stack) && stack->show && stack->show(segment))
                return true;
        for (const NavStackRef& handler : active_route_handlers())
            if (handler->show && handler->show(segment))
                return true;
        return false;
    }

    bool navigate_deep(const ParsedRoute& route)
    {
        const std::string& first = route.segments.front();
        std::vector<std::string> rest(route.segments.begin() + 1, route.segments.end());
        std::vector<NavStackRef> stacks = copy_entries(nav_registry().stacks);

        if (std::optional<size_t> index = index_showing(stacks, first)) {
            set_pending(rest);
            std::vector<NavStackRef> nested = nested_after(stacks, *index);
            for (auto it = nested.rbegin(); it != nested.rend(); ++it)
                if ((*it)->show)
                    (*it)->show("");
            std::vector<NavStackRef> fresh = copy_entries(nav_registry().stacks);
            if (std::optional<size_t> again = index_showing(fresh, first))
                for (const NavStackRef& entry : nested_after(fresh, *again))
                    offer_pending(*entry);
            return true;
        }

        set_pending(rest);
        for (const NavStackRef& stack : stacks) {
            if (!stack->show || !stack->show(first))
                continue;
            std::vector<NavStackRef> fresh = copy_entries(nav_registry().stacks);
            auto at = std::find(fresh.begin(), fresh.end(), stack);
            if (at == fresh.end())
                return true;
            std::vector<NavStackRef> nested;
            for (NavStackRef& entry : nested_after(fresh, size_t(at - fresh.begin())))
                if (active(entry))
                    nested.push_back(std::move(entry));
            if (first_pending())
                for (auto it = nested.rbegin(); it != nested.rend(); ++it)
                    if ((*it)->show)
                        (*it)->show("");
            for (const NavStackRef& entry : nested)
                offer_pending(*entry);
            return true;
        }

        for (const NavStackRef& handler : active_route_handlers()) {
            if (handler->show && handler->show(first)) {
                offer_pending(*handler);
                return true;
            }
        }
        set_pending({});
        return false;
    }

}

NavRegistry& nav_registry() { return core_state().navigation; }

uint64_t register_nav_stack(NavStackEntry entry)
{
    auto shared = std::make_shared<const NavStackEntry>(std::move(entry));
    uint64_t id = take_id();
    nav_registry().stacks.borrow_mut()->emplace_back(id, shared);
    if (first_pending()) {
        if (shared->show)
            shared->show("");
        offer_pending(*shared);
    }
    return id;
}

uint64_t register_route_handler(NavStackEntry entry)
{
    auto shared = std::make_shared<const NavStackEntry>(std::move(entry));
    uint64_t id = take_id();
    nav_registry().route_handlers.borrow_mut()->emplace_back(id, std::move(shared));
    return id;
}

void unregister_navigation(uint64_t id)
{
    NavRegistry& registry = nav_registry();
    auto drop = [id](auto& cell) {
        auto list = cell.borrow_mut();
        size_t before = list->size();
        std::erase_if(*list, [id](const auto& item) { return item.first == id; });
        return list->size() != before;
    };
    // The removed entries are released after the borrows end: their destructors may re-enter.
    std::vector<std::pair<uint64_t, NavStackRef>> keep_stacks = *registry.stacks.borrow();
    std::vector<std::pair<uint64_t, NavStackRef>> keep_handlers = *registry.route_handlers.borrow();
    std::vector<std::pair<uint64_t, BackHandlerRef>> keep_back = *registry.back_handlers.borrow();
    drop(registry.stacks);
    drop(registry.route_handlers);
    if (drop(registry.back_handlers))
        sync_back_capture();
}

void reset_navigation()
{
    NavRegistry& registry = nav_registry();
    auto stacks = registry.stacks.take();
    auto handlers = registry.route_handlers.take();
    auto back = registry.back_handlers.take();
    registry.next_id = 1;
    registry.back_capture = false;
    registry.pending_segments.take();
    reset_search_hosts();
    *registry.current_query.borrow_mut() = std::make_shared<const QueryPairs>();
}

std::vector<std::string> pending_nav_segments() { return *nav_registry().pending_segments.borrow(); }

std::optional<std::string> query_param(std::string_view name)
{
    std::shared_ptr<const QueryPairs> query = *nav_registry().current_query.borrow();
    if (query)
        for (const auto& [key, value] : *query)
            if (key == name)
                return value;
    return std::nullopt;
}

bool navigate(std::string_view text)
{
    ParsedRoute route = parse_route(text);
    set_pending({});
    *nav_registry().current_query.borrow_mut() = std::make_shared<const QueryPairs>(std::move(route.query));
    bool taken;
    if (route.segments.empty())
        taken = show_on_top("");
    else if (route.segments.size() == 1)
        taken = show_on_top(route.segments.front());
    else
        taken = navigate_deep(route);
    publish_current_route();
    return taken;
}

bool navigate_back()
{
    bool went_back = false;
    bool held = false;
    for (const NavStackRef& stack : stacks_by_priority()) {
        if (!active(stack))
            continue;
        if (stack->gated_back) {
            BackOutcome outcome = stack->gated_back();
            went_back = outcome == BackOutcome::Taken;
            held = outcome == BackOutcome::Held;
            if (outcome != BackOutcome::NotTaken)
                break;
        } else if (stack->back && stack->back()) {
            went_back = true;
            break;
        }
    }
    if (!went_back && !held) {
        for (const NavStackRef& handler : active_route_handlers()) {
            if (handler->back && handler->back()) {
                went_back = true;
                break;
            }
        }
    }
    if (!went_back && !held)
        went_back = dispatch_back_handlers();
    publish_current_route();
    return went_back;
}

std::optional<std::string> current_route()
{
    std::vector<NavStackRef> stacks = copy_entries(nav_registry().stacks);
    if (stacks.empty())
        return std::nullopt;
    std::vector<std::string> segments;
    for (const NavStackRef& stack : by_depth(std::move(stacks))) {
        if (!active(stack) || !stack->path)
            continue;
        for (std::string& segment : stack->path())
            segments.push_back(std::move(segment));
    }
    return format_route(segments);
}

void request_route(std::string_view route)
{
    std::optional<std::string> current = current_route();
    if (current && *current == route)
        return;
    if (!navigate(route))
        log::warn(nav_target, "requested route {} did not match", route);
}

namespace {
    void publish(std::string route, const std::optional<std::string>& detail)
    {
        NavRegistry& registry = nav_registry();
        {
            auto last = registry.last_published_route.borrow_mut();
            if (*last == route)
                return;
            *last = route;
        }
        std::optional<RouteObserver> observer = *registry.route_observer.borrow();
        if (observer && *observer)
            (*observer)(route, detail);
    }
}

void publish_current_route() { publish(current_route().value_or(std::string {}), std::nullopt); }

void notify_nav_change(std::string_view route, std::optional<std::string> detail)
{
    publish(std::string(route), detail);
}

void set_nav_observer(std::optional<RouteObserver> observer)
{
    NavRegistry& registry = nav_registry();
    std::optional<RouteObserver> previous
        = std::exchange(*registry.route_observer.borrow_mut(), std::move(observer));
    std::string current = current_route().value_or(std::string {});
    *registry.last_published_route.borrow_mut() = std::move(current);
}

void install_nav_store(std::shared_ptr<NavStateStore> store)
{
    std::shared_ptr<NavStateStore> previous
        = std::exchange(*nav_registry().store.borrow_mut(), std::move(store));
}

bool nav_store_installed() { return *nav_registry().store.borrow() != nullptr; }

std::optional<std::string> load_nav_state(std::string_view key)
{
    std::shared_ptr<NavStateStore> store = *nav_registry().store.borrow();
    if (!store)
        return std::nullopt;
    return store->load(key);
}

void save_nav_state(std::string_view key, std::string_view route)
{
    std::shared_ptr<NavStateStore> store = *nav_registry().store.borrow();
    if (store)
        store->save(key, route);
}

}
