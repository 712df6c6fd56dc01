#include "fake_provider.hpp"
#include "task_support.hpp"

#include <zub/http/client.hpp>
#include <zub/http/router.hpp>

#include <gtest/gtest.h>

// The router's choice of transport: libcurl, the application's factory or the asynchronous
// transport, kept per client until the generation moves.
namespace zub::http {
namespace {

    using testing::CountingWaker;
    using testing::FakeAttempt;
    using testing::FakeProvider;

    class RecordingSocket final : public WebSocketDriver {
    public:
        void send(WsItem item, SendCompletion done) override
        {
            std::lock_guard lock(mutex);
            sent.push_back(std::move(item));
            std::move(done).complete({});
        }
        void close(uint16_t, std::string) override { }
        void grant(uint32_t) override { }
        std::mutex mutex;
        std::vector<WsItem> sent;
    };

    // A transport maker that counts what it makes; each transport answers with `status`.
    struct Maker {
        explicit Maker(uint16_t status)
            : status(status)
        {
        }
        TransportFactory factory()
        {
            return [this](const TransportSettings& settings) -> std::shared_ptr<HttpProvider> {
                auto made = std::make_shared<FakeProvider>();
                made->on_start = [code = status](FakeAttempt& attempt) { attempt.head(code); };
                made->on_websocket = [socket = socket](PreparedRequest, WebSocketSink sink) {
                    sink(ws_event::Opened { std::nullopt });
                    return std::static_pointer_cast<WebSocketDriver>(socket);
                };
                std::lock_guard lock(mutex);
                timeouts.push_back(settings.timeout);
                made_providers.push_back(made);
                return made;
            };
        }
        size_t count()
        {
            std::lock_guard lock(mutex);
            return made_providers.size();
        }
        uint16_t status;
        std::shared_ptr<RecordingSocket> socket = std::make_shared<RecordingSocket>();
        std::mutex mutex;
        std::vector<Duration> timeouts;
        std::vector<std::shared_ptr<FakeProvider>> made_providers;
    };

    struct Fixture {
        Maker curl { 200 };
        Maker async { 202 };
        Maker application { 201 };
        std::shared_ptr<ProviderRouter> router = ProviderRouter::create({ curl.factory(), async.factory() });

        Client client(Duration timeout = std::chrono::seconds(30))
        {
            ClientBuilder builder;
            builder.timeout = timeout;
            builder.router(router);
            return builder.build();
        }
        std::shared_ptr<const TransportFactory> app_factory()
        {
            return std::make_shared<const TransportFactory>(application.factory());
        }
    };

    uint16_t status_of(const Client& client, const char* url = "http://h/")
    {
        ExchangeHandle handle = client.send(HttpRequest::get(url));
        HeadResult head = handle.head_blocking();
        return head ? head->status : 0;
    }

    class ClaimingSimulation final : public InterceptingProvider {
    public:
        bool claims(std::string_view, std::string_view url) const override
        {
            return url.starts_with("http://sim/");
        }
        ProviderCapabilities capabilities() const override { return ProviderCapabilities::up_to(3); }
        std::shared_ptr<ExchangeDriver> start_exchange(PreparedRequest request, EventSink sink) override
        {
            return inner->start_exchange(std::move(request), std::move(sink));
        }
        std::shared_ptr<WebSocketDriver> start_websocket(PreparedRequest request, WebSocketSink sink) override
        {
            return inner->start_websocket(std::move(request), std::move(sink));
        }
        std::shared_ptr<FakeProvider> inner = std::make_shared<FakeProvider>();
    };

}

TEST(TransportSelection, TheSameChoiceKeepsOneProvider)
{
    Fixture f;
    Client client = f.client();
    EXPECT_EQ(status_of(client), 200);
    EXPECT_EQ(status_of(client), 200);
    ASSERT_EQ(f.curl.count(), 1u);
    EXPECT_EQ(f.curl.made_providers[0]->attempt_count(), 2u);
    // Setting the same choice again moves the generation: a new provider, once.
    f.router->set_transport_choice(CHOICE_CURL);
    EXPECT_EQ(status_of(client), 200);
    EXPECT_EQ(status_of(client), 200);
    EXPECT_EQ(f.curl.count(), 2u);
    // Every client keeps its own.
    Client other = f.client();
    EXPECT_EQ(status_of(other), 200);
    EXPECT_EQ(f.curl.count(), 3u);
    EXPECT_EQ(f.async.count(), 0u);
}

TEST(TransportSelection, ANewChoiceAppliesToNewRequestsOnly)
{
    Fixture f;
    Client client = f.client();
    HttpRequest request = HttpRequest::get("wss://h/ws");
    WebSocketConnect connect = client.websocket(std::move(request));
    CountingWaker waker;
    auto opened = connect.poll(waker.waker);
    ASSERT_TRUE(opened && *opened);
    WebSocket socket = std::move(*opened).value();
    ASSERT_EQ(f.curl.count(), 1u);

    const uint64_t before = f.router->generation();
    f.router->set_transport_choice(CHOICE_ASYNC);
    EXPECT_NE(f.router->generation(), before);
    EXPECT_EQ(status_of(client), 202);
    EXPECT_EQ(f.async.count(), 1u);

    // The WebSocket opened before the change stays on its transport.
    auto sent = socket.send(ws::Text { "still here" });
    auto outcome = sent.poll(waker.waker);
    ASSERT_TRUE(outcome && *outcome);
    std::lock_guard lock(f.curl.socket->mutex);
    EXPECT_EQ(f.curl.socket->sent, (std::vector<WsItem> { ws::Text { "still here" } }));
    EXPECT_TRUE(f.async.socket->sent.empty());
}

TEST(TransportSelection, TheFactoryIsCalledOncePerGeneration)
{
    Fixture f;
    Client client = f.client(std::chrono::seconds(7));
    f.router->set_transport_choice(CHOICE_FACTORY, f.app_factory());
    EXPECT_EQ(status_of(client), 201);
    EXPECT_EQ(status_of(client), 201);
    EXPECT_EQ(f.application.count(), 1u);
    f.router->set_transport_choice(CHOICE_FACTORY, f.app_factory());
    EXPECT_EQ(status_of(client), 201);
    EXPECT_EQ(f.application.count(), 2u);
    // It receives the client's settings.
    EXPECT_EQ(f.application.timeouts, (std::vector<Duration>(2, std::chrono::seconds(7))));
    EXPECT_EQ(f.curl.count(), 0u);

    // Choice 1 without a factory fails each request instead of making anything.
    f.router->set_transport_choice(CHOICE_FACTORY);
    ExchangeHandle handle = client.send(HttpRequest::get("http://h/"));
    EXPECT_EQ(handle.head_blocking().error(), HttpError::unsupported());
    EXPECT_EQ(f.application.count(), 2u);
}

TEST(TransportSelection, AnyOtherChoiceIsTheAsynchronousTransport)
{
    for (uint64_t choice : { uint64_t(2), uint64_t(7), ~uint64_t(0) }) {
        SCOPED_TRACE(choice);
        Fixture f;
        Client client = f.client();
        f.router->set_transport_choice(choice);
        EXPECT_EQ(f.router->transport_choice(), choice);
        EXPECT_EQ(status_of(client), 202);
        EXPECT_EQ(f.async.count(), 1u);
        EXPECT_EQ(f.curl.count(), 0u);
    }
}

TEST(TransportSelection, AClaimingSimulationMakesNoProvider)
{
    Fixture f;
    auto simulation = std::make_shared<ClaimingSimulation>();
    simulation->inner->on_start = [](FakeAttempt& attempt) { attempt.head(299); };
    f.router->install_simulation(simulation);
    f.router->set_transport_choice(CHOICE_FACTORY, f.app_factory());
    Client client = f.client();
    EXPECT_EQ(status_of(client, "http://sim/x"), 299);
    EXPECT_EQ(f.application.count(), 0u);
    EXPECT_EQ(f.curl.count(), 0u);
    // A request it does not claim goes to the chosen transport.
    EXPECT_EQ(status_of(client, "http://other/"), 201);
    EXPECT_EQ(f.application.count(), 1u);
}

TEST(TransportSelection, ConcurrentFirstRequestsAllGetATransport)
{
    Fixture f;
    Client client = f.client();
    std::vector<std::thread> threads;
    std::atomic<int> answered { 0 };
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { answered += status_of(client) == 200 ? 1 : 0; });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(answered.load(), 8);
    // Racing first requests may each make one; later ones reuse the one kept.
    const size_t made = f.curl.count();
    EXPECT_GE(made, 1u);
    EXPECT_EQ(status_of(client), 200);
    EXPECT_EQ(f.curl.count(), made);
}

}
