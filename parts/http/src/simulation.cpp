#include <zub/http/simulation.hpp>

#include <zub/reactive/timer_service.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>

namespace zub::http {

namespace {

    using namespace std::chrono_literals;

    constexpr Duration PAUSE_RETRY = 10ms;
    // Delays are cut here (about 100 years), far beyond any idle limit, so that absurd latencies,
    // bandwidths or handler delays cannot overflow the clock.
    constexpr Duration MAX_DELAY = std::chrono::hours(24 * 365 * 100);
    constexpr size_t WEBSOCKET_QUEUE_LIMIT = 64;

    HttpError simulated_failure() { return HttpError::io("simulated connection failure"); }

    Duration saturating_add(Duration a, Duration b)
    {
        if (a.count() > MAX_DELAY.count() - std::min(b.count(), MAX_DELAY.count()))
            return MAX_DELAY;
        return std::min(a + b, MAX_DELAY);
    }

    uint32_t saturating_add(uint32_t a, uint32_t b)
    {
        return a > std::numeric_limits<uint32_t>::max() - b ? std::numeric_limits<uint32_t>::max() : a + b;
    }

    void schedule(SimulationClock& clock, Duration delay, std::function<void()> callback)
    {
        clock.schedule(std::clamp(delay, Duration::zero(), MAX_DELAY), std::move(callback));
    }

    uint64_t fnv1a(std::string_view bytes)
    {
        uint64_t hash = 0xcbf29ce484222325ull;
        for (unsigned char c : bytes) {
            hash ^= c;
            hash *= 0x100000001b3ull;
        }
        return hash;
    }

    uint64_t splitmix_finalise(uint64_t x)
    {
        uint64_t z = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    uint64_t body_length(const PreparedBody& body)
    {
        if (const auto* shared = std::get_if<prepared::Shared>(&body))
            return shared->bytes ? shared->bytes->size() : 0;
        if (const auto* file = std::get_if<prepared::File>(&body))
            return file->length;
        if (const auto* stream = std::get_if<prepared::Stream>(&body))
            return stream->length.value_or(0);
        return 0;
    }

    uint64_t item_length(const WsItem& item)
    {
        if (const auto* text = std::get_if<ws::Text>(&item))
            return text->bytes.size();
        if (const auto* binary = std::get_if<ws::Binary>(&item))
            return binary->bytes.size();
        const auto& close = std::get<ws::Close>(item);
        return close.reason ? 2 + close.reason->reason.size() : 0;
    }

    // One simulated exchange; the client holds it as its driver, scheduled callbacks only weakly.
    class SimulatedExchange final : public ExchangeDriver,
                                    public std::enable_shared_from_this<SimulatedExchange> {
    public:
        SimulatedExchange(std::shared_ptr<NetworkSimulation> simulation, std::string url, Duration idle_limit,
            uint64_t upload_length, EventSink sink, Result<SimulatedResponse, HttpError> outcome)
            : m_simulation(std::move(simulation))
            , m_url(std::move(url))
            , m_idle_limit(idle_limit)
            , m_upload_length(upload_length)
            , m_sink(std::move(sink))
            , m_pending(std::move(outcome))
            , m_last_activity(m_simulation->clock()->now())
        {
        }

        void begin(Duration initial_delay)
        {
            later(initial_delay, &SimulatedExchange::step);
            later(m_idle_limit, &SimulatedExchange::idle_check);
        }

        void grant(uint32_t credit) override
        {
            {
                std::lock_guard lock(m_mutex);
                m_credit = saturating_add(m_credit, credit);
            }
            arrange_next();
        }
        void cancel() override { fail(HttpError::cancelled()); }

    private:
        void later(Duration delay, void (SimulatedExchange::*action)())
        {
            std::weak_ptr<SimulatedExchange> weak = weak_from_this();
            schedule(*m_simulation->clock(), delay, [weak, action] {
                if (auto self = weak.lock())
                    (self.get()->*action)();
            });
        }

        void step()
        {
            {
                std::lock_guard lock(m_mutex);
                if (m_finished)
                    return;
            }
            const SimulationConditions conditions = m_simulation->conditions();
            if (conditions.offline) {
                fail(simulated_failure());
                return;
            }
            if (conditions.paused) {
                later(PAUSE_RETRY, &SimulatedExchange::step);
                return;
            }
            std::optional<ProviderEvent> chosen;
            bool head = false;
            {
                std::lock_guard lock(m_mutex);
                if (m_finished)
                    return;
                m_step_scheduled = false;
                if (m_pending) {
                    Result<SimulatedResponse, HttpError> outcome = std::move(*m_pending);
                    m_pending.reset();
                    if (!outcome) {
                        m_finished = true;
                        chosen = event::Failed { std::move(outcome).error() };
                    } else if (outcome->fail_after_chunks == 0u) {
                        m_finished = true;
                        chosen = event::Failed { simulated_failure() };
                    } else {
                        SimulatedResponse response = std::move(outcome).value();
                        uint64_t length = 0;
                        for (auto& chunk : response.chunks) {
                            length += chunk.size();
                            m_queue.push_back(std::move(chunk));
                        }
                        m_fail_after = response.fail_after_chunks;
                        m_head_sent = true;
                        head = true;
                        chosen = event::Head { response.status, length, std::move(response.headers), m_url };
                    }
                } else if (m_fail_after && *m_fail_after == m_delivered) {
                    m_finished = true;
                    m_queue.clear();
                    chosen = event::Failed { simulated_failure() };
                } else if (!m_queue.empty()) {
                    if (m_credit == 0)
                        return;
                    --m_credit;
                    ++m_delivered;
                    chosen = event::Data { std::move(m_queue.front()) };
                    m_queue.pop_front();
                } else {
                    m_finished = true;
                    chosen = event::Done {};
                }
            }
            if (head && m_upload_length != 0)
                m_sink(event::UploadProgress { m_upload_length, m_upload_length });
            {
                std::lock_guard lock(m_mutex);
                m_last_activity = m_simulation->clock()->now();
            }
            m_sink(std::move(*chosen));
            arrange_next();
        }

        void arrange_next()
        {
            Duration delay { 0 };
            {
                std::unique_lock lock(m_mutex);
                if (m_finished || m_step_scheduled || !m_head_sent)
                    return;
                if (!m_queue.empty()) {
                    if (m_credit == 0)
                        return;
                    const uint64_t front = m_queue.front().size();
                    lock.unlock();
                    // Bandwidth is read without the exchange's lock held; the flag is checked again.
                    delay = m_simulation->transfer_time(front);
                    lock.lock();
                    if (m_finished || m_step_scheduled)
                        return;
                }
                m_step_scheduled = true;
            }
            later(delay, &SimulatedExchange::step);
        }

        void idle_check()
        {
            Duration elapsed { 0 };
            {
                std::lock_guard lock(m_mutex);
                if (m_finished)
                    return;
                elapsed = std::max(Duration::zero(), m_simulation->clock()->now() - m_last_activity);
            }
            if (elapsed < m_idle_limit)
                later(m_idle_limit - elapsed, &SimulatedExchange::idle_check);
            else
                fail(HttpError::timeout());
        }

        void fail(HttpError error)
        {
            {
                std::lock_guard lock(m_mutex);
                if (m_finished)
                    return;
                m_finished = true;
                m_queue.clear();
                m_pending.reset();
            }
            m_sink(event::Failed { std::move(error) });
        }

        const std::shared_ptr<NetworkSimulation> m_simulation;
        const std::string m_url;
        const Duration m_idle_limit;
        const uint64_t m_upload_length;
        const EventSink m_sink;

        std::mutex m_mutex;
        std::optional<Result<SimulatedResponse, HttpError>> m_pending;
        std::optional<uint64_t> m_fail_after;
        std::deque<Bytes> m_queue;
        uint64_t m_delivered { 0 };
        uint32_t m_credit { 0 };
        Duration m_last_activity;
        bool m_head_sent { false };
        bool m_finished { false };
        bool m_step_scheduled { true };
    };

    // One simulated WebSocket.
    class SimulatedWebSocket final : public WebSocketDriver,
                                     public std::enable_shared_from_this<SimulatedWebSocket> {
    public:
        SimulatedWebSocket(std::shared_ptr<NetworkSimulation> simulation, std::string url, WebSocketSink sink,
            std::shared_ptr<const NetworkSimulation::WebSocketRoute> route,
            std::optional<std::string> protocol, bool draw_failed, Duration deadline)
            : m_simulation(std::move(simulation))
            , m_url(std::move(url))
            , m_sink(std::move(sink))
            , m_route(std::move(route))
            , m_protocol(std::move(protocol))
            , m_draw_failed(draw_failed)
            , m_deadline(deadline)
        {
        }

        void begin(Duration latency) { later(latency, &SimulatedWebSocket::open); }

        void send(WsItem item, SendCompletion done) override
        {
            if (closed()) {
                std::move(done).complete(Err { HttpError::cancelled() });
                return;
            }
            if (m_simulation->record_attempt("WS-SEND", m_url)) {
                fail(simulated_failure());
                std::move(done).complete(Err { simulated_failure() });
                return;
            }
            if (!m_route) {
                fail(HttpError::unsupported());
                std::move(done).complete(Err { HttpError::unsupported() });
                return;
            }
            Result<WsItem, HttpError> reply = m_route->handler(std::move(item));
            if (!reply) {
                fail(reply.error());
                std::move(done).complete(Err { std::move(reply).error() });
                return;
            }
            if (const auto* close_reply = std::get_if<ws::Close>(&reply.value());
                close_reply && close_reply->reason) {
                close(close_reply->reason->code, close_reply->reason->reason);
                std::move(done).complete(SendOutcome());
                return;
            }
            {
                std::lock_guard lock(m_mutex);
                if (m_queue.size() >= WEBSOCKET_QUEUE_LIMIT) {
                    // The reply is dropped; the socket stays open.
                    std::move(done).complete(Err { HttpError::io("simulated WebSocket queue full") });
                    return;
                }
                m_queue.push_back(std::move(reply).value());
            }
            std::move(done).complete(SendOutcome());
            arrange_delivery();
        }

        void ping(SendCompletion done) override
        {
            if (closed())
                std::move(done).complete(Err { HttpError::cancelled() });
            else
                std::move(done).complete(SendOutcome());
        }

        void close(uint16_t code, std::string reason) override
        {
            {
                std::lock_guard lock(m_mutex);
                if (m_closed)
                    return;
                m_closed = true;
                m_queue.clear();
            }
            m_sink(ws_event::Closed { code, std::move(reason) });
        }

        void grant(uint32_t credit) override
        {
            {
                std::lock_guard lock(m_mutex);
                m_credit = saturating_add(m_credit, credit);
            }
            arrange_delivery();
        }

    private:
        void later(Duration delay, void (SimulatedWebSocket::*action)())
        {
            std::weak_ptr<SimulatedWebSocket> weak = weak_from_this();
            schedule(*m_simulation->clock(), delay, [weak, action] {
                if (auto self = weak.lock())
                    (self.get()->*action)();
            });
        }

        bool closed()
        {
            std::lock_guard lock(m_mutex);
            return m_closed;
        }

        void open()
        {
            if (closed())
                return;
            const SimulationConditions conditions = m_simulation->conditions();
            if (m_simulation->clock()->now() >= m_deadline) {
                fail(HttpError::timeout());
            } else if (conditions.offline || m_draw_failed || !m_route) {
                fail(simulated_failure());
            } else if (conditions.paused) {
                later(PAUSE_RETRY, &SimulatedWebSocket::open);
            } else {
                m_sink(ws_event::Opened { m_protocol });
            }
        }

        void arrange_delivery()
        {
            Duration delay { 0 };
            {
                std::lock_guard lock(m_mutex);
                if (m_closed || m_delivering || m_credit == 0 || m_queue.empty())
                    return;
                m_delivering = true;
                // The one nesting: the socket's lock, then the simulation's.
                delay = m_simulation->transfer_time(item_length(m_queue.front()));
            }
            later(delay, &SimulatedWebSocket::deliver);
        }

        void deliver()
        {
            const SimulationConditions conditions = m_simulation->conditions();
            if (conditions.offline) {
                fail(simulated_failure());
                return;
            }
            if (conditions.paused) {
                later(PAUSE_RETRY, &SimulatedWebSocket::deliver);
                return;
            }
            std::optional<WsItem> item;
            {
                std::lock_guard lock(m_mutex);
                m_delivering = false;
                if (m_closed || m_credit == 0 || m_queue.empty())
                    return;
                --m_credit;
                item = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_sink(ws_event::Message { std::move(*item) });
            arrange_delivery();
        }

        void fail(HttpError error)
        {
            {
                std::lock_guard lock(m_mutex);
                if (m_closed)
                    return;
                m_closed = true;
                m_queue.clear();
            }
            m_sink(ws_event::Failed { std::move(error) });
        }

        const std::shared_ptr<NetworkSimulation> m_simulation;
        const std::string m_url;
        const WebSocketSink m_sink;
        const std::shared_ptr<const NetworkSimulation::WebSocketRoute> m_route;
        const std::optional<std::string> m_protocol;
        const bool m_draw_failed;
        const Duration m_deadline;

        std::mutex m_mutex;
        std::deque<WsItem> m_queue;
        uint32_t m_credit { 0 };
        bool m_closed { false };
        bool m_delivering { false };
    };

}

Duration SystemClock::now() const
{
    static const auto origin = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - origin;
    return std::max(Duration::zero(), std::chrono::duration_cast<Duration>(elapsed));
}

void SystemClock::schedule(Duration delay, std::function<void()> callback)
{
    reactive::TimerThread::process_timers().register_timer(delay, std::move(callback));
}

SimulatedResponse SimulatedResponse::make(uint16_t status, std::string_view body)
{
    SimulatedResponse response;
    response.status = status;
    for (size_t at = 0; at < body.size(); at += 16384)
        response.chunks.emplace_back(body.substr(at, 16384));
    return response;
}

SimulatedResponse& SimulatedResponse::header(std::string_view name, std::string_view value) &
{
    headers.emplace_back(std::string(name), std::string(value));
    return *this;
}

SimulatedResponse SimulatedResponse::header(std::string_view name, std::string_view value) &&
{
    headers.emplace_back(std::string(name), std::string(value));
    return std::move(*this);
}

NetworkSimulation::NetworkSimulation(std::shared_ptr<SimulationClock> clock)
    : m_clock(std::move(clock))
{
}

std::shared_ptr<NetworkSimulation> NetworkSimulation::create()
{
    return with_clock(std::make_shared<SystemClock>());
}

std::shared_ptr<NetworkSimulation> NetworkSimulation::with_clock(std::shared_ptr<SimulationClock> clock)
{
    return std::shared_ptr<NetworkSimulation>(new NetworkSimulation(std::move(clock)));
}

SimulationConditions NetworkSimulation::conditions() const
{
    std::lock_guard lock(m_mutex);
    return m_conditions;
}

void NetworkSimulation::set(SimulationConditions conditions)
{
    double& p = conditions.failure_probability;
    p = std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0;
    std::lock_guard lock(m_mutex);
    m_conditions = conditions;
}

void NetworkSimulation::set_intercept_all(bool on)
{
    std::lock_guard lock(m_mutex);
    m_intercept_all = on;
}

void NetworkSimulation::route(RouteMatcher matcher, HttpRouteHandler handler)
{
    auto route = std::make_shared<const HttpRoute>(HttpRoute { std::move(matcher), std::move(handler) });
    std::lock_guard lock(m_mutex);
    m_routes.push_back(std::move(route));
}

void NetworkSimulation::websocket_route(RouteMatcher matcher, WebSocketRouteHandler handler)
{
    auto route
        = std::make_shared<const WebSocketRoute>(WebSocketRoute { std::move(matcher), std::move(handler) });
    std::lock_guard lock(m_mutex);
    m_websocket_routes.push_back(std::move(route));
}

bool NetworkSimulation::claims(std::string_view method, std::string_view url) const
{
    std::vector<std::shared_ptr<const HttpRoute>> routes;
    std::vector<std::shared_ptr<const WebSocketRoute>> websocket_routes;
    {
        std::lock_guard lock(m_mutex);
        if (m_intercept_all)
            return true;
        routes = m_routes;
        websocket_routes = m_websocket_routes;
    }
    for (const auto& route : routes) {
        if (route->matcher(method, url))
            return true;
    }
    for (const auto& route : websocket_routes) {
        if (route->matcher(method, url))
            return true;
    }
    return false;
}

bool NetworkSimulation::record_attempt(std::string_view label, std::string_view url)
{
    std::string key;
    key.reserve(label.size() + 1 + url.size());
    key.append(label).append(" ").append(url);
    uint64_t count = 0;
    SimulationConditions conditions;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_attempts.find(key);
        if (found == m_attempts.end())
            found = m_attempts.emplace(key, 0).first;
        count = ++found->second;
        conditions = m_conditions;
    }
    if (conditions.offline)
        return true;
    const uint64_t x = fnv1a(key) ^ (0x9e3779b97f4a7c15ull * count) ^ conditions.seed;
    const double u = static_cast<double>(splitmix_finalise(x) >> 11) * 0x1.0p-53;
    return conditions.failure_probability > u;
}

Duration NetworkSimulation::transfer_time(uint64_t bytes) const
{
    std::optional<uint64_t> bandwidth;
    {
        std::lock_guard lock(m_mutex);
        bandwidth = m_conditions.bandwidth;
    }
    if (!bandwidth)
        return Duration::zero();
    const double seconds
        = static_cast<double>(bytes) / static_cast<double>(std::max<uint64_t>(*bandwidth, 1));
    const double nanos = std::round(seconds * 1e9);
    if (!(nanos < static_cast<double>(MAX_DELAY.count())))
        return MAX_DELAY;
    return Duration(static_cast<int64_t>(nanos));
}

NetworkConditions NetworkSimulation::network_conditions() const
{
    std::lock_guard lock(m_mutex);
    return { m_conditions.expensive, m_conditions.constrained };
}

ProviderCapabilities NetworkSimulation::capabilities() const
{
    ProviderCapabilities capabilities = ProviderCapabilities::up_to(3);
    for (size_t flag : { 11, 12, 13 })
        capabilities.flags[flag] = true;
    return capabilities;
}

std::shared_ptr<ExchangeDriver> NetworkSimulation::start_exchange(PreparedRequest request, EventSink sink)
{
    const bool failed = record_attempt(request.method, request.url);
    const uint64_t upload = body_length(request.body);
    std::vector<std::shared_ptr<const HttpRoute>> routes;
    SimulationConditions conditions;
    {
        std::lock_guard lock(m_mutex);
        routes = m_routes;
        conditions = m_conditions;
    }
    std::string url = request.url;
    const std::string method = request.method;
    const Duration idle_limit = request.timeout;
    Result<SimulatedResponse, HttpError> outcome = Err { HttpError::io("unexpected HTTP request: " + url) };
    if (failed) {
        outcome = Err { simulated_failure() };
    } else {
        for (const auto& route : routes) {
            if (route->matcher(method, url)) {
                outcome = route->handler(std::move(request));
                break;
            }
        }
    }
    Duration initial = saturating_add(conditions.latency, transfer_time(upload));
    if (outcome) {
        if (method == "HEAD" || outcome->status == 204 || outcome->status == 304)
            outcome->chunks.clear();
        initial = saturating_add(initial, std::max(Duration::zero(), outcome->delay));
    }
    auto exchange = std::make_shared<SimulatedExchange>(
        shared_from_this(), std::move(url), idle_limit, upload, std::move(sink), std::move(outcome));
    exchange->begin(initial);
    return exchange;
}

std::shared_ptr<WebSocketDriver> NetworkSimulation::start_websocket(
    PreparedRequest request, WebSocketSink sink)
{
    std::vector<std::shared_ptr<const WebSocketRoute>> routes;
    {
        std::lock_guard lock(m_mutex);
        routes = m_websocket_routes;
    }
    std::shared_ptr<const WebSocketRoute> chosen;
    for (const auto& route : routes) {
        if (route->matcher(request.method, request.url)) {
            chosen = route;
            break;
        }
    }
    const bool failed = record_attempt(request.method, request.url);
    std::optional<std::string> protocol;
    if (!request.protocols.empty())
        protocol = request.protocols.front();
    const Duration deadline = saturating_add(m_clock->now(), request.timeout);
    auto socket = std::make_shared<SimulatedWebSocket>(shared_from_this(), request.url, std::move(sink),
        std::move(chosen), std::move(protocol), failed, deadline);
    socket->begin(conditions().latency);
    return socket;
}

}
