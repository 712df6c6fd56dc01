#include "fake_provider.hpp"
#include "task_support.hpp"
#include "websocket_shared.hpp"

#include <zub/http/client.hpp>

#include <gtest/gtest.h>

using namespace zub::http;
using zub::http::testing::block_on;
using zub::http::testing::CountingWaker;
using zub::http::testing::FakeAttempt;
using zub::http::testing::FakeProvider;

namespace {

TEST(FetchWithLimit, DeclaredAndReceivedLengths)
{
    const struct {
        const char* name;
        HttpMethod method;
        uint16_t status;
        std::optional<uint64_t> declared;
        std::vector<std::string> chunks;
        std::optional<std::string> body;
    } cases[] = {
        { "exactly the limit", HttpMethod::Get, 200, 10, { "12345", "67890" }, "1234567890" },
        { "one byte over, received", HttpMethod::Get, 200, std::nullopt, { "123456", "78901" },
            std::nullopt },
        { "one byte over, declared", HttpMethod::Get, 200, 11, {}, std::nullopt },
        { "HEAD is not checked", HttpMethod::Head, 200, 1000, {}, "" },
        { "304 is not checked", HttpMethod::Get, 304, 1000, {}, "" },
        { "204 is not checked", HttpMethod::Get, 204, 1000, {}, "" },
        { "empty", HttpMethod::Get, 200, 0, {}, "" },
    };
    for (const auto& c : cases) {
        auto provider = std::make_shared<FakeProvider>();
        provider->on_start = [&](FakeAttempt& attempt) {
            attempt.head(c.status, { { "X-Case", c.name } }, {}, c.declared);
            for (const auto& chunk : c.chunks)
                attempt.data(chunk);
            attempt.done();
        };
        ClientBuilder builder;
        builder.provider = provider;
        auto result = block_on(fetch_with_limit(builder.build(), HttpRequest(c.method, "http://h/x"), 10));
        if (c.body) {
            ASSERT_TRUE(result) << c.name << ": " << result.error();
            EXPECT_EQ(result->body, *c.body) << c.name;
            EXPECT_EQ(result->status, c.status) << c.name;
            EXPECT_EQ(result->url, "http://h/x") << c.name;
            EXPECT_EQ(result->headers, (Headers { { "X-Case", c.name } })) << c.name;
        } else {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error().display(), "response exceeds 10 bytes") << c.name;
        }
    }
}

TEST(FetchWithLimit, RefusingStopsTheTransportAndErrorsPassThrough)
{
    auto provider = std::make_shared<FakeProvider>();
    provider->on_start = [](FakeAttempt& attempt) {
        attempt.head(200);
        attempt.data(std::string(11, 'x'));
    };
    ClientBuilder builder;
    builder.provider = provider;
    auto result = block_on(fetch_with_limit(builder.build(), HttpRequest::get("http://h/"), 10));
    EXPECT_EQ(result.error(), HttpError::body_too_large(10));
    EXPECT_EQ(provider->last()->driver->cancelled(), 1);

    provider->on_start = [](FakeAttempt& attempt) {
        attempt.head(200);
        attempt.data("abc");
        attempt.fail(HttpError::tls("handshake"));
    };
    result = block_on(fetch_with_limit(builder.build(), HttpRequest::get("http://h/"), 10));
    EXPECT_EQ(result.error().display(), "TLS failure: handshake");
    provider->on_start = [](FakeAttempt& attempt) { attempt.fail(HttpError::dns()); };
    result = block_on(fetch_with_limit(builder.build(), HttpRequest::get("http://h/"), 10));
    EXPECT_EQ(result.error().display(), "host name resolution failed");
}

// The process-wide client routes through the process router; a fake installed there answers.
struct SharedClientRoute {
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
    SharedClientRoute() { ProviderRouter::process_router()->install_default(provider); }
    ~SharedClientRoute() { ProviderRouter::process_router()->install_default(nullptr); }
};

TEST(SharedClient, FetchBlockingAndNoCookies)
{
    SharedClientRoute route;
    route.provider->on_start = [](FakeAttempt& attempt) {
        attempt.head(200, { { "Set-Cookie", "a=1" }, { "X-A", "1" } });
        attempt.data("abc");
        attempt.data("de");
        attempt.done();
    };
    std::vector<std::string> chunks;
    auto result = fetch_blocking(
        HttpRequest::get("http://h/"), [](uint16_t status, const Headers&) { return status == 200; },
        [&](const Bytes& chunk) -> zub::Result<void, HttpError> {
            chunks.push_back(chunk);
            return {};
        });
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->headers, (Headers { { "Set-Cookie", "a=1" }, { "X-A", "1" } }));
    EXPECT_EQ(result->body_bytes, 5u);
    EXPECT_EQ(chunks, (std::vector<std::string> { "abc", "de" }));

    // The shared client neither stores nor sends cookies.
    auto future = shared_fetch(HttpRequest::get("http://h/"));
    ASSERT_TRUE(future.result_blocking());
    EXPECT_FALSE(has_header(route.provider->last()->request.headers, "cookie"));

    // A refused head ends with "aborted" and stops the transport.
    route.provider->on_start = [](FakeAttempt& attempt) { attempt.head(500); };
    result = fetch_blocking(
        HttpRequest::get("http://h/"), [](uint16_t, const Headers&) { return false; },
        [](const Bytes&) -> zub::Result<void, HttpError> { return {}; });
    EXPECT_EQ(result.error(), HttpError::io("aborted"));
    EXPECT_EQ(route.provider->last()->driver->cancelled(), 1);

    // A chunk callback's error ends the fetch with it.
    route.provider->on_start = [](FakeAttempt& attempt) {
        attempt.head(200);
        attempt.data("x");
    };
    result = fetch_blocking(
        HttpRequest::get("http://h/"), [](uint16_t, const Headers&) { return true; },
        [](const Bytes&) -> zub::Result<void, HttpError> { return zub::Err { HttpError::io("done") }; });
    EXPECT_EQ(result.error(), HttpError::io("done"));
    EXPECT_EQ(route.provider->last()->driver->cancelled(), 1);
}

class ClaimingProvider final : public InterceptingProvider {
public:
    explicit ClaimingProvider(std::string prefix)
        : m_prefix(std::move(prefix))
    {
    }
    bool claims(std::string_view method, std::string_view url) const override
    {
        asked.push_back(std::string(method) + " " + std::string(url));
        return url.starts_with(m_prefix);
    }
    ProviderCapabilities capabilities() const override { return inner->capabilities(); }
    std::shared_ptr<ExchangeDriver> start_exchange(PreparedRequest request, EventSink sink) override
    {
        return inner->start_exchange(std::move(request), std::move(sink));
    }
    std::shared_ptr<WebSocketDriver> start_websocket(PreparedRequest request, WebSocketSink sink) override
    {
        return inner->start_websocket(std::move(request), std::move(sink));
    }
    std::shared_ptr<FakeProvider> inner = std::make_shared<FakeProvider>();
    mutable std::vector<std::string> asked;

private:
    std::string m_prefix;
};

TEST(ProviderRouter, SimulationFirstThenDefault)
{
    // The transport of the current choice stands in for libcurl, so that no name is looked up.
    auto chosen = std::make_shared<FakeProvider>();
    chosen->on_start = [](FakeAttempt& attempt) { attempt.head(203); };
    auto router = ProviderRouter::create({ [chosen](const TransportSettings&) { return chosen; }, nullptr });
    ClientBuilder builder;
    builder.router(router);
    Client client = builder.build();
    // Nothing installed: the transport of the current choice.
    ExchangeHandle none = client.send(HttpRequest::get("http://h/"));
    EXPECT_EQ(none.head_blocking()->status, 203);

    auto fallback = std::make_shared<FakeProvider>();
    fallback->on_start = [](FakeAttempt& attempt) { attempt.head(201); };
    auto simulation = std::make_shared<ClaimingProvider>("http://simulated/");
    simulation->inner->on_start = [](FakeAttempt& attempt) { attempt.head(202); };
    router->install_default(fallback);
    router->install_simulation(simulation);
    ExchangeHandle simulated = client.send(HttpRequest::get("http://simulated/x"));
    EXPECT_EQ(simulated.head_blocking()->status, 202);
    ExchangeHandle passed = client.send(HttpRequest(HttpMethod::Put, "http://real/y"));
    EXPECT_EQ(passed.head_blocking()->status, 201);
    EXPECT_EQ(
        simulation->asked, (std::vector<std::string> { "GET http://simulated/x", "PUT http://real/y" }));
    EXPECT_EQ(fallback->attempt_count(), 1u);
    EXPECT_EQ(simulation->inner->attempt_count(), 1u);
    EXPECT_EQ(chosen->attempt_count(), 1u);
}

class FakeWebSocketDriver final : public WebSocketDriver {
public:
    void send(WsItem item, SendCompletion done) override
    {
        std::lock_guard lock(mutex);
        sent.push_back(std::move(item));
        std::move(done).complete({});
    }
    void close(uint16_t code, std::string reason) override
    {
        std::lock_guard lock(mutex);
        closes.emplace_back(code, std::move(reason));
        order.push_back("close");
    }
    void grant(uint32_t credit) override
    {
        std::lock_guard lock(mutex);
        grants.push_back(credit);
    }
    std::mutex mutex;
    std::vector<WsItem> sent;
    std::vector<std::pair<uint16_t, std::string>> closes;
    std::vector<uint32_t> grants;
    std::vector<std::string> order;
};

struct SocketFixture {
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
    std::shared_ptr<FakeWebSocketDriver> driver = std::make_shared<FakeWebSocketDriver>();
    WebSocketSink sink;
    PreparedRequest request;
    std::function<void(WebSocketSink&)> on_open;

    SocketFixture()
    {
        provider->on_websocket = [this](PreparedRequest prepared, WebSocketSink given) {
            request = std::move(prepared);
            sink = std::move(given);
            if (on_open)
                on_open(sink);
            return std::static_pointer_cast<WebSocketDriver>(driver);
        };
    }
    Client client(ClientBuilder builder = {}) const
    {
        builder.provider = provider;
        return builder.build();
    }
};

WebSocket open_socket(SocketFixture& f)
{
    f.on_open = [](WebSocketSink& sink) { sink(ws_event::Opened { "zub" }); };
    HttpRequest request = HttpRequest::get("wss://h/ws");
    request.protocols = { "zub" };
    WebSocketConnect connect = f.client().websocket(std::move(request));
    CountingWaker waker;
    auto result = connect.poll(waker.waker);
    if (!result || !*result)
        throw std::runtime_error("the socket did not open");
    return std::move(*result).value();
}

WebSocketEvent next(WebSocket& socket)
{
    CountingWaker waker;
    return socket.next_event(waker.waker);
}

TEST(WebSocket, OpensSendsAndReceivesUnderCredit)
{
    SocketFixture f;
    WebSocket socket = open_socket(f);
    EXPECT_EQ(f.request.url, "wss://h/ws");
    EXPECT_EQ(f.request.protocols, std::vector<std::string> { "zub" });
    EXPECT_EQ(f.driver->grants, std::vector<uint32_t> { 4 });
    auto sent = socket.send(ws::Text { "hello" });
    CountingWaker waker;
    auto outcome = sent.poll(waker.waker);
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_TRUE(outcome->value());
    EXPECT_EQ(f.driver->sent, std::vector<WsItem> { ws::Text { "hello" } });

    for (const char* text : { "a", "b", "c", "d" })
        f.sink(ws_event::Message { ws::Text { text } });
    EXPECT_EQ(std::get<ws::Text>(next(socket).item).bytes, "a");
    EXPECT_EQ(f.driver->grants, std::vector<uint32_t> { 4 });
    EXPECT_EQ(std::get<ws::Text>(next(socket).item).bytes, "b");
    EXPECT_EQ(f.driver->grants, (std::vector<uint32_t> { 4, 2 }));
    EXPECT_EQ(next(socket).kind, WebSocketEvent::Kind::Item);
    EXPECT_EQ(next(socket).kind, WebSocketEvent::Kind::Item);
    CountingWaker reader;
    EXPECT_EQ(socket.next_event(reader.waker).kind, WebSocketEvent::Kind::Pending);
    f.sink(ws_event::Message { ws::Binary { std::string("\0\1", 2) } });
    EXPECT_EQ(reader.wakes(), 1);
    EXPECT_EQ(std::get<ws::Binary>(next(socket).item).bytes, std::string("\0\1", 2));
}

TEST(WebSocket, ServerCloseAndErrors)
{
    SocketFixture f;
    WebSocket socket = open_socket(f);
    f.sink(ws_event::Closed { 1000, "bye" });
    WebSocketEvent event = next(socket);
    ASSERT_EQ(event.kind, WebSocketEvent::Kind::Item);
    EXPECT_EQ(event.item, WsItem(ws::Close { ws::CloseReason { 1000, "bye" } }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(next(socket).kind, WebSocketEvent::Kind::End);
    // Nothing after the close counts, and sends fail.
    f.sink(ws_event::Message { ws::Text { "late" } });
    EXPECT_EQ(next(socket).kind, WebSocketEvent::Kind::End);
    CountingWaker waker;
    auto refused = socket.send(ws::Text { "x" }).poll(waker.waker);
    ASSERT_TRUE(refused && *refused);
    EXPECT_EQ(refused->value().error().display(), "the WebSocket is closed");

    SocketFixture g;
    WebSocket failing = open_socket(g);
    g.sink(ws_event::Message { ws::Text { "1" } });
    g.sink(ws_event::Message { ws::Text { "2" } });
    g.sink(ws_event::Failed { HttpError::io("reset") });
    std::vector<WebSocketEvent::Kind> kinds;
    for (int i = 0; i < 5; ++i)
        kinds.push_back(next(failing).kind);
    using K = WebSocketEvent::Kind;
    EXPECT_EQ(kinds, (std::vector<K> { K::Item, K::Item, K::Failed, K::End, K::End }));
}

TEST(WebSocket, ShutdownAndClose)
{
    SocketFixture f;
    WebSocket socket = open_socket(f);
    socket.close(4000, "done");
    EXPECT_EQ(f.driver->closes, (std::vector<std::pair<uint16_t, std::string>> { { 4000, "done" } }));
    // Closing does not close the record: the server's answer is still read.
    f.sink(ws_event::Closed { 4000, "done" });
    EXPECT_EQ(next(socket).item, WsItem(ws::Close { ws::CloseReason { 4000, "done" } }));

    SocketFixture g;
    WebSocket other = open_socket(g);
    other.shutdown();
    EXPECT_EQ(g.driver->closes, (std::vector<std::pair<uint16_t, std::string>> { { 1000, "" } }));
    CountingWaker waker;
    auto refused = other.send(ws::Text { "x" }).poll(waker.waker);
    ASSERT_TRUE(refused && *refused);
    EXPECT_EQ(refused->value().error(), HttpError::io("the WebSocket is closed"));
    EXPECT_TRUE(g.driver->sent.empty());
    g.sink(ws_event::Message { ws::Text { "ignored" } });
    EXPECT_EQ(next(other).kind, WebSocketEvent::Kind::End);
    other.shutdown();
    EXPECT_EQ(g.driver->closes.size(), 1u);

    SocketFixture h;
    {
        WebSocket dropped = open_socket(h);
    }
    EXPECT_EQ(h.driver->closes, (std::vector<std::pair<uint16_t, std::string>> { { 1000, "" } }));
}

TEST(WebSocket, ConnectFailures)
{
    SocketFixture f;
    f.on_open = [](WebSocketSink& sink) { sink(ws_event::Closed { 1006, "" }); };
    CountingWaker waker;
    {
        WebSocketConnect connect = f.client().websocket(HttpRequest::get("ws://h/"));
        auto result = connect.poll(waker.waker);
        ASSERT_TRUE(result);
        ASSERT_FALSE(*result);
        EXPECT_EQ(result->error().display(), "closed during the handshake (1006)");
    }
    f.on_open = [](WebSocketSink& sink) { sink(ws_event::Failed { HttpError::connect() }); };
    {
        WebSocketConnect connect = f.client().websocket(HttpRequest::get("ws://h/"));
        EXPECT_EQ(connect.poll(waker.waker)->error(), HttpError::connect());
    }
    const int opened = f.provider->websocket_count();
    {
        WebSocketConnect connect = f.client().websocket(HttpRequest::get("http://h/"));
        EXPECT_EQ(connect.poll(waker.waker)->error(), HttpError::bad_url("http://h/"));
    }
    ClientBuilder pinned;
    pinned.pins.push_back(ServerPin { "h", 0, {} });
    {
        WebSocketConnect connect = f.client(pinned).websocket(HttpRequest::get("ws://h/"));
        EXPECT_EQ(connect.poll(waker.waker)->error(), HttpError::unsupported());
    }
    EXPECT_EQ(f.provider->websocket_count(), opened);

    // A transport that closed or failed during its handshake is still told to close once its
    // driver arrives (twice above).
    EXPECT_EQ(f.driver->closes.size(), 2u);
    // A connect dropped before it resolved closes the transport's socket with 1000.
    f.driver = std::make_shared<FakeWebSocketDriver>();
    f.on_open = nullptr;
    {
        WebSocketConnect connect = f.client().websocket(HttpRequest::get("ws://h/"));
        EXPECT_FALSE(connect.poll(waker.waker));
    }
    EXPECT_EQ(f.driver->closes, (std::vector<std::pair<uint16_t, std::string>> { { 1000, "" } }));
    // The transport's late handshake changes nothing.
    f.sink(ws_event::Opened {});
    EXPECT_TRUE(f.driver->grants.empty());
}

// Sends, a close and credit requested before the transport's driver exists reach it in order
// once it attaches.
TEST(WebSocket, RequestsBeforeTheDriverAttaches)
{
    auto shared = std::make_shared<WebSocketShared>();
    std::optional<ConnectResult> opened;
    shared->open_notifier = [&](ConnectResult result) { opened.emplace(std::move(result)); };
    shared->on_event(ws_event::Opened {});
    ASSERT_TRUE(opened && *opened);
    WebSocket socket = std::move(*opened).value();
    CountingWaker waker;
    auto first = socket.send(ws::Text { "1" });
    auto second = socket.send(ws::Binary { "2" });
    socket.close(1001, "away");
    EXPECT_FALSE(first.poll(waker.waker));
    auto driver = std::make_shared<FakeWebSocketDriver>();
    shared->attach(driver);
    EXPECT_EQ(driver->grants, std::vector<uint32_t> { 4 });
    EXPECT_EQ(driver->sent, (std::vector<WsItem> { ws::Text { "1" }, ws::Binary { "2" } }));
    EXPECT_EQ(driver->closes, (std::vector<std::pair<uint16_t, std::string>> { { 1001, "away" } }));
    EXPECT_TRUE(first.poll(waker.waker)->value());
    // A later send goes straight to the driver, after the queued ones.
    socket.send(ws::Text { "3" });
    EXPECT_EQ(driver->sent.size(), 3u);

    // Closed before the driver attached: queued sends fail and the driver is told to close.
    auto closed = std::make_shared<WebSocketShared>();
    std::optional<ConnectResult> opened_too;
    closed->open_notifier = [&](ConnectResult result) { opened_too.emplace(std::move(result)); };
    closed->on_event(ws_event::Opened {});
    WebSocket doomed = std::move(*opened_too).value();
    auto queued = doomed.send(ws::Text { "q" });
    closed->on_event(ws_event::Closed { 1000, "" });
    auto late = std::make_shared<FakeWebSocketDriver>();
    closed->attach(late);
    EXPECT_EQ(queued.poll(waker.waker)->value().error().display(), "the WebSocket is closed");
    EXPECT_TRUE(late->sent.empty());
    EXPECT_EQ(late->closes, (std::vector<std::pair<uint16_t, std::string>> { { 1000, "" } }));
}

}
