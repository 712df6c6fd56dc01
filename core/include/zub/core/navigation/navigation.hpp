#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/navigation/route.hpp>
#include <zub/core/tree/node_id.hpp>

// Navigation by route. Pieces that can show something by route register a navigation stack (or,
// when they open something on demand, a route handler); pieces that answer back requests register
// back handlers. `navigate` distributes the segments of a route over the registered stacks. The
// registry is per UI thread and is emptied whenever a tree is installed.
//
// The registry is borrowed only to copy or edit a list: every walk copies the list of shared
// entries first, so entry operations may navigate, register or unregister re-entrantly.
namespace zub::core {

// What a stack did with a step back: nothing to leave, left one level, or held by a leave gate
// (nothing left yet; the gate may leave later, after asking the user).
enum class BackOutcome : uint8_t { NotTaken = 0, Taken = 1, Held = 2 };

// One navigation stack, fixed after registration.
struct NavStackEntry {
    // Show exactly this segment at the top level; the empty segment returns to the root.
    std::function<bool(std::string_view)> show {};
    // Step back one level; true when something changed.
    std::function<bool()> back {};
    // The segment shown at the top level; empty at the root.
    std::function<std::string()> current {};
    // Show this segment one level deeper than what is shown now; true when taken.
    std::function<bool(std::string_view)> push {};
    // The stack's whole route as segments, outermost first; empty at the root.
    std::function<std::vector<std::string>()> path {};
    // How recently the container holding the stack was brought forward; larger is more recent.
    std::function<uint64_t()> activation {};
    // Whether the stack may take part in navigation now.
    std::function<bool()> is_active {};
    // Nesting level among navigation views; nested stacks are deeper.
    uint64_t depth { 0 };
    // A step back that a leave gate may hold; when set, navigating back uses it instead of `back`,
    // and a held step ends the walk with the refusal: no other stack or handler steps back.
    std::function<BackOutcome()> gated_back {};
};
using NavStackRef = std::shared_ptr<const NavStackEntry>;

// One back handler, fixed after registration. Its node's depth in the tree orders handlers.
struct BackHandlerEntry {
    NodeId node { 0, 0 };
    std::function<uint64_t()> activation {};
    std::function<bool()> is_active {};
    std::function<bool()> enabled {};
    std::function<void()> action {};
};
using BackHandlerRef = std::shared_ptr<const BackHandlerEntry>;

// Told of every change of the current route: (route, detail).
using RouteObserver = std::function<void(const std::string&, const std::optional<std::string>&)>;

// Where navigation views keep their route across runs.
class NavStateStore {
public:
    virtual ~NavStateStore() = default;
    virtual std::optional<std::string> load(std::string_view key) = 0;
    virtual void save(std::string_view key, std::string_view route) = 0;
};

// Registration. Ids come from one counter shared by stacks, route handlers and back handlers.
// A new stack first resets to its root and takes the pending segments it can.
uint64_t register_nav_stack(NavStackEntry entry);
uint64_t register_route_handler(NavStackEntry entry);
// Appends the handler and brings the window's back capture in line.
uint64_t register_back_handler(BackHandlerEntry entry);
// Removes every entry with the id from the three lists; an unknown id changes nothing.
void unregister_navigation(uint64_t id);
// Empties the lists, the pending segments and the current query; the ids start again at 1. The
// last published route, the store and the observer stay. Runs whenever a tree is installed.
void reset_navigation();

// Navigates to the route text; true when some stack or route handler took it. The route's query
// becomes the current query whatever happens. A route nothing takes leaves the shown pages as they
// are and answers false.
bool navigate(std::string_view route);
// One step back: the most relevant stack, else a route handler, else a back handler. False also
// when a leave gate holds the step.
bool navigate_back();
// Navigates unless the window already shows the route; a route nothing takes logs
// "requested route {} did not match".
void request_route(std::string_view route);
// The active stacks' paths joined in depth order; none while no stack is registered.
std::optional<std::string> current_route();
// Tells the observer when the current route changed since the last report.
void publish_current_route();
// Publishes a route a piece changed on the user's behalf.
void notify_nav_change(std::string_view route, std::optional<std::string> detail);
// Replaces the observer; only later changes of the route are reported to it.
void set_nav_observer(std::optional<RouteObserver> observer);
// The segments of the latest deep route still waiting for a stack (diagnostics and tests).
std::vector<std::string> pending_nav_segments();

// Back. Runs the most relevant enabled handler's action; false when none is enabled.
bool dispatch_back_handlers();
// A back request from the window: a back handler acts, or the capture is released (logged).
void system_back();
// Tells the native window whether some active, enabled handler wants back requests. Deferred
// while a tree operation is running.
void sync_back_capture();
// Whether the window was last told to capture back requests.
bool back_capture();

// Navigation state.
void install_nav_store(std::shared_ptr<NavStateStore> store);
bool nav_store_installed();
std::optional<std::string> load_nav_state(std::string_view key);
void save_nav_state(std::string_view key, std::string_view route);

}
