#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/nav_page.hpp>
#include <zub/pieces/piece.hpp>

// The navigation context stack of the UI thread. A navigation pushes its context while it builds
// content that belongs to it (its root page, a pushed page), so that a navigation piece built
// meanwhile finds the navigation that encloses it and how deep it sits; the length of the stack is
// that depth. Beside it, the active-check stack: one predicate per enclosing branch of a sidebar
// navigation, answering whether that branch is still the one shown. Both stacks are guarded by a
// run-time borrow check and never borrowed while a step builds.
namespace zub::pieces {

using zub::core::NodeId;

// What the back request of a page does, given whether the native view already removed the page.
// A navigation's node keeps one per pushed page, in push order: the handler of the container that
// pushed the page.
class PageBackHandler {
public:
    PageBackHandler(std::function<void(bool)> back, std::function<void()> on_top)
        : m_back(std::move(back))
        , m_on_top(std::move(on_top))
    {
    }
    void operator()(bool native_pop) const
    {
        if (m_back)
            m_back(native_pop);
    }
    // Told when the handler's page is the top page again after a page above it went.
    void back_on_top() const
    {
        if (m_on_top)
            m_on_top();
    }

private:
    std::function<void(bool)> m_back;
    std::function<void()> m_on_top;
};
using BackDispatcher = std::shared_ptr<const PageBackHandler>;
using BackDispatchers = std::vector<BackDispatcher>;

// The pages a sidebar navigation leads to, by route text, for the pieces built inside its pages:
// whether a row of its sidebar leads to the text, and the page for it (the row's page, else the
// navigation's fallback, else an empty page).
struct NavRoutePages {
    std::function<bool(std::string_view)> is_destination;
    std::function<BoxedPiece(std::string_view)> page;
};
using NavRoutePagesRef = std::shared_ptr<const NavRoutePages>;

// One entry of the context stack. An empty context (a null node, no handles) counts for the depth
// and owns nothing.
struct NavContext {
    // The navigation's "zub.nav" node.
    NodeId node { NodeId::null() };
    // The size each page of the node last reported.
    PageSizesRef page_sizes;
    // One back handler per page on the node, in push order, whichever container pushed it.
    std::shared_ptr<BackDispatchers> back_dispatchers;
    // When set, a container built inside this context makes a node of its own instead of joining.
    std::shared_ptr<bool> sealed;
    // How many holders currently forbid the native pop of the node's top page.
    std::shared_ptr<uint64_t> back_blocks;
    // The route pages of the sidebar navigation the node belongs to; none for other navigations.
    NavRoutePagesRef route_pages {};

    bool empty() const { return node.is_null(); }
    // A context for a new "zub.nav" node: every handle fresh.
    static NavContext fresh(NodeId node);
};

// Answers whether an enclosing branch is the one shown now (read tracked by the caller's effect).
using NavActiveCheck = std::shared_ptr<const std::function<bool()>>;

void push_nav_context(NavContext context);
// Removes the top context (nothing on an empty stack).
void pop_nav_context();
// The number of contexts on the stack.
uint64_t nav_context_depth();
// A copy of the top context (its handles shared), none on an empty stack.
std::optional<NavContext> top_nav_context();

// Runs the step with the context pushed and pops it again, also when the step unwinds; answers
// the step's result.
template <class Step> decltype(auto) with_nav_context(NavContext context, Step&& step)
{
    push_nav_context(std::move(context));
    struct Pop {
        ~Pop() { pop_nav_context(); }
    } pop;
    return std::forward<Step>(step)();
}

void push_active_check(NavActiveCheck check);
void pop_active_check();
// A new list holding every check on the stack, bottom first; the stack is unchanged.
std::vector<NavActiveCheck> active_checks_snapshot();
// Runs the step with the check pushed and pops it again, also when the step unwinds.
template <class Step> decltype(auto) with_active_check(NavActiveCheck check, Step&& step)
{
    push_active_check(std::move(check));
    struct Pop {
        ~Pop() { pop_active_check(); }
    } pop;
    return std::forward<Step>(step)();
}

// The host a page is built for where a navigation keeps one page per item side by side: the
// item's path and a reader of the navigation's selection. While such a page builds, its host is on
// top of the thread's host stack, so that what the page builds can tell which item it belongs to
// and whether that item is the one shown.
class NavHost {
public:
    NavHost(std::string path, std::function<std::string()> selected_path)
        : m_path(std::move(path))
        , m_selected_path(std::move(selected_path))
    {
    }
    const std::string& path() const { return m_path; }
    // Whether the host's item is the one selected now (the selection is read tracked).
    bool is_selected() const { return m_selected_path && m_selected_path() == m_path; }

    // Runs the step with the host on top of the host stack and pops it again, also when the step
    // unwinds. The stack is borrowed only for the push and the pop, so the step may build pages
    // of other hosts in between.
    template <class Step> static decltype(auto) with_context(std::shared_ptr<const NavHost> host, Step&& step)
    {
        push(std::move(host));
        struct Pop {
            ~Pop() { pop(); }
        } pop_host;
        return std::forward<Step>(step)();
    }

private:
    static void push(std::shared_ptr<const NavHost> host);
    // Removes the top host (nothing on an empty stack).
    static void pop();

    std::string m_path;
    std::function<std::string()> m_selected_path;
};
using NavHostRef = std::shared_ptr<const NavHost>;

// The host on top of the thread's host stack: the host of the page being built, none outside
// every such page.
NavHostRef current_nav_host();
// The number of hosts on the stack.
uint64_t nav_host_depth();

// Counts one live navigation at the current depth until the current scope is disposed.
void count_live_navigation();
// How many live navigations were counted at the depth.
uint64_t live_navigations_at(uint64_t depth);

// One holder more (`busy` true) or one fewer (false, never below 0) on the context's back-block
// counter. Only when the counter crosses zero is the node told whether its top page may be popped
// natively (blocked while the counter is above 0).
void busy_counter_adjust(const NavContext& context, bool busy);

}
