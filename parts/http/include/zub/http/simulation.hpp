#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/http/provider.hpp>
#include <zub/http/router.hpp>

// The network inside the process: a transport that answers exchanges and WebSockets from routes
// the program registers, under conditions that can change at any time (latency, a bandwidth
// limit, seeded connection failures, a pause, offline, the expensive and constrained states).
namespace zub::http {

// Replaced whole by NetworkSimulation::set; running exchanges read pause, offline and bandwidth at
// every step, the rest when they start.
struct SimulationConditions {
    // Bytes per second; absent means no throttling (0 acts as 1).
    std::optional<uint64_t> bandwidth;
    // Added before the first event of every exchange and before a WebSocket opens.
    Duration latency { 0 };
    // Within [0, 1] once stored.
    double failure_probability { 0 };
    uint64_t seed { 1 };
    std::optional<bool> expensive;
    std::optional<bool> constrained;
    // Nothing is delivered while set; due steps are retried every 10 ms.
    bool paused { false };
    // Every attempt and every step fails while set.
    bool offline { false };
};

// Where the simulation's time comes from.
class SimulationClock {
public:
    virtual ~SimulationClock() = default;
    // Monotonic time from a fixed origin.
    virtual Duration now() const = 0;
    // Runs `callback` once, on another thread, when `delay` has passed.
    virtual void schedule(Duration delay, std::function<void()> callback) = 0;
};

// Monotonic time since a process-wide origin, callbacks on the "zub-timers" service.
class SystemClock final : public SimulationClock {
public:
    Duration now() const override;
    void schedule(Duration delay, std::function<void()> callback) override;
};

// What an HTTP route answers.
struct SimulatedResponse {
    // Absent: the whole body is delivered; n: the exchange fails after n chunks (0: before the head).
    std::optional<uint64_t> fail_after_chunks;
    Headers headers;
    // Each chunk becomes one Data event.
    std::vector<Bytes> chunks;
    // Extra delay before the head.
    Duration delay { 0 };
    uint16_t status { 200 };

    // The body cut into chunks of 16384 bytes (an empty body gives none).
    static SimulatedResponse make(uint16_t status, std::string_view body);
    SimulatedResponse& header(std::string_view name, std::string_view value) &;
    SimulatedResponse header(std::string_view name, std::string_view value) &&;
};

using RouteMatcher = std::function<bool(std::string_view method, std::string_view url)>;
using HttpRouteHandler = std::function<Result<SimulatedResponse, HttpError>(PreparedRequest request)>;
// The reply to one message: a Close with a code closes the socket, anything else is delivered.
using WebSocketRouteHandler = std::function<Result<WsItem, HttpError>(WsItem item)>;

class NetworkSimulation final : public InterceptingProvider,
                                public std::enable_shared_from_this<NetworkSimulation> {
public:
    // Default conditions, no routes, every request intercepted, the system clock.
    static std::shared_ptr<NetworkSimulation> create();
    static std::shared_ptr<NetworkSimulation> with_clock(std::shared_ptr<SimulationClock> clock);

    SimulationConditions conditions() const;
    // A failure probability that is not finite becomes 0; others are clamped to [0, 1].
    void set(SimulationConditions conditions);
    // Whether requests no route matches are claimed (and then fail) rather than passed on.
    void set_intercept_all(bool on);
    // Routes are tried in the order they were added.
    void route(RouteMatcher matcher, HttpRouteHandler handler);
    void websocket_route(RouteMatcher matcher, WebSocketRouteHandler handler);

    bool claims(std::string_view method, std::string_view url) const override;
    // Counts the attempt under "{label} {url}" and draws whether it fails (true: it fails).
    bool record_attempt(std::string_view label, std::string_view url);

    const std::shared_ptr<SimulationClock>& clock() const { return m_clock; }
    // The transfer time of `bytes` under the current bandwidth.
    Duration transfer_time(uint64_t bytes) const;

    NetworkConditions network_conditions() const override;
    ProviderCapabilities capabilities() const override;
    std::shared_ptr<ExchangeDriver> start_exchange(PreparedRequest request, EventSink sink) override;
    std::shared_ptr<WebSocketDriver> start_websocket(PreparedRequest request, WebSocketSink sink) override;

    struct HttpRoute {
        RouteMatcher matcher;
        HttpRouteHandler handler;
    };
    struct WebSocketRoute {
        RouteMatcher matcher;
        WebSocketRouteHandler handler;
    };

private:
    explicit NetworkSimulation(std::shared_ptr<SimulationClock> clock);

    std::shared_ptr<SimulationClock> m_clock;
    mutable std::mutex m_mutex;
    SimulationConditions m_conditions;
    std::vector<std::shared_ptr<const HttpRoute>> m_routes;
    std::vector<std::shared_ptr<const WebSocketRoute>> m_websocket_routes;
    std::map<std::string, uint64_t, std::less<>> m_attempts;
    bool m_intercept_all { true };
};

}
