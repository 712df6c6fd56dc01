#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <zub/core/runtime/core_state.hpp>

#include <zub/core/runtime/job.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/reactive/main_job.hpp>

namespace zub::core {

// Queues one event for a node key (WINDOW_ROOT_KEY for window-level events). When no tree
// operation is running the pump runs before post_event returns; otherwise only the dirty flag is
// set and the running accessor's tail delivers the event.
void post_event(uint64_t node_key, NativeEvent event);

// Delivers everything queued, then lets the reactive runtime run its pending effects; repeats while
// that queued more. A call while a pump is already running on this thread returns at once.
void pump_events();

// Delivers one event to the handlers of its node, in registration order, inside one reactive batch.
void dispatch_node_event(uint64_t node_key, const NativeEvent& event);

// Runs the deferred jobs until the list stays empty; jobs queued meanwhile run in a later round.
void run_deferred();
// Runs the job at once (panics contained), or defers it while a tree operation is running.
void run_now_or_defer(Job job);
// The deferral hook the launch step installs in the runtime's main-loop glue: every job posted to
// the UI thread goes through run_now_or_defer, so none runs inside a tree operation.
void defer_main_job(zub::reactive::MainJob job);
// Runs a job and contains a panic: logs "a posted main-thread task panicked and was contained —
// …" and resets the reactive runtime's transient state.
void run_contained(Job& job);

// Queue access that neither pumps nor touches the tree.
void queue_push_event(QueuedEvent event);
void queue_append_events(std::vector<QueuedEvent> events);
// Removes and answers the first queued focus gain (Focus true) of a node other than `node_key`.
std::optional<QueuedEvent> take_pending_focus_gain(uint64_t node_key);
void defer_main_thread_job(Job job);
// Replaces the event interceptor (none clears it).
void set_event_interceptor(std::shared_ptr<EventInterceptor> interceptor);

// Events the pump hands to their module instead of to node handlers: presentation answers (38),
// image results (39-42), menu actions (44), toolbar actions (45), lifecycle phases (50) and a
// system back addressed to the window root (33). connect_event_routes installs every module's
// route; a kind without a route goes to the handlers of its node like any other event.
using EventRoute = void (*)(uint64_t node_key, NativeEvent event);
// Installs (or, with nullptr, removes) the route for one of those kinds; false for other kinds.
bool set_event_route(EventKind kind, EventRoute route);
// The route installed for `kind`; none when there is none or the kind is not routed.
EventRoute event_route(EventKind kind);

// The steps of other modules the pump runs: at the start of each pass the release of images
// nobody waits for and the route publication; once the queue is empty and effects are drained the
// route publication again, the back-capture sync and the tree driver's flush, in that order.
enum class PumpStep : uint8_t { ReleasePendingImages, PublishRoute, SyncBackCapture, DriverFlush };
void set_pump_step(PumpStep step, void (*body)());

// The pump's whole wiring to the modules, in one place: every routed kind to its module and every
// step the modules own. install_tree runs it, so that a pump never runs with a module unconnected,
// whichever module was used first.
void connect_event_routes();

// The last input kind the window reported (0 touch, 1 pointer, 2 pen), read tracked: an effect
// that reads it runs again when the kind changes.
uint8_t input_kind();

}
