#include <algorithm>
#include <atomic>
#include <exception>

#include <zub/core/environment/launch_env.hpp>
#include <zub/core/input/gesture.hpp>
#include <zub/core/motion/frame_clock.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::core {

namespace {
    constexpr std::string_view TREE_TARGET = "zub_core::tree";

    std::optional<QueuedEvent> pop_front(CoreState& state)
    {
        auto queue = state.event_queue.borrow_mut();
        if (queue->empty())
            return std::nullopt;
        QueuedEvent entry = std::move(queue->front());
        queue->pop_front();
        return entry;
    }

    std::optional<GestureKind> routed_gesture_kind(EventKind kind)
    {
        switch (kind) {
        case EventKind::TapAt:
            return GestureKind::Tap;
        case EventKind::LongPress:
            return GestureKind::LongPress;
        case EventKind::DoubleTap:
            return GestureKind::DoubleTap;
        case EventKind::Press:
            return GestureKind::Press;
        case EventKind::Touches:
            return GestureKind::Touches;
        case EventKind::Drag:
            return GestureKind::Drag;
        case EventKind::Magnify:
            return GestureKind::Pinch;
        case EventKind::Rotate:
            return GestureKind::Rotate;
        case EventKind::Scroll:
            return GestureKind::Pan;
        case EventKind::Hover:
            return GestureKind::Hover;
        default:
            return std::nullopt;
        }
    }

    bool dropped_when_disabled(const NativeEvent& event)
    {
        switch (event.kind) {
        case EventKind::Tap:
        case EventKind::TapAt:
        case EventKind::LinkActivated:
        case EventKind::LongPress:
        case EventKind::DoubleTap:
        case EventKind::Touches:
        case EventKind::ContextMenuRequest:
        case EventKind::Drag:
        case EventKind::Magnify:
        case EventKind::Rotate:
        case EventKind::Scroll:
        case EventKind::Key:
            return true;
        case EventKind::Press:
            return event.byte() == 1;
        case EventKind::Hover:
            return event.byte() != 2;
        default:
            return false;
        }
    }

    // Results somebody is waiting for: they survive the clean-up after a contained panic, so that
    // no waiter is left waiting for an answer that was thrown away.
    bool awaited(const NativeEvent& event)
    {
        switch (event.kind) {
        case EventKind::PresentationAnswer:
        case EventKind::ImageDecoded:
        case EventKind::ImageEncoded:
        case EventKind::ImageRendered:
        case EventKind::PdfExported:
        case EventKind::Lifecycle:
            return true;
        default:
            return false;
        }
    }

    void reset_reactive_after_panic() { zub::reactive::reset_after_panic(); }

    // The input-kind signal lives in the root scope for the rest of the thread.
    thread_local std::optional<zub::reactive::Signal<uint8_t>> t_input_kind;

    zub::reactive::Signal<uint8_t>& input_kind_signal()
    {
        if (!t_input_kind) {
            uint8_t initial = 1;
            if (tree_installed())
                initial = try_with_tree([](NativeTree& tree) {
                    return uint8_t(tree.pointer_is_primary() ? 1 : 0);
                }).value_or(1);
            t_input_kind = zub::reactive::Signal<uint8_t>::create_in(initial, zub::reactive::root_scope());
        }
        return *t_input_kind;
    }

    void contain_handler_panic(CoreState& state, const std::exception_ptr& error)
    {
        zub::log::warn(TREE_TARGET,
            "a native event handler panicked and was contained — the app continues, but reactive/UI state "
            "may be "
            "inconsistent until the next interaction. Cause: {}",
            zub::panic_message(error));
        {
            auto queue = state.event_queue.borrow_mut();
            std::erase_if(*queue, [](const QueuedEvent& e) { return !awaited(e.event); });
        }
        state.dirty = false;
        reset_reactive_after_panic();
        notify_panic_observer();
    }

    constexpr size_t ROUTES = 65;
    std::atomic<EventRoute> g_routes[ROUTES] {};

    std::atomic<void (*)()> g_steps[4] {};

    void run_step(PumpStep step)
    {
        if (auto body = g_steps[uint8_t(step)].load(std::memory_order_acquire))
            body();
    }

    bool routable(EventKind kind)
    {
        switch (kind) {
        case EventKind::SystemBack:
        case EventKind::PresentationAnswer:
        case EventKind::ImageDecoded:
        case EventKind::ImageEncoded:
        case EventKind::ImageRendered:
        case EventKind::PdfExported:
        case EventKind::MenuAction:
        case EventKind::ToolbarAction:
        case EventKind::Lifecycle:
            return true;
        default:
            return false;
        }
    }

    // Drags and pans feed the velocity tracker of the node that owns them before their handlers
    // run, so a handler of the end reads the release velocity.
    void track_gesture_velocity(uint64_t key, const NativeEvent& event)
    {
        GestureKind kind = event.kind == EventKind::Drag ? GestureKind::Drag : GestureKind::Pan;
        std::optional<NodeId> target = with_tree([&](NativeTree& tree) -> std::optional<NodeId> {
            NodeId node = NodeId::from_key(key);
            NodeId owner = tree.gesture_target(node, kind).value_or(node);
            return has_gesture_state(owner) ? std::optional<NodeId>(owner) : std::nullopt;
        });
        if (!target)
            return;
        double now = process_seconds();
        if (const auto* drag = event.as<payload::Drag>())
            track_drag(*target, drag->phase, std::nullopt, now, Vec2 { drag->dx, drag->dy });
        else if (const auto* pan = event.as<payload::Scroll>())
            track_pan(*target, pan->phase, Vec2 { pan->dx, pan->dy }, now);
    }

    void handle_entry(QueuedEvent entry)
    {
        const uint64_t key = entry.node_key;
        const bool window_root = key == WINDOW_ROOT_KEY;
        if (routable(entry.event.kind) && (entry.event.kind != EventKind::SystemBack || window_root)) {
            if (EventRoute route = g_routes[entry.event.tag()].load(std::memory_order_acquire)) {
                route(key, std::move(entry.event));
                return;
            }
        }
        const NativeEvent& event = entry.event;
        if (event.kind == EventKind::Focus && !window_root) {
            NodeId node = NodeId::from_key(key);
            bool focused = event.byte() != 0;
            if (!focused) {
                // The newly focused node hears its gain before the old one hears its loss.
                if (auto gain = take_pending_focus_gain(key)) {
                    NodeId gained = NodeId::from_key(gain->node_key);
                    with_tree([&](NativeTree& tree) { tree.record_focus(gained, true); });
                    dispatch_node_event(gain->node_key, gain->event);
                }
            }
            with_tree([&](NativeTree& tree) { tree.record_focus(node, focused); });
        }
        if (event.kind == EventKind::InputKind) {
            input_kind_signal().set(event.byte());
            return;
        }
        if (!window_root && dropped_when_disabled(event)) {
            NodeId node = NodeId::from_key(key);
            if (with_tree([&](NativeTree& tree) { return tree.is_disabled(node); }))
                return;
        }
        if (!window_root && (event.kind == EventKind::Drag || event.kind == EventKind::Scroll))
            track_gesture_velocity(key, event);
        dispatch_node_event(key, event);
    }
}

void queue_push_event(QueuedEvent event)
{
    core_state().event_queue.borrow_mut()->push_back(std::move(event));
}

void queue_append_events(std::vector<QueuedEvent> events)
{
    auto queue = core_state().event_queue.borrow_mut();
    for (QueuedEvent& e : events)
        queue->push_back(std::move(e));
}

std::optional<QueuedEvent> take_pending_focus_gain(uint64_t node_key)
{
    auto queue = core_state().event_queue.borrow_mut();
    auto it = std::find_if(queue->begin(), queue->end(), [&](const QueuedEvent& q) {
        return q.node_key != node_key && q.event.kind == EventKind::Focus && q.event.byte() != 0;
    });
    if (it == queue->end())
        return std::nullopt;
    QueuedEvent gain = std::move(*it);
    queue->erase(it);
    return gain;
}

void defer_main_thread_job(Job job) { core_state().deferred_jobs.borrow_mut()->push_back(std::move(job)); }

void set_event_interceptor(std::shared_ptr<EventInterceptor> interceptor)
{
    auto previous = std::exchange(*core_state().event_interceptor.borrow_mut(), std::move(interceptor));
}

void set_pump_step(PumpStep step, void (*body)())
{
    g_steps[uint8_t(step)].store(body, std::memory_order_release);
}

bool set_event_route(EventKind kind, EventRoute route)
{
    if (!routable(kind))
        return false;
    g_routes[uint8_t(kind)].store(route, std::memory_order_release);
    return true;
}

EventRoute event_route(EventKind kind)
{
    return routable(kind) ? g_routes[uint8_t(kind)].load(std::memory_order_acquire) : nullptr;
}

uint8_t input_kind() { return input_kind_signal().get(); }

void post_event(uint64_t node_key, NativeEvent event)
{
    CoreState& state = core_state();
    std::shared_ptr<EventInterceptor> interceptor = *state.event_interceptor.borrow();
    if (interceptor)
        interceptor->observe(node_key, event);
    queue_push_event(QueuedEvent { node_key, std::move(event) });
    if (state.tree_slot.borrow == 0)
        pump_events();
    else
        state.dirty = true;
}

void pump_events()
{
    CoreState& state = core_state();
    // Events posted before the first tree is installed wait for the first pump that has one.
    if (state.pumping || !state.tree_slot.tree)
        return;
    state.pumping = true;
    struct ClearPumping {
        CoreState& state;
        ~ClearPumping() { state.pumping = false; }
    } clear { state };

    for (;;) {
        try {
            run_step(PumpStep::ReleasePendingImages);
            ++state.pump_pass_count;
            run_step(PumpStep::PublishRoute);
        } catch (...) {
            contain_handler_panic(state, std::current_exception());
        }
        while (auto entry = pop_front(state)) {
            try {
                handle_entry(std::move(*entry));
            } catch (...) {
                contain_handler_panic(state, std::current_exception());
            }
        }
        state.dirty = false;
        try {
            zub::reactive::drain_effects();
            run_step(PumpStep::PublishRoute);
            run_step(PumpStep::SyncBackCapture);
            run_step(PumpStep::DriverFlush);
        } catch (...) {
            contain_handler_panic(state, std::current_exception());
        }
        if (state.event_queue.borrow()->empty())
            break;
    }
}

void dispatch_node_event(uint64_t node_key, const NativeEvent& event)
{
    std::vector<NodeHandlerRef> handlers = with_tree([&](NativeTree& tree) {
        NodeId target = node_key == WINDOW_ROOT_KEY ? tree.root() : NodeId::from_key(node_key);
        // Gesture input goes to the node that owns gestures of its kind, when there is one.
        if (auto kind = routed_gesture_kind(event.kind))
            if (auto owner = tree.gesture_target(target, *kind))
                target = *owner;
        std::vector<NodeHandlerRef> list = tree.event_handlers(target);
        // Focus and key input arrive at the focused widget's node; the pieces listening for them
        // are often the view-less containers around it.
        if (event.kind == EventKind::Focus || event.kind == EventKind::Key) {
            for (NodeId wrapper : tree.wrapper_chain(target)) {
                std::vector<NodeHandlerRef> more = tree.event_handlers(wrapper);
                list.insert(list.end(), more.begin(), more.end());
            }
        }
        return list;
    });
    if (handlers.empty())
        return;
    // Writes made by handlers only mark effects; the pump drains them once the queue is empty.
    for (const NodeHandlerRef& handler : handlers)
        handler->call(event);
}

void run_contained(Job& job)
{
    try {
        std::move(job)();
    } catch (...) {
        zub::log::warn("zub_core",
            "a posted main-thread task panicked and was contained — the app continues, but reactive/UI state "
            "may be "
            "inconsistent until the next interaction. Cause: {}",
            zub::panic_message(std::current_exception()));
        reset_reactive_after_panic();
        notify_panic_observer();
    }
}

void run_deferred()
{
    CoreState& state = core_state();
    for (;;) {
        std::vector<Job> jobs = state.deferred_jobs.take();
        if (jobs.empty())
            return;
        for (Job& job : jobs)
            run_contained(job);
    }
}

void run_now_or_defer(Job job)
{
    if (core_state_destroyed()) {
        std::move(job)();
        return;
    }
    CoreState& state = core_state();
    if (state.tree_slot.borrow != 0)
        defer_main_thread_job(std::move(job));
    else
        run_contained(job);
}

void defer_main_job(zub::reactive::MainJob job)
{
    run_now_or_defer(Job([job = std::move(job)]() mutable { job.run(); }));
}

void finish_tree_call()
{
    CoreState& state = core_state();
    if (std::exchange(state.dirty, false))
        pump_events();
    run_deferred();
}

}
