#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/nav_context.hpp>
#include <zub/reactive/runtime.hpp>

// The push and the pop of one page on a navigation's "zub.nav" node, shared by every piece that
// puts pages of its own over a navigation: the route-stack container, a menu item's page, a
// sidebar item page's open page and the sidebar navigation's single page. A pushed page is four
// things: its node under the navigation node, its size entry, its back handler on the
// navigation's list and the scope that owns its content; the pop ends all four. Where the native
// view already removed the page by itself (a back gesture, counted in `native_pops`), the pop does
// not ask it to pop again.
namespace zub::pieces {

struct PushedPage {
    zub::reactive::ScopeKey scope;
    NodeId node;
};

// The order of the steps, which the pushing piece decides.
enum class PageSteps : uint8_t {
    // A route stack: the content before the announcement and the back handler after it; the pop
    // tells the native view first and removes the node without a layout of its own (the stack
    // lays out once per change).
    Stack = 0,
    // A single page: the back handler right after the node, the announcement with a layout; the
    // pop disposes the content first and removes the node with a layout.
    Single = 1,
};

// Pushes a page titled `title` on the context's node: its node, a scope made under `owner`, the
// content that `build` builds under the page node in that scope with the context pushed, the
// announcement (title and destination flag) and `back` on the context's back handlers.
PushedPage push_nav_page(const NavContext& context, zub::reactive::ScopeKey owner, const std::string& title,
    bool is_destination, BackDispatcher back, PageSteps steps, const std::function<void(NodeId)>& build);

// Pops the page: its scope disposed, the native view told unless `native_pops` (none: always
// told) counts a pop it made itself, which is then consumed, the newest back handler dropped, the
// size entry and the node removed. The handler on top afterwards hears that its page is on top
// again.
void pop_nav_page(const NavContext& context, const PushedPage& page, uint64_t* native_pops, PageSteps steps);

// A page that a piece shows over a navigation while a condition holds (a menu item's page, a
// sidebar item page's open page): pushed as a single page when the condition turns true and no
// page is shown, popped when it turns false. A pop that the native view made itself is counted in
// `native_pops` by the back handler.
struct ConditionalPage {
    NavContext context;
    // The scope the page's scope is made under.
    zub::reactive::ScopeKey owner;
    BackDispatcher back;
    std::shared_ptr<uint64_t> native_pops;
    // Asked when the page is pushed (untracked).
    std::function<std::string()> title {};
    bool is_destination { false };
    // Builds the page's content under the page node.
    std::function<void(NodeId)> build {};
};
// The effect (phase 0) that follows `condition` (read tracked; its first answer counts as a
// change) without pushing anything on an empty context. When the owner is disposed, the shown
// page goes with it: popped from a navigation node that is still there, else its content disposed.
void show_page_while(std::function<bool()> condition, ConditionalPage page);

// A new "zub.nav" node of the page-stack form under the parent, laid out at the sizes its pages
// report into `sizes`.
NodeId append_nav_stack_node(NodeId parent, PageSizesRef sizes);

// The events of a navigation node that owns its pages: a link event navigates to its route, a
// back event (its byte: whether the native view popped the page itself) runs the newest back
// handler of `back_handlers`, which stays on the list.
void watch_nav_events(NodeId nav, std::shared_ptr<BackDispatchers> back_handlers);

}
