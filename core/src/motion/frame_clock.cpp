#include <zub/core/motion/frame_clock.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <unordered_map>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::core {

namespace {

    struct SharedCallback {
        FrameCallbackFn fn;
        bool running { false };
    };
    using CallbackRef = std::shared_ptr<SharedCallback>;

    struct FrameEntry {
        bool has_previous { false };
        double prev { 0 };
        NodeId window;
        CallbackRef callback;
        uint64_t generation { 0 };
        bool active { true };
    };

    struct WindowTicker {
        FrameRequestHandle request;
        uint64_t generation { 0 };
        bool requested { false };
        bool in_tick { false };
    };

    struct Due {
        FrameCallbackId id;
        uint64_t generation;
        CallbackRef callback;
    };

    struct FrameRegistry {
        // Ordered by id, which is registration order.
        std::map<FrameCallbackId, FrameEntry> callbacks;
        std::unordered_map<NodeId, WindowTicker, NodeIdHash> tickers;
        FrameHost host;
        uint64_t next_id { 0 };
        bool frozen { false };
    };

    // Trivially destructible, so it stays readable while the thread's other values go.
    thread_local bool t_clock_destroyed = false;

    struct FrameClock {
        ~FrameClock() { t_clock_destroyed = true; }
        BorrowCell<FrameRegistry> registry;
        BorrowCell<std::unordered_map<uint64_t, TickClosure>> native_ticks;
        uint64_t next_native_tick { 0 };
        std::optional<double> first_frame;
        std::optional<double> latest_frame;
    };

    FrameClock& clock()
    {
        if (t_clock_destroyed)
            zub::panic("cannot access a Thread Local Storage value during or after destruction");
        (void)core_state();
        thread_local FrameClock state;
        return state;
    }

    bool has_active(const FrameRegistry& r, NodeId window)
    {
        for (const auto& [id, entry] : r.callbacks)
            if (entry.window == window && entry.active)
                return true;
        return false;
    }

    std::optional<std::pair<FrameHost, uint64_t>> request_ticks(NodeId window)
    {
        auto r = clock().registry.borrow_mut();
        if (r->frozen || !r->host || !has_active(*r, window))
            return std::nullopt;
        WindowTicker& ticker = r->tickers[window];
        if (ticker.requested || ticker.in_tick)
            return std::nullopt;
        ticker.generation += 1;
        ticker.requested = true;
        return std::make_pair(r->host, ticker.generation);
    }

    void store_request(NodeId window, FrameRequestHandle handle)
    {
        FrameRequestHandle dropped;
        auto r = clock().registry.borrow_mut();
        auto found = r->tickers.find(window);
        if (found == r->tickers.end())
            dropped = std::move(handle);
        else
            dropped = std::exchange(found->second.request, std::move(handle));
    }

    FrameRequestHandle release_if_idle(NodeId window)
    {
        auto r = clock().registry.borrow_mut();
        if (!r->frozen && has_active(*r, window))
            return nullptr;
        auto found = r->tickers.find(window);
        if (found == r->tickers.end())
            return nullptr;
        found->second.generation += 1;
        found->second.requested = false;
        return std::move(found->second.request);
    }

    bool valid_frame_time(double t) { return std::isfinite(t) && t >= 0 && t < 18446744073709551616.0; }

    // None for a stale or unrequested frame; otherwise the due callbacks (none for an invalid time).
    std::optional<std::vector<Due>> begin_tick(NodeId window, uint64_t generation, double frame_time)
    {
        FrameRequestHandle fired;
        auto r = clock().registry.borrow_mut();
        auto found = r->tickers.find(window);
        if (found == r->tickers.end() || !found->second.requested || found->second.generation != generation)
            return std::nullopt;
        WindowTicker& ticker = found->second;
        ticker.requested = false;
        fired = std::move(ticker.request);
        std::vector<Due> due;
        if (!valid_frame_time(frame_time))
            return due;
        ticker.in_tick = true;
        for (const auto& [id, entry] : r->callbacks)
            if (entry.window == window && entry.active)
                due.push_back({ id, entry.generation, entry.callback });
        return due;
    }

    std::optional<FrameInfo> frame_info(
        FrameCallbackId id, uint64_t generation, double frame_time, std::optional<double> presentation)
    {
        auto r = clock().registry.borrow_mut();
        auto found = r->callbacks.find(id);
        if (found == r->callbacks.end() || !found->second.active || found->second.generation != generation)
            return std::nullopt;
        FrameEntry& entry = found->second;
        double t = frame_time;
        if (entry.has_previous && !std::isnan(entry.prev))
            t = std::max(frame_time, entry.prev);
        double dt = entry.has_previous && !std::isnan(entry.prev) ? t - entry.prev : 0.0;
        entry.has_previous = true;
        entry.prev = t;
        FrameInfo info;
        info.frame_time = t;
        info.dt = dt;
        if (presentation && std::isfinite(*presentation) && *presentation >= 0 && *presentation >= t)
            info.presentation_time = presentation;
        return info;
    }

    void deactivate_finished(FrameCallbackId id, uint64_t generation)
    {
        auto r = clock().registry.borrow_mut();
        auto found = r->callbacks.find(id);
        if (found != r->callbacks.end() && found->second.generation == generation) {
            found->second.active = false;
            found->second.has_previous = false;
        }
    }

    void end_tick(NodeId window)
    {
        auto r = clock().registry.borrow_mut();
        auto found = r->tickers.find(window);
        if (found != r->tickers.end())
            found->second.in_tick = false;
    }

    std::optional<NodeId> set_active(FrameCallbackId id, bool on)
    {
        auto r = clock().registry.borrow_mut();
        auto found = r->callbacks.find(id);
        if (found == r->callbacks.end())
            return std::nullopt;
        FrameEntry& entry = found->second;
        if (entry.active != on) {
            entry.active = on;
            entry.generation += 1;
            entry.has_previous = false;
        }
        return entry.window;
    }

    // Removes the callback when it goes: run by its scope's cleanup, or released unrun with a scope
    // that is already gone.
    struct FrameCallbackGuard {
        FrameCallbackId id;
        explicit FrameCallbackGuard(FrameCallbackId i)
            : id(i)
        {
        }
        ~FrameCallbackGuard()
        {
            if (frame_clock_alive())
                remove_frame_callback(id);
        }
    };

}

bool frame_clock_alive()
{
    return !t_clock_destroyed && core_state_alive() && zub::reactive::runtime_alive();
}

double process_seconds()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void install_frame_host(FrameHost host)
{
    FrameHost old;
    auto r = clock().registry.borrow_mut();
    old = std::exchange(r->host, std::move(host));
}

FrameHost tree_frame_host()
{
    return std::make_shared<const std::function<FrameRequestHandle(NodeId, TickClosure)>>(
        [](NodeId window, TickClosure tick) -> FrameRequestHandle {
            auto pending = std::make_shared<TickClosure>(std::move(tick));
            return with_tree([&](NativeTree& tree) {
                return tree.add_frame_callback(window, [pending] {
                    // The closure is taken out before it runs: a request fires once, and the tick
                    // may drop this very registration.
                    std::shared_ptr<TickClosure> keep = pending;
                    TickClosure closure = std::exchange(*keep, nullptr);
                    if (closure)
                        closure(TickInfo { std::nullopt, process_seconds() });
                });
            });
        });
}

void request_frames(NodeId window)
{
    std::optional<std::pair<FrameHost, uint64_t>> ask = request_ticks(window);
    if (!ask)
        return;
    uint64_t generation = ask->second;
    FrameRequestHandle handle = (*ask->first)(
        window, [window, generation](const TickInfo& tick) { frame_tick(window, generation, tick); });
    store_request(window, std::move(handle));
}

FrameCallbackId add_frame_callback(NodeId window, FrameCallbackFn callback)
{
    FrameCallbackId id;
    {
        auto r = clock().registry.borrow_mut();
        id = ++r->next_id;
        FrameEntry entry;
        entry.window = window;
        entry.callback = std::make_shared<SharedCallback>(SharedCallback { std::move(callback), false });
        r->callbacks.emplace(id, std::move(entry));
    }
    request_frames(window);
    return id;
}

void bind_frame_callback(FrameCallbackId id)
{
    auto guard = std::make_shared<FrameCallbackGuard>(id);
    zub::reactive::Scope::on_cleanup(zub::reactive::current_scope(), [guard] { (void)guard; });
}

void remove_frame_callback(FrameCallbackId id)
{
    std::optional<FrameEntry> removed;
    {
        auto r = clock().registry.borrow_mut();
        auto found = r->callbacks.find(id);
        if (found == r->callbacks.end())
            return;
        removed = std::move(found->second);
        r->callbacks.erase(found);
    }
    FrameRequestHandle cancelled = release_if_idle(removed->window);
    cancelled.reset();
    request_frames(removed->window);
}

void pause_frame_callback(FrameCallbackId id)
{
    std::optional<NodeId> window = set_active(id, false);
    if (!window)
        return;
    release_if_idle(*window).reset();
    request_frames(*window);
}

void resume_frame_callback(FrameCallbackId id)
{
    std::optional<NodeId> window = set_active(id, true);
    if (!window)
        return;
    release_if_idle(*window).reset();
    request_frames(*window);
}

bool frame_callback_active(FrameCallbackId id)
{
    auto r = clock().registry.borrow();
    auto found = r->callbacks.find(id);
    return found != r->callbacks.end() && found->second.active;
}

void remove_window_frames(NodeId window)
{
    FrameRequestHandle cancel;
    std::vector<FrameEntry> removed;
    {
        auto r = clock().registry.borrow_mut();
        for (auto it = r->callbacks.begin(); it != r->callbacks.end();) {
            if (it->second.window == window) {
                removed.push_back(std::move(it->second));
                it = r->callbacks.erase(it);
            } else {
                ++it;
            }
        }
        auto found = r->tickers.find(window);
        if (found != r->tickers.end()) {
            cancel = std::move(found->second.request);
            r->tickers.erase(found);
        }
    }
    removed.clear();
    cancel.reset();
}

void set_frames_frozen(bool frozen)
{
    std::vector<NodeId> windows;
    std::unordered_map<NodeId, WindowTicker, NodeIdHash> dropped;
    {
        auto r = clock().registry.borrow_mut();
        if (r->frozen == frozen)
            return;
        r->frozen = frozen;
        for (auto& [id, entry] : r->callbacks) {
            entry.generation += 1;
            entry.has_previous = false;
            if (std::find(windows.begin(), windows.end(), entry.window) == windows.end())
                windows.push_back(entry.window);
        }
        dropped = std::exchange(r->tickers, {});
        for (const auto& [window, ticker] : dropped)
            if (std::find(windows.begin(), windows.end(), window) == windows.end())
                windows.push_back(window);
    }
    dropped.clear();
    for (NodeId window : windows) {
        release_if_idle(window).reset();
        request_frames(window);
    }
}

void frame_tick(NodeId window, uint64_t generation, const TickInfo& tick)
{
    FrameClock& c = clock();
    double f = tick.frame_time;
    std::optional<std::vector<Due>> due = begin_tick(window, generation, f);
    if (!due)
        return;
    if (!c.first_frame)
        c.first_frame = f;
    c.latest_frame = f;
    zub::reactive::batch([&] {
        for (Due& d : *due) {
            std::optional<FrameInfo> info = frame_info(d.id, d.generation, f, tick.presentation_time);
            if (!info)
                continue;
            bool done = true;
            if (!d.callback->running) {
                d.callback->running = true;
                struct Clear {
                    SharedCallback& cb;
                    ~Clear() { cb.running = false; }
                } clear { *d.callback };
                done = d.callback->fn(*info);
            }
            if (done)
                deactivate_finished(d.id, d.generation);
        }
    });
    zub::reactive::drain_now();
    end_tick(window);
    release_if_idle(window).reset();
    request_frames(window);
}

bool frame_request_outstanding(NodeId window)
{
    auto r = clock().registry.borrow();
    auto found = r->tickers.find(window);
    return found != r->tickers.end() && found->second.requested;
}

std::optional<uint64_t> ticker_generation(NodeId window)
{
    auto r = clock().registry.borrow();
    auto found = r->tickers.find(window);
    if (found == r->tickers.end())
        return std::nullopt;
    return found->second.generation;
}

std::optional<double> first_frame_time() { return clock().first_frame; }
std::optional<double> latest_frame_time() { return clock().latest_frame; }

uint64_t add_native_tick(TickClosure tick)
{
    FrameClock& c = clock();
    uint64_t id = ++c.next_native_tick;
    TickClosure dropped;
    auto ticks = c.native_ticks.borrow_mut();
    auto [it, inserted] = ticks->try_emplace(id, nullptr);
    dropped = std::exchange(it->second, std::move(tick));
    return id;
}

void run_native_tick(uint64_t id, const TickInfo& tick)
{
    TickClosure closure;
    {
        auto ticks = clock().native_ticks.borrow_mut();
        auto found = ticks->find(id);
        if (found == ticks->end())
            return;
        closure = std::move(found->second);
        ticks->erase(found);
    }
    if (closure)
        closure(tick);
}

void remove_native_tick(uint64_t id)
{
    TickClosure dropped;
    auto ticks = clock().native_ticks.borrow_mut();
    auto found = ticks->find(id);
    if (found == ticks->end())
        return;
    dropped = std::move(found->second);
    ticks->erase(found);
}

}
