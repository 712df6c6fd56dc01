#include <map>
#include <optional>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/nav_context.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/spec/host_props.hpp>

namespace zub::pieces {

namespace {
    struct NavThreadState {
        zub::core::BorrowCell<std::vector<NavContext>> contexts;
        zub::core::BorrowCell<std::vector<NavActiveCheck>> active_checks;
        zub::core::BorrowCell<std::vector<NavHostRef>> hosts;
        zub::core::BorrowCell<std::map<uint64_t, uint64_t>> live;
    };

    NavThreadState& thread_state()
    {
        thread_local NavThreadState state;
        return state;
    }
}

NavContext NavContext::fresh(NodeId node)
{
    return NavContext { node, std::make_shared<PageSizes>(), std::make_shared<BackDispatchers>(),
        std::make_shared<bool>(false), std::make_shared<uint64_t>(0) };
}

void push_nav_context(NavContext context)
{
    thread_state().contexts.borrow_mut()->push_back(std::move(context));
}

void pop_nav_context()
{
    // The popped context's handles are released after the borrow ends.
    std::optional<NavContext> popped;
    auto contexts = thread_state().contexts.borrow_mut();
    if (contexts->empty())
        return;
    popped = std::move(contexts->back());
    contexts->pop_back();
}

uint64_t nav_context_depth() { return thread_state().contexts.borrow()->size(); }

std::optional<NavContext> top_nav_context()
{
    auto contexts = thread_state().contexts.borrow();
    if (contexts->empty())
        return std::nullopt;
    return contexts->back();
}

void push_active_check(NavActiveCheck check)
{
    thread_state().active_checks.borrow_mut()->push_back(std::move(check));
}

void pop_active_check()
{
    NavActiveCheck popped;
    auto checks = thread_state().active_checks.borrow_mut();
    if (checks->empty())
        return;
    popped = std::move(checks->back());
    checks->pop_back();
}

std::vector<NavActiveCheck> active_checks_snapshot()
{
    auto checks = thread_state().active_checks.borrow();
    return std::vector<NavActiveCheck>(checks->begin(), checks->end());
}

void NavHost::push(std::shared_ptr<const NavHost> host)
{
    thread_state().hosts.borrow_mut()->push_back(std::move(host));
}

void NavHost::pop()
{
    // The popped host is released after the borrow ends.
    NavHostRef popped;
    auto hosts = thread_state().hosts.borrow_mut();
    if (hosts->empty())
        return;
    popped = std::move(hosts->back());
    hosts->pop_back();
}

NavHostRef current_nav_host()
{
    auto hosts = thread_state().hosts.borrow();
    return hosts->empty() ? nullptr : hosts->back();
}

uint64_t nav_host_depth() { return thread_state().hosts.borrow()->size(); }

void count_live_navigation()
{
    uint64_t depth = nav_context_depth();
    ++(*thread_state().live.borrow_mut())[depth];
    zub::reactive::Scope::on_cleanup(zub::reactive::current_scope(), [depth] {
        auto live = thread_state().live.borrow_mut();
        uint64_t& count = (*live)[depth];
        if (count > 0)
            --count;
    });
}

uint64_t live_navigations_at(uint64_t depth)
{
    auto live = thread_state().live.borrow();
    auto found = live->find(depth);
    return found == live->end() ? 0 : found->second;
}

void busy_counter_adjust(const NavContext& context, bool busy)
{
    if (!context.back_blocks)
        return;
    uint64_t& count = *context.back_blocks;
    bool before = count > 0;
    if (busy)
        ++count;
    else if (count > 0)
        --count;
    bool after = count > 0;
    if (before == after)
        return;
    zub::spec::NavHostChange change;
    change.tag = zub::spec::NavHostChange::Tag::BackBlocked;
    change.flag = after;
    zub::core::with_tree_update_node(context.node, std::move(change));
}

}
