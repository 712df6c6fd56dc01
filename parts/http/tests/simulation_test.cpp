// The network simulation as a transport: driven directly on a manual clock, so that every timing
// is exact, and through the client on the system clock.

#include "server_support.hpp"
#include "task_support.hpp"

#include <zub/http/client.hpp>
#include <zub/http/simulation.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <queue>
#include <sstream>

using namespace zub::http;
using namespace zub::http::testing;
using namespace std::chrono_literals;
using zub::Err;
using zub::Result;

namespace {

// Time moves only when the test says so; due callbacks run on the test thread, in order.
class ManualClock final : public SimulationClock {
public:
    Duration now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void schedule(Duration delay, std::function<void()> callback) override
    {
        std::lock_guard lock(m_mutex);
        m_due.push(Due { m_now + delay, m_sequence++, std::move(callback) });
    }
    void advance(Duration by)
    {
        const Duration target = now() + by;
        for (;;) {
            std::function<void()> callback;
            {
                std::lock_guard lock(m_mutex);
                if (m_due.empty() || m_due.top().at > target) {
                    m_now = target;
                    return;
                }
                m_now = m_due.top().at;
                callback = m_due.top().callback;
                m_due.pop();
            }
            callback();
        }
    }
    size_t pending() const
    {
        std::lock_guard lock(m_mutex);
        return m_due.size();
    }

private:
    struct Due {
        Duration at;
        uint64_t sequence;
        std::function<void()> callback;
        bool operator>(const Due& other) const
        {
            return at != other.at ? at > other.at : sequence > other.sequence;
        }
    };
    mutable std::mutex m_mutex;
    Duration m_now { 0 };
    uint64_t m_sequence { 0 };
    std::priority_queue<Due, std::vector<Due>, std::greater<>> m_due;
};

// What a sink received, each event with the clock's time.
struct Recorded {
    Duration at;
    std::string text;
};

std::string describe(const ProviderEvent& event)
{
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, event::Head>)
                return "Head " + std::to_string(e.status) + " "
                    + (e.content_length ? std::to_string(*e.content_length) : std::string("-"));
            else if constexpr (std::is_same_v<E, event::Data>)
                return "Data " + std::to_string(e.bytes.size());
            else if constexpr (std::is_same_v<E, event::UploadProgress>)
                return "Upload " + std::to_string(e.sent) + "/" + (e.total ? std::to_string(*e.total) : "-");
            else if constexpr (std::is_same_v<E, event::Done>)
                return "Done";
            else if constexpr (std::is_same_v<E, event::Failed>)
                return "Failed " + e.error.display();
            else
                return "other";
        },
        event);
}

std::string describe(const WebSocketTransportEvent& event)
{
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ws_event::Opened>)
                return "Opened " + e.protocol.value_or("-");
            else if constexpr (std::is_same_v<E, ws_event::Message>) {
                if (const auto* text = std::get_if<ws::Text>(&e.item))
                    return "Text " + text->bytes;
                if (const auto* binary = std::get_if<ws::Binary>(&e.item))
                    return "Binary " + binary->bytes;
                return "Close item";
            } else if constexpr (std::is_same_v<E, ws_event::Closed>)
                return "Closed " + std::to_string(e.code) + " " + e.reason;
            else
                return "Failed " + e.error.display();
        },
        event);
}

struct SimulationFixture {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<NetworkSimulation> simulation = NetworkSimulation::with_clock(clock);
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<Recorded>> events = std::make_shared<std::vector<Recorded>>();

    EventSink sink()
    {
        return EventSink([clock = clock, mutex = mutex, events = events](ProviderEvent event) {
            std::lock_guard lock(*mutex);
            events->push_back({ clock->now(), describe(event) });
        });
    }
    WebSocketSink socket_sink()
    {
        return WebSocketSink([clock = clock, mutex = mutex, events = events](WebSocketTransportEvent event) {
            std::lock_guard lock(*mutex);
            events->push_back({ clock->now(), describe(event) });
        });
    }
    // The texts received so far, each with its time in milliseconds.
    std::vector<std::string> log() const
    {
        std::lock_guard lock(*mutex);
        std::vector<std::string> out;
        for (const auto& e : *events) {
            const double ms = std::chrono::duration<double, std::milli>(e.at).count();
            std::ostringstream line;
            line << ms << " " << e.text;
            out.push_back(line.str());
        }
        return out;
    }
    void serve(std::string url, SimulatedResponse response)
    {
        simulation->route([url](std::string_view, std::string_view asked) { return asked == url; },
            [response](PreparedRequest) -> Result<SimulatedResponse, HttpError> { return response; });
    }
    void set(const std::function<void(SimulationConditions&)>& change)
    {
        SimulationConditions conditions = simulation->conditions();
        change(conditions);
        simulation->set(conditions);
    }
    std::shared_ptr<ExchangeDriver> start(
        std::string url, std::string method = "GET", uint64_t upload = 0, Duration timeout = 30s)
    {
        PreparedRequest request;
        request.method = std::move(method);
        request.url = std::move(url);
        request.timeout = timeout;
        if (upload)
            request.body = prepared::Shared { std::make_shared<const Bytes>(upload, 'u') };
        return simulation->start_exchange(std::move(request), sink());
    }
};

using Log = std::vector<std::string>;

}

TEST(NetworkSimulation, FailureProbabilityIsNormalised)
{
    const std::pair<double, double> cases[] = {
        { std::nan(""), 0 },
        { INFINITY, 0 },
        { -INFINITY, 0 },
        { -0.5, 0 },
        { 1.5, 1 },
        { 0.25, 0.25 },
    };
    auto simulation = NetworkSimulation::create();
    for (const auto& [given, stored] : cases) {
        SimulationConditions conditions;
        conditions.failure_probability = given;
        simulation->set(conditions);
        EXPECT_EQ(simulation->conditions().failure_probability, stored) << given;
    }
}

// An independent computation of the draws (FNV-1a and SplitMix64 in Python) decides which attempts fail.
TEST(NetworkSimulation, FailureDrawsAreSeededAndAgreeWithPython)
{
    ServerFixture f;
    const CommandResult python = f.python("draws.py", R"(import sys
M = (1 << 64) - 1
def fnv(text):
    h = 0xcbf29ce484222325
    for b in text.encode():
        h = ((h ^ b) * 0x100000001b3) & M
    return h
def draw(key, count, seed):
    x = fnv(key) ^ ((0x9e3779b97f4a7c15 * count) & M) ^ seed
    z = ((x ^ (x >> 30)) * 0xbf58476d1ce4e5b9) & M
    z = ((z ^ (z >> 27)) * 0x94d049bb133111eb) & M
    z ^= z >> 31
    return (z >> 11) * 2.0 ** -53
counts = {}
out = []
for i in range(300):
    key = 'GET http://sim/%d' % (i % 40)
    counts[key] = counts.get(key, 0) + 1
    out.append('1' if 0.3 > draw(key, counts[key], 42) else '0')
print(''.join(out))
)");
    ASSERT_EQ(python.status, 0) << python.output;
    auto draws = [](uint64_t seed, double probability) {
        auto simulation = NetworkSimulation::create();
        SimulationConditions conditions;
        conditions.seed = seed;
        conditions.failure_probability = probability;
        simulation->set(conditions);
        std::string out;
        for (int i = 0; i < 300; ++i)
            out += simulation->record_attempt("GET", "http://sim/" + std::to_string(i % 40)) ? '1' : '0';
        return out;
    };
    const std::string seeded = draws(42, 0.3);
    EXPECT_EQ(seeded + "\n", python.output);
    EXPECT_EQ(draws(42, 0.3), seeded);
    EXPECT_NE(draws(43, 0.3), seeded);
    EXPECT_EQ(draws(42, 0), std::string(300, '0'));
    EXPECT_EQ(draws(42, 1), std::string(300, '1'));
    // A retry of the same URL draws anew: the first and second rounds over the 40 URLs differ.
    EXPECT_NE(seeded.substr(0, 40), seeded.substr(40, 40));

    // Offline fails every attempt and still counts it.
    auto simulation = NetworkSimulation::create();
    SimulationConditions conditions;
    conditions.seed = 42;
    conditions.failure_probability = 0.3;
    conditions.offline = true;
    simulation->set(conditions);
    EXPECT_TRUE(simulation->record_attempt("GET", "http://sim/0"));
    conditions.offline = false;
    simulation->set(conditions);
    EXPECT_EQ(simulation->record_attempt("GET", "http://sim/0"), seeded[40] == '1');
}

TEST(NetworkSimulation, BandwidthLatencyAndUploadTimes)
{
    {
        // 4096 bytes at 1024 B/s, credit granted before the head: the Data 4 s after it.
        SimulationFixture f;
        f.serve("http://sim/big", SimulatedResponse::make(200, std::string(4096, 'x')));
        f.set([](SimulationConditions& c) { c.bandwidth = 1024; });
        auto driver = f.start("http://sim/big");
        driver->grant(4);
        f.clock->advance(10s);
        EXPECT_EQ(f.log(), (Log { "0 Head 200 4096", "4000 Data 4096", "4000 Done" }));
    }
    {
        // Bandwidth 0 acts as one byte per second.
        SimulationFixture f;
        f.serve("http://sim/small", SimulatedResponse::make(200, "0123456789"));
        f.set([](SimulationConditions& c) { c.bandwidth = 0; });
        auto driver = f.start("http://sim/small");
        driver->grant(4);
        f.clock->advance(20s);
        EXPECT_EQ(f.log(), (Log { "0 Head 200 10", "10000 Data 10", "10000 Done" }));
    }
    {
        // A 1000-byte upload at 1000 B/s after 50 ms of latency, plus the handler's own delay.
        SimulationFixture f;
        SimulatedResponse response = SimulatedResponse::make(201, "ok");
        f.serve("http://sim/upload", response);
        f.set([](SimulationConditions& c) {
            c.bandwidth = 1000;
            c.latency = 50ms;
        });
        auto driver = f.start("http://sim/upload", "POST", 1000);
        driver->grant(4);
        f.clock->advance(1049ms);
        EXPECT_TRUE(f.log().empty());
        f.clock->advance(10s);
        EXPECT_EQ(f.log(), (Log { "1050 Upload 1000/1000", "1050 Head 201 2", "1052 Data 2", "1052 Done" }));
        response.delay = 200ms;
        SimulationFixture g;
        g.serve("http://sim/slow", response);
        g.set([](SimulationConditions& c) { c.latency = 50ms; });
        auto slow = g.start("http://sim/slow");
        g.clock->advance(1s);
        EXPECT_EQ(g.log().front(), "250 Head 201 2");
    }
    // Chunks of 16384 bytes, the last one shorter.
    SimulatedResponse cut = SimulatedResponse::make(200, std::string(40000, 'c')).header("X-A", "1");
    ASSERT_EQ(cut.chunks.size(), 3u);
    EXPECT_EQ(cut.chunks[2].size(), 40000u - 2 * 16384);
    EXPECT_EQ(cut.headers, (Headers { { "X-A", "1" } }));
    EXPECT_TRUE(SimulatedResponse::make(200, "").chunks.empty());
}

TEST(NetworkSimulation, CreditIdleLimitAndPauses)
{
    {
        // No credit after the head: Timeout once the idle limit has passed since the head.
        SimulationFixture f;
        f.serve("http://sim/a", SimulatedResponse::make(200, "abc"));
        f.set([](SimulationConditions& c) { c.latency = 100ms; });
        auto driver = f.start("http://sim/a", "GET", 0, 2s);
        f.clock->advance(5s);
        EXPECT_EQ(f.log(), (Log { "100 Head 200 3", "2100 Failed request timed out" }));
    }
    {
        // More credit than chunks: every chunk, then Done; Done repeats nothing.
        SimulationFixture f;
        SimulatedResponse response;
        response.chunks = { "a", "b", "c" };
        f.serve("http://sim/b", response);
        auto driver = f.start("http://sim/b");
        f.clock->advance(1ms);
        driver->grant(2);
        f.clock->advance(1ms);
        EXPECT_EQ(f.log(), (Log { "0 Head 200 3", "1 Data 1", "1 Data 1" }));
        driver->grant(100);
        f.clock->advance(1ms);
        EXPECT_EQ(f.log().size(), 5u);
        EXPECT_EQ(f.log().back(), "2 Done");
        driver->cancel();
        driver->cancel();
        f.clock->advance(60s);
        EXPECT_EQ(f.log().size(), 5u);
    }
    {
        // A pause shorter than the idle limit delays delivery (to the next 10 ms retry) and loses nothing.
        SimulationFixture f;
        SimulatedResponse response;
        response.chunks = { "a", "b" };
        f.serve("http://sim/c", response);
        f.set([](SimulationConditions& c) { c.paused = true; });
        auto driver = f.start("http://sim/c", "GET", 0, 5s);
        driver->grant(4);
        f.clock->advance(3s);
        EXPECT_TRUE(f.log().empty());
        f.set([](SimulationConditions& c) { c.paused = false; });
        f.clock->advance(1s);
        EXPECT_EQ(f.log(), (Log { "3010 Head 200 2", "3010 Data 1", "3010 Data 1", "3010 Done" }));
    }
    {
        // A pause longer than the idle limit: Timeout, nothing else.
        SimulationFixture f;
        f.serve("http://sim/d", SimulatedResponse::make(200, "x"));
        f.set([](SimulationConditions& c) { c.paused = true; });
        auto driver = f.start("http://sim/d", "GET", 0, 1s);
        f.clock->advance(3s);
        EXPECT_EQ(f.log(), (Log { "1000 Failed request timed out" }));
    }
    {
        // An initial delay beyond the idle limit fails before the head.
        SimulationFixture f;
        SimulatedResponse response = SimulatedResponse::make(200, "x");
        response.delay = 3s;
        f.serve("http://sim/e", response);
        auto driver = f.start("http://sim/e", "GET", 0, 1s);
        f.clock->advance(5s);
        EXPECT_EQ(f.log(), (Log { "1000 Failed request timed out" }));
    }
    {
        // An absurd latency neither overflows nor fires.
        SimulationFixture f;
        f.serve("http://sim/f", SimulatedResponse::make(200, "x"));
        f.set([](SimulationConditions& c) { c.latency = Duration::max(); });
        auto driver = f.start("http://sim/f", "GET", 0, 1s);
        f.clock->advance(2s);
        EXPECT_EQ(f.log(), (Log { "1000 Failed request timed out" }));
    }
}

TEST(NetworkSimulation, OutcomesAndFailures)
{
    const struct {
        const char* name;
        const char* method;
        uint16_t status;
        std::optional<uint64_t> fail_after;
        Log expected;
    } cases[] = {
        { "fail before the head", "GET", 200, 0, { "0 Failed simulated connection failure" } },
        { "fail after two chunks", "GET", 200, 2,
            { "0 Head 200 5", "0 Data 1", "0 Data 1", "0 Failed simulated connection failure" } },
        { "HEAD has no body", "HEAD", 200, std::nullopt, { "0 Head 200 0", "0 Done" } },
        { "204 has no body", "GET", 204, std::nullopt, { "0 Head 204 0", "0 Done" } },
        { "304 has no body", "GET", 304, std::nullopt, { "0 Head 304 0", "0 Done" } },
    };
    for (const auto& c : cases) {
        SimulationFixture f;
        SimulatedResponse response;
        response.status = c.status;
        response.chunks = { "1", "2", "3", "4", "5" };
        response.fail_after_chunks = c.fail_after;
        f.serve("http://sim/x", response);
        auto driver = f.start("http://sim/x", c.method);
        driver->grant(10);
        f.clock->advance(1s);
        EXPECT_EQ(f.log(), c.expected) << c.name;
    }
    {
        // Offline at a step, after the head.
        SimulationFixture f;
        f.serve("http://sim/y", SimulatedResponse::make(200, "ab"));
        auto driver = f.start("http://sim/y");
        f.clock->advance(1ms);
        f.set([](SimulationConditions& c) { c.offline = true; });
        driver->grant(1);
        f.clock->advance(1ms);
        EXPECT_EQ(f.log(), (Log { "0 Head 200 2", "1 Failed simulated connection failure" }));
    }
    {
        // The handler's error passes through; cancelling fails once.
        SimulationFixture f;
        f.simulation->route([](std::string_view, std::string_view) { return true; },
            [](PreparedRequest) -> Result<SimulatedResponse, HttpError> {
                return Err { HttpError::status(503) };
            });
        auto failing = f.start("http://sim/z");
        f.clock->advance(1ms);
        f.serve("http://sim/never", SimulatedResponse::make(200, "x"));
        EXPECT_EQ(f.log(), (Log { "0 Failed " + HttpError::status(503).display() }));
        SimulationFixture g;
        g.serve("http://sim/c", SimulatedResponse::make(200, "abc"));
        auto cancelled = g.start("http://sim/c");
        g.clock->advance(1ms);
        cancelled->cancel();
        cancelled->cancel();
        cancelled->grant(4);
        g.clock->advance(1s);
        EXPECT_EQ(g.log(), (Log { "0 Head 200 3", "1 Failed request cancelled" }));
    }
    {
        // A dropped driver: due callbacks find nothing and deliver nothing.
        SimulationFixture f;
        f.serve("http://sim/gone", SimulatedResponse::make(200, "x"));
        f.start("http://sim/gone").reset();
        f.clock->advance(60s);
        EXPECT_TRUE(f.log().empty());
        EXPECT_EQ(f.clock->pending(), 0u);
    }
    {
        // Routing: nothing claimed without intercept_all; with it, an unrouted request fails.
        SimulationFixture f;
        f.serve("http://sim/known", SimulatedResponse::make(200, "x"));
        f.simulation->websocket_route(
            [](std::string_view, std::string_view url) { return url == "ws://sim/socket"; },
            [](WsItem item) -> Result<WsItem, HttpError> { return item; });
        EXPECT_TRUE(f.simulation->claims("GET", "http://elsewhere/"));
        f.simulation->set_intercept_all(false);
        EXPECT_FALSE(f.simulation->claims("GET", "http://elsewhere/"));
        EXPECT_TRUE(f.simulation->claims("GET", "http://sim/known"));
        EXPECT_TRUE(f.simulation->claims("GET", "ws://sim/socket"));
        f.simulation->set_intercept_all(true);
        auto driver = f.start("http://elsewhere/");
        f.clock->advance(1ms);
        EXPECT_EQ(f.log(), (Log { "0 Failed unexpected HTTP request: http://elsewhere/" }));
    }
    // The conditions the client's network rule reads, and the fixed capabilities.
    auto simulation = NetworkSimulation::create();
    SimulationConditions conditions;
    conditions.expensive = true;
    simulation->set(conditions);
    EXPECT_EQ(simulation->network_conditions().expensive, true);
    EXPECT_FALSE(simulation->network_conditions().constrained);
    const ProviderCapabilities capabilities = simulation->capabilities();
    for (size_t flag = 0; flag < capabilities.flags.size(); ++flag)
        EXPECT_EQ(capabilities.flags[flag], flag <= 3 || (flag >= 11 && flag <= 13)) << flag;
}

TEST(NetworkSimulation, WebSockets)
{
    auto echo = [](SimulationFixture& f) {
        f.simulation->websocket_route(
            [](std::string_view, std::string_view url) { return url == "ws://sim/echo"; },
            [](WsItem item) -> Result<WsItem, HttpError> {
                if (const auto* text = std::get_if<ws::Text>(&item); text && text->bytes == "bye")
                    return WsItem { ws::Close { ws::CloseReason { 4001, "asked" } } };
                if (const auto* text = std::get_if<ws::Text>(&item); text && text->bytes == "fail")
                    return Err { HttpError::io("handler says no") };
                return item;
            });
    };
    auto open = [](SimulationFixture& f, std::string url, Duration timeout = std::chrono::seconds(30)) {
        PreparedRequest request;
        request.method = "GET";
        request.url = std::move(url);
        request.timeout = timeout;
        request.protocols = { "chat", "other" };
        return f.simulation->start_websocket(std::move(request), f.socket_sink());
    };
    auto send = [](WebSocketDriver& driver, WsItem item) {
        auto slot = zub::ReplySlot<SendOutcome>::create();
        driver.send(std::move(item), std::move(slot.sender));
        CountingWaker waker;
        auto outcome = slot.receiver.poll(waker.waker);
        if (!outcome || !*outcome)
            return std::string("pending");
        return outcome->value() ? std::string("ok") : outcome->value().error().display();
    };
    {
        // No route: the opening fails after the latency.
        SimulationFixture f;
        f.set([](SimulationConditions& c) { c.latency = 30ms; });
        auto socket = open(f, "ws://sim/none");
        f.clock->advance(1s);
        EXPECT_EQ(f.log(), (Log { "30 Failed simulated connection failure" }));
        // A send before that opening finds no handler.
        SimulationFixture g;
        auto early = open(g, "ws://sim/none");
        EXPECT_EQ(send(*early, ws::Text { "x" }), "not supported on this platform");
        EXPECT_EQ(g.log(), (Log { "0 Failed not supported on this platform" }));
    }
    {
        // The opening comes after the deadline: Timeout.
        SimulationFixture f;
        echo(f);
        f.set([](SimulationConditions& c) { c.latency = 50ms; });
        auto socket = open(f, "ws://sim/echo", 20ms);
        f.clock->advance(1s);
        EXPECT_EQ(f.log(), (Log { "50 Failed request timed out" }));
    }
    {
        SimulationFixture f;
        echo(f);
        f.set([](SimulationConditions& c) { c.latency = 30ms; });
        auto socket = open(f, "ws://sim/echo");
        f.clock->advance(1s);
        EXPECT_EQ(f.log(), (Log { "30 Opened chat" }));
        // 64 replies wait without credit; the 65th is refused and the socket stays open.
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(send(*socket, ws::Text { std::to_string(i) }), "ok") << i;
        EXPECT_EQ(send(*socket, ws::Text { "64" }), "simulated WebSocket queue full");
        socket->grant(100);
        f.clock->advance(1s);
        const Log log = f.log();
        ASSERT_EQ(log.size(), 65u);
        EXPECT_EQ(log[1], "1000 Text 0");
        EXPECT_EQ(log[64], "1000 Text 63");
        // A Close without a code is delivered as a message; one with a code closes.
        EXPECT_EQ(send(*socket, ws::Close {}), "ok");
        f.clock->advance(1ms);
        EXPECT_EQ(f.log().back(), "2000 Close item");
        EXPECT_EQ(send(*socket, ws::Text { "bye" }), "ok");
        EXPECT_EQ(f.log().back(), "2001 Closed 4001 asked");
        EXPECT_EQ(send(*socket, ws::Text { "late" }), "request cancelled");
    }
    {
        // Replies are paced by the bandwidth on their way back; a handler error fails the socket.
        SimulationFixture f;
        echo(f);
        f.set([](SimulationConditions& c) { c.bandwidth = 100; });
        auto socket = open(f, "ws://sim/echo");
        socket->grant(4);
        EXPECT_EQ(send(*socket, ws::Binary { std::string(50, 'b') }), "ok");
        f.clock->advance(1s);
        EXPECT_EQ(f.log()[1], "500 Binary " + std::string(50, 'b'));
        EXPECT_EQ(send(*socket, ws::Text { "fail" }), "handler says no");
        EXPECT_EQ(f.log().back(), "1000 Failed handler says no");
    }
    {
        // The client's close ends it at once; the ping-only operation then answers Cancelled.
        SimulationFixture f;
        echo(f);
        auto socket = open(f, "ws://sim/echo");
        f.clock->advance(1ms);
        socket->close(1000, "done");
        socket->close(1000, "again");
        EXPECT_EQ(f.log(), (Log { "0 Opened chat", "1 Closed 1000 done" }));
        auto slot = zub::ReplySlot<SendOutcome>::create();
        socket->ping(std::move(slot.sender));
        CountingWaker waker;
        auto outcome = slot.receiver.poll(waker.waker);
        ASSERT_TRUE(outcome && *outcome);
        EXPECT_EQ(outcome->value().error(), HttpError::cancelled());
    }
}

// Through the client on the real clock, installed in a router.
TEST(NetworkSimulation, ServesTheClientOnTheSystemClock)
{
    auto simulation = NetworkSimulation::create();
    simulation->route(
        [](std::string_view, std::string_view url) { return url.starts_with("http://sim.test/"); },
        [](PreparedRequest request) -> Result<SimulatedResponse, HttpError> {
            return SimulatedResponse::make(200, "you sent " + request.method).header("X-Sim", "1");
        });
    simulation->websocket_route(
        [](std::string_view, std::string_view url) { return url == "ws://sim.test/ws"; },
        [](WsItem item) -> Result<WsItem, HttpError> { return item; });
    auto router = ProviderRouter::create();
    router->install_simulation(simulation);
    ClientBuilder builder;
    builder.router(router);
    Client client = builder.build();

    FetchOutcome plain = client.fetch(HttpRequest(HttpMethod::Put, "http://sim.test/a")).result_blocking();
    ASSERT_TRUE(plain) << plain.error().display();
    EXPECT_EQ(plain->response.body, "you sent PUT");
    EXPECT_EQ(find_header(plain->response.headers, "x-sim"), "1");

    // 1000 bytes up at 1000 B/s after 50 ms: the head no sooner than 1.05 s.
    SimulationConditions conditions;
    conditions.bandwidth = 1000;
    conditions.latency = 50ms;
    simulation->set(conditions);
    const auto began = std::chrono::steady_clock::now();
    ExchangeHandle handle
        = client.send(HttpRequest(HttpMethod::Post, "http://sim.test/up").with_body(Bytes(1000, 'u')));
    HeadResult head = handle.head_blocking();
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_TRUE(head);
    EXPECT_GE(took, 1050ms);
    EXPECT_LT(took, 1050ms + 500ms);

    simulation->set({});
    WebSocketConnect connect = client.websocket(HttpRequest::get("ws://sim.test/ws"));
    ConnectResult opened = block_on(connect.connect());
    ASSERT_TRUE(opened) << opened.error().display();
    WebSocket socket = std::move(opened).value();
    auto sent = socket.send(ws::Text { "hi" });
    CountingWaker waker;
    auto outcome = sent.poll(waker.waker);
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_TRUE(outcome->value());
    WebSocketEvent echoed = block_on(socket.next());
    ASSERT_EQ(echoed.kind, WebSocketEvent::Kind::Item);
    EXPECT_EQ(std::get<ws::Text>(echoed.item).bytes, "hi");
}
