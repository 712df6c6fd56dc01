#include "curl_api.hpp"
#include "curl_worker.hpp"
#include "server_support.hpp"
#include "transport_support.hpp"

#include <zub/http/client.hpp>
#include <zub/http/curl_provider.hpp>
#include <zub/http/test_server.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <set>

// The libcurl transport against the test server and scripted Python peers on 127.0.0.1.
namespace zub::http {
namespace {

    using namespace std::chrono_literals;
    using testing::header;
    using testing::PythonPeer;
    using testing::Recorder;
    using testing::request_of;
    using testing::run_to_end;
    using testing::ServerFixture;

    std::shared_ptr<HttpProvider> curl_provider(TransportSettings settings = {})
    {
        return make_curl_provider(settings);
    }

    Client curl_client()
    {
        ClientBuilder builder;
        builder.provider = curl_provider();
        return builder.build();
    }

    PreparedBody shared_body(std::string bytes)
    {
        return prepared::Shared { std::make_shared<const Bytes>(std::move(bytes)) };
    }

    // A stream of `total` bytes of 'x' whose length is not told.
    class CountingSource final : public ByteSource {
    public:
        explicit CountingSource(size_t total)
            : m_left(total)
        {
        }
        SourceRead read(char* into, size_t capacity) override
        {
            const size_t take = std::min({ capacity, m_left, size_t(1000) });
            std::memset(into, 'x', take);
            m_left -= take;
            return { SourceRead::Status::Data, take, {} };
        }

    private:
        size_t m_left;
    };

    // What the test server's /record route saw of a request, from the headers it answers with.
    struct OnTheWire {
        const char* method;
        const char* body_bytes;
        const char* transfer_encoding;
        const char* content_length;
    };

    // Runs the request to its end and checks one success whose head reports `wire`.
    std::unique_ptr<Recorder> expect_on_the_wire(
        HttpProvider& transport, PreparedRequest request, OnTheWire wire)
    {
        auto recorder = run_to_end(transport, std::move(request));
        EXPECT_EQ(recorder->count<event::Done>(), 1u) << recorder->failure().value_or(HttpError()).display();
        auto heads = recorder->all<event::Head>();
        EXPECT_FALSE(heads.empty());
        if (heads.empty())
            return recorder;
        EXPECT_EQ(header(heads[0].headers, "x-method"), wire.method);
        EXPECT_EQ(header(heads[0].headers, "x-body-bytes"), wire.body_bytes);
        EXPECT_EQ(header(heads[0].headers, "x-transfer-encoding"), wire.transfer_encoding);
        EXPECT_EQ(header(heads[0].headers, "x-content-length"), wire.content_length);
        return recorder;
    }

}

TEST(CurlTransport, ClientThroughTheDefaultTransportReadsTheTestServer)
{
    ServerFixture f;
    // A client without a transport of its own goes through libcurl.
    Client client = Client::create();
    EXPECT_TRUE(client.capabilities().has(ProviderCapabilities::ReportsRedirects));
    auto outcome = client.fetch(HttpRequest::get(f.server.url("/bytes/200000"))).result_blocking();
    ASSERT_TRUE(outcome) << outcome.error().display();
    EXPECT_EQ(outcome->response.status, 200);
    ASSERT_EQ(outcome->response.body.size(), 200000u);
    for (size_t i = 0; i < 200000; i += 4999)
        ASSERT_EQ(static_cast<uint8_t>(outcome->response.body[i]), generated_byte(i)) << i;
    ASSERT_TRUE(outcome->metrics);
    EXPECT_EQ(outcome->metrics->protocol, "http/1.1");
    EXPECT_EQ(outcome->metrics->remote_address, "127.0.0.1");
    EXPECT_EQ(outcome->metrics->bytes_received, 200000u);
    EXPECT_EQ(testing::threads_named("zub-http-curl"), 1u);
}

TEST(CurlTransport, HeadsAndContentLengths)
{
    PythonPeer peer;
    Client client = curl_client();
    struct Case {
        const char* path;
        uint16_t status;
        std::optional<uint64_t> length;
    };
    const Case cases[] = {
        { "/interim", 200, 2 },
        { "/gzip", 200, std::nullopt },
        { "/identity", 200, 5 },
        { "/plus", 200, 42 },
        { "/spaced", 200, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ExchangeHandle handle = client.send(HttpRequest::get(peer.url(c.path)));
        HeadResult head = handle.head_blocking();
        ASSERT_TRUE(head) << head.error().display();
        EXPECT_EQ(head->status, c.status);
        EXPECT_EQ(head->content_length, c.length);
        EXPECT_EQ(head->url, peer.url(c.path));
        // Only the final block's fields: the interim 100's are dropped.
        EXPECT_FALSE(has_header(head->headers, "X-Interim"));
        if (std::string_view(c.path) == "/interim") {
            EXPECT_EQ(header(head->headers, "x-final"), "yes");
        }
    }
}

TEST(CurlTransport, InterimBlockGivesOneHead)
{
    PythonPeer peer;
    auto transport = curl_provider();
    auto recorder = run_to_end(*transport, request_of("GET", peer.url("/interim")));
    EXPECT_EQ(recorder->count<event::Head>(), 1u);
    auto heads = recorder->all<event::Head>();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].status, 200);
    EXPECT_EQ(heads[0].headers, (Headers { { "X-Final", "yes" }, { "Content-Length", "2" } }));
}

TEST(CurlTransport, MethodsAndBodiesOnTheWire)
{
    PythonPeer peer;
    auto transport = curl_provider();
    zub::testing::TempDir dir;
    const auto body_file = dir.path() / "body.bin";
    std::ofstream(body_file) << std::string(3000, 'f');
    struct Case {
        const char* name;
        PreparedRequest request;
        const char* method;
        const char* body_bytes;
        const char* transfer_encoding;
        const char* content_length;
    };
    std::vector<Case> cases;
    cases.push_back({ "HEAD with a body sends none",
        request_of("HEAD", peer.url("/record"), shared_body("abc")), "HEAD", "0", "none", "none" });
    cases.push_back({ "GET with a body uploads as GET",
        request_of("GET", peer.url("/record"), shared_body("hello")), "GET", "5", "none", "5" });
    cases.push_back({ "PUT with a body", request_of("PUT", peer.url("/record"), shared_body("put!")), "PUT",
        "4", "none", "4" });
    cases.push_back({ "DELETE without a body", request_of("DELETE", peer.url("/record")), "DELETE", "0",
        "none", "none" });
    cases.push_back(
        { "POST without a body", request_of("POST", peer.url("/record")), "POST", "0", "none", "0" });
    cases.push_back(
        { "a file body", request_of("PATCH", peer.url("/record"), prepared::File { body_file, 3000 }),
            "PATCH", "3000", "none", "3000" });
    cases.push_back({ "a stream of unknown length goes chunked",
        request_of("POST", peer.url("/record"),
            prepared::Stream {
                std::make_shared<BodyStream>(std::make_unique<CountingSource>(2500)), std::nullopt }),
        "POST", "2500", "chunked", "none" });
    cases.push_back({ "a PUT stream of unknown length goes chunked",
        request_of("PUT", peer.url("/record"),
            prepared::Stream {
                std::make_shared<BodyStream>(std::make_unique<CountingSource>(70000)), std::nullopt }),
        "PUT", "70000", "chunked", "none" });
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = expect_on_the_wire(*transport, std::move(c.request),
            { c.method, c.body_bytes, c.transfer_encoding, c.content_length });
    }
}

namespace {
    // libcurl's own table with easy_init counted.
    std::atomic<int> easy_handles_made { 0 };
    CURL* (*real_easy_init)() = nullptr;

    std::optional<curl::CurlApi> counting_libcurl()
    {
        auto api = curl::load_libcurl();
        if (!api)
            return std::nullopt;
        real_easy_init = api->easy_init;
        api->easy_init = [] {
            ++easy_handles_made;
            return real_easy_init();
        };
        return api;
    }

    std::string received_body(const Recorder& recorder)
    {
        std::string body;
        for (const auto& data : recorder.all<event::Data>())
            body += data.bytes;
        return body;
    }
}

// One after the other, transfers reuse one easy handle, and each starts from libcurl's defaults:
// nothing of the method, body or upload settings of the one before is left on it.
TEST(CurlTransport, ReusedHandlesKeepNothingOfTheTransferBefore)
{
    PythonPeer peer;
    auto api = counting_libcurl();
    ASSERT_TRUE(api);
    ASSERT_NE(api->easy_reset, nullptr);
    auto worker = curl::CurlWorker::create(std::move(api));
    auto transport = curl::make_provider(worker, {});
    easy_handles_made = 0;
    struct Case {
        const char* name;
        PreparedRequest request;
        const char* method;
        const char* body_bytes;
        const char* transfer_encoding;
        const char* content_length;
        const char* answer;
    };
    std::vector<Case> cases;
    cases.push_back({ "a HEAD with a body", request_of("HEAD", peer.url("/record"), shared_body("abc")),
        "HEAD", "0", "none", "none", "" });
    cases.push_back({ "a GET after the HEAD has a body again", request_of("GET", peer.url("/record")), "GET",
        "0", "none", "none", "" });
    cases.push_back({ "a PUT stream of unknown length",
        request_of("PUT", peer.url("/record"),
            prepared::Stream {
                std::make_shared<BodyStream>(std::make_unique<CountingSource>(300)), std::nullopt }),
        "PUT", "300", "chunked", "none", nullptr });
    cases.push_back({ "a GET after the upload uploads nothing", request_of("GET", peer.url("/record")), "GET",
        "0", "none", "none", "" });
    cases.push_back(
        { "a DELETE", request_of("DELETE", peer.url("/record")), "DELETE", "0", "none", "none", "" });
    cases.push_back({ "a GET after the custom method is a GET",
        request_of("GET", peer.url("/record"), shared_body("hello")), "GET", "5", "none", "5", "hello" });
    cases.push_back(
        { "a POST without a body", request_of("POST", peer.url("/record")), "POST", "0", "none", "0", "" });
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = expect_on_the_wire(*transport, std::move(c.request),
            { c.method, c.body_bytes, c.transfer_encoding, c.content_length });
        if (c.answer) {
            EXPECT_EQ(received_body(*recorder), c.answer);
        } else {
            EXPECT_EQ(received_body(*recorder), std::string(300, 'x'));
        }
    }
    EXPECT_EQ(easy_handles_made.load(), 1);

    // A cancelled transfer's handle serves the next one as well.
    Recorder stalled;
    auto driver = transport->start_exchange(request_of("GET", peer.url("/stall")), stalled.sink());
    ASSERT_TRUE(stalled.wait_count<event::Head>(1));
    driver->cancel();
    ASSERT_TRUE(stalled.wait_terminal());
    auto after = run_to_end(*transport, request_of("GET", peer.url("/record"), shared_body("again")));
    ASSERT_EQ(after->count<event::Done>(), 1u) << after->failure().value_or(HttpError()).display();
    EXPECT_EQ(received_body(*after), "again");
    EXPECT_EQ(easy_handles_made.load(), 1);
    worker->stop();
}

TEST(CurlTransport, UploadProgressOfAFileBody)
{
    ServerFixture f;
    const auto path = f.dir.path() / "upload.bin";
    const size_t size = 3 * 1024 * 1024;
    std::ofstream(path) << std::string(size, 'u');
    struct Observer final : UploadObserver {
        std::mutex mutex;
        std::vector<std::pair<uint64_t, std::optional<uint64_t>>> seen;
        void progress(uint64_t sent, std::optional<uint64_t> total) override
        {
            std::lock_guard lock(mutex);
            seen.emplace_back(sent, total);
        }
    };
    auto observer = std::make_shared<Observer>();
    HttpRequest request(HttpMethod::Post, f.server.url("/upload"));
    request.body = body::File { path };
    request.upload_progress = observer;
    auto outcome = curl_client().fetch(std::move(request)).result_blocking();
    ASSERT_TRUE(outcome) << outcome.error().display();
    const std::string digest = testing::run_command(
        "head -c " + std::to_string(size) + " /dev/zero | tr '\\0' u | sha256sum | cut -d' ' -f1")
                                   .output;
    EXPECT_EQ(outcome->response.text_lossy() + "\n", std::to_string(size) + " " + digest);
    std::lock_guard lock(observer->mutex);
    ASSERT_FALSE(observer->seen.empty());
    for (size_t i = 1; i < observer->seen.size(); ++i)
        EXPECT_GT(observer->seen[i].first, observer->seen[i - 1].first);
    EXPECT_EQ(observer->seen.back().first, size);
    EXPECT_EQ(observer->seen.back().second, size);
}

TEST(CurlTransport, CreditPausesAndResumes)
{
    ServerFixture f;
    auto transport = curl_provider();
    Recorder recorder;
    auto driver
        = transport->start_exchange(request_of("GET", f.server.url("/bytes/20000000")), recorder.sink());
    ASSERT_TRUE(recorder.wait_count<event::Head>(1));
    // Without credit the transfer stops at its first chunk.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder.count<event::Data>(), 0u);
    driver->grant(3);
    ASSERT_TRUE(recorder.wait_count<event::Data>(3));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder.count<event::Data>(), 3u);
    EXPECT_EQ(Recorder::terminal_count(recorder.events()), 0u);
    driver->cancel();
    ASSERT_TRUE(recorder.wait_terminal());
    EXPECT_EQ(recorder.failure(), HttpError::cancelled());
    // Nothing after the terminal event, also not for a later cancel or grant.
    driver->cancel();
    driver->grant(10);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Recorder::terminal_count(recorder.events()), 1u);
    EXPECT_EQ(recorder.count<event::Data>(), 3u);
}

TEST(CurlTransport, EarlyGrantAccumulates)
{
    ServerFixture f;
    auto transport = curl_provider();
    Recorder recorder;
    auto driver
        = transport->start_exchange(request_of("GET", f.server.url("/bytes/20000000")), recorder.sink());
    driver->grant(2);
    driver->grant(3);
    ASSERT_TRUE(recorder.wait_count<event::Data>(5));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder.count<event::Data>(), 5u);
    driver->cancel();
    ASSERT_TRUE(recorder.wait_terminal());
}

TEST(CurlTransport, MetricsThenFinishedAndConnectionReuse)
{
    ServerFixture f;
    auto transport = curl_provider();
    std::vector<Tristate> reused;
    for (int i = 0; i < 2; ++i) {
        auto recorder = run_to_end(*transport, request_of("GET", f.server.url("/")));
        auto events = recorder->events();
        ASSERT_GE(events.size(), 3u);
        EXPECT_TRUE(std::holds_alternative<event::Head>(events.front()));
        ASSERT_TRUE(std::holds_alternative<event::Metrics>(events[events.size() - 2]));
        EXPECT_TRUE(std::holds_alternative<event::Done>(events.back()));
        const auto& metrics = std::get<event::Metrics>(events[events.size() - 2]).metrics;
        reused.push_back(metrics.connection_reused);
        EXPECT_EQ(metrics.bytes_received, 11u);
        EXPECT_TRUE(metrics.total.has_value());
        EXPECT_FALSE(metrics.tls.has_value());
        EXPECT_FALSE(metrics.detail.has_value());
        // Once the terminal event is in, a cancel changes nothing.
    }
    EXPECT_EQ(reused, (std::vector<Tristate> { Tristate::No, Tristate::Yes }));
}

TEST(CurlTransport, CancelAfterTheEndDeliversNothing)
{
    ServerFixture f;
    auto transport = curl_provider();
    Recorder recorder;
    auto driver = transport->start_exchange(request_of("GET", f.server.url("/")), recorder.sink());
    driver->grant(10);
    ASSERT_TRUE(recorder.wait_terminal());
    const size_t before = recorder.events().size();
    driver->cancel();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(recorder.events().size(), before);
    EXPECT_EQ(recorder.count<event::Done>(), 1u);
}

TEST(CurlTransport, BadPeersEndWithOneFailure)
{
    PythonPeer peer;
    auto transport = curl_provider();
    struct Case {
        std::string url;
        HttpError::Kind kind;
    };
    const Case cases[] = {
        { peer.url("/close"), HttpError::Kind::Io },
        { "http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/", HttpError::Kind::Connect },
        { peer.url("/bad-status"), HttpError::Kind::Io },
        { peer.url("/bad-chunk"), HttpError::Kind::Io },
        { peer.url("/short"), HttpError::Kind::Io },
        { peer.url("/huge-head"), HttpError::Kind::Io },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto recorder = run_to_end(*transport, request_of("GET", c.url));
        std::this_thread::sleep_for(50ms);
        auto events = recorder->events();
        EXPECT_EQ(Recorder::terminal_count(events), 1u);
        EXPECT_EQ(Recorder::count_of<event::Done>(events), 0u);
        auto failure = recorder->failure();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), c.kind) << failure->debug();
        if (c.kind == HttpError::Kind::Io) {
            EXPECT_FALSE(failure->text().empty());
        }
    }
}

TEST(CurlTransport, AHeadOfManyLinesWithinLibcurlsLimitIsDelivered)
{
    // 205 lines of 1000 bytes: libcurl takes the block whole (its limits are per line and in
    // total), and it arrives as one head.
    PythonPeer peer;
    auto transport = curl_provider();
    auto recorder = run_to_end(*transport, request_of("GET", peer.url("/many-heads")));
    EXPECT_EQ(Recorder::terminal_count(recorder->events()), 1u);
    ASSERT_EQ(recorder->count<event::Done>(), 1u) << recorder->failure().value_or(HttpError()).display();
    auto heads = recorder->all<event::Head>();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].headers.size(), 206u);
    EXPECT_EQ(header(heads[0].headers, "X-Filler-204"), std::string(1000, 'f'));
}

TEST(CurlTransport, StallAfterTheHeadTimesOut)
{
    PythonPeer peer;
    auto transport = curl_provider();
    PreparedRequest request = request_of("GET", peer.url("/stall"));
    request.timeout = 2s;
    Recorder recorder;
    auto driver = transport->start_exchange(std::move(request), recorder.sink());
    driver->grant(100);
    ASSERT_TRUE(recorder.wait_count<event::Head>(1));
    const auto head_at = *recorder.time_of<event::Head>();
    ASSERT_TRUE(recorder.wait_terminal(10s));
    const auto elapsed = *recorder.time_of<event::Failed>() - head_at;
    EXPECT_EQ(recorder.failure(), HttpError::timeout());
    EXPECT_GE(elapsed, 1500ms);
    EXPECT_LE(elapsed, 4000ms);
}

TEST(CurlTransport, SetUpFailures)
{
    auto transport = curl_provider();
    zub::testing::TempDir dir;
    auto used = std::make_shared<BodyStream>(std::make_unique<CountingSource>(1));
    (void)used->take();
    struct Case {
        PreparedRequest request;
        HttpError error;
    };
    std::vector<Case> cases;
    cases.push_back({ request_of("PUT", "http://127.0.0.1:1/", prepared::File { dir.path() / "missing", 3 }),
        HttpError::io(std::strerror(ENOENT)) });
    cases.push_back({ request_of("POST", "http://127.0.0.1:1/", prepared::Stream { used, 1 }),
        HttpError::io("the request body stream was already sent") });
    cases.push_back({ request_of("GET", std::string("http://127.0.0.1:1/a\0b", 23)),
        HttpError::bad_url(std::string("http://127.0.0.1:1/a\0b", 23)) });
    cases.push_back({ request_of(std::string("GE\0T", 4), "http://127.0.0.1:1/"), HttpError::unsupported() });
    for (auto& c : cases) {
        SCOPED_TRACE(c.error.debug());
        auto recorder = run_to_end(*transport, std::move(c.request));
        EXPECT_EQ(recorder->events().size(), 1u);
        EXPECT_EQ(recorder->failure(), c.error);
    }
}

TEST(CurlTransport, TwoClientsShareOneWorker)
{
    ServerFixture f;
    auto first = curl_provider();
    TransportSettings other;
    other.total_timeout = 10s;
    auto second = curl_provider(other);
    std::vector<std::unique_ptr<Recorder>> recorders;
    std::vector<std::shared_ptr<ExchangeDriver>> drivers;
    for (int i = 0; i < 6; ++i) {
        auto& transport = i % 2 ? second : first;
        recorders.push_back(std::make_unique<Recorder>());
        drivers.push_back(
            transport->start_exchange(request_of("GET", f.server.url("/")), recorders.back()->sink()));
        drivers.back()->grant(10);
    }
    std::set<uint64_t> ids;
    for (const auto& driver : drivers) {
        auto* curl = dynamic_cast<curl::CurlDriver*>(driver.get());
        ASSERT_NE(curl, nullptr);
        EXPECT_NE(curl->id(), 0u);
        ids.insert(curl->id());
    }
    EXPECT_EQ(ids.size(), drivers.size());
    for (auto& recorder : recorders) {
        ASSERT_TRUE(recorder->wait_terminal());
        EXPECT_EQ(recorder->count<event::Done>(), 1u);
    }
    EXPECT_EQ(testing::threads_named("zub-http-curl"), 1u);

    // Two clients, each with a transport of its own, at the same time: still the one thread.
    Client one = curl_client();
    Client two = curl_client();
    auto first_fetch = one.fetch(HttpRequest::get(f.server.url("/drip?chunks=3&delay_ms=50")));
    auto second_fetch = two.fetch(HttpRequest::get(f.server.url("/drip?chunks=3&delay_ms=50")));
    auto first_outcome = first_fetch.result_blocking();
    auto second_outcome = second_fetch.result_blocking();
    ASSERT_TRUE(first_outcome && second_outcome);
    EXPECT_EQ(first_outcome->response.body,
        std::string(1024, 'a') + std::string(1024, 'b') + std::string(1024, 'c'));
    EXPECT_EQ(second_outcome->response.body, first_outcome->response.body);
    EXPECT_EQ(testing::threads_named("zub-http-curl"), 1u);
}

// After a run of requests the worker looks for the next one only briefly before it sleeps: once
// idle it uses no processor time.
TEST(CurlTransport, AnIdleWorkerSleeps)
{
    ServerFixture f;
    Client client = curl_client();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(client.fetch(HttpRequest::get(f.server.url("/"))).result_blocking());
    const auto before = testing::cpu_time_of_threads_named("zub-http-curl");
    std::this_thread::sleep_for(300ms);
    const auto used = testing::cpu_time_of_threads_named("zub-http-curl") - before;
    EXPECT_LT(used, 30ms) << std::chrono::duration_cast<std::chrono::microseconds>(used).count() << " us";
}

TEST(CurlTransport, ACommandDuringThePollIsTakenAtOnce)
{
    ServerFixture f;
    auto transport = curl_provider();
    // The worker runs and is idle: it waits in curl_multi_poll (up to a second).
    run_to_end(*transport, request_of("GET", f.server.url("/")));
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(150ms);
        Recorder recorder;
        const auto started = std::chrono::steady_clock::now();
        auto driver = transport->start_exchange(request_of("GET", f.server.url("/")), recorder.sink());
        ASSERT_TRUE(recorder.wait_count<event::Head>(1));
        EXPECT_LT(*recorder.time_of<event::Head>() - started, 500ms);
        driver->grant(10);
        ASSERT_TRUE(recorder.wait_terminal());
    }
}

TEST(CurlTransport, LibcurlHereHasNoWebSockets)
{
    const ProviderCapabilities capabilities = curl_capabilities();
    for (size_t position : { 0, 1, 2, 3, 7, 10 })
        EXPECT_TRUE(capabilities.flags[position]) << position;
    for (size_t position : { 4, 5, 6, 8, 9, 11, 12, 13, 14 })
        EXPECT_FALSE(capabilities.flags[position]) << position;
    auto transport = curl_provider();
    std::optional<WebSocketTransportEvent> seen;
    auto driver = transport->start_websocket(request_of("GET", "ws://127.0.0.1:1/ws/echo"),
        WebSocketSink([&](WebSocketTransportEvent event) { seen = event; }));
    ASSERT_TRUE(seen);
    ASSERT_TRUE(std::holds_alternative<ws_event::Failed>(*seen));
    EXPECT_EQ(std::get<ws_event::Failed>(*seen).error, HttpError::unsupported());
    // The inert handle answers sends and pings at once.
    auto slot = ReplySlot<SendOutcome>::create();
    driver->send(ws::Text { "x" }, std::move(slot.sender));
    auto sent = slot.receiver.poll(Waker());
    ASSERT_TRUE(sent && *sent);
    EXPECT_EQ(sent->value().error(), HttpError::unsupported());
}

TEST(CurlLoader, CapabilityRecordAndWebSocketRule)
{
    const auto old = curl::capabilities_for(0x074600, false);
    EXPECT_FALSE(old.flags[7]);
    EXPECT_TRUE(old.flags[3]);
    const auto current = curl::capabilities_for(0x080B00, true);
    EXPECT_TRUE(current.flags[7]);
    EXPECT_TRUE(current.flags[11]);
    EXPECT_TRUE(current.flags[13]);
    const std::vector<std::string> with_ws { "http", "https", "ws", "wss" };
    const std::vector<std::string> without_ws { "http", "https", "wss" };
    EXPECT_TRUE(curl::websocket_available(0x080B00, with_ws, true));
    EXPECT_FALSE(curl::websocket_available(0x080A00, with_ws, true));
    EXPECT_FALSE(curl::websocket_available(0x080B00, without_ws, true));
    EXPECT_FALSE(curl::websocket_available(0x080B00, with_ws, false));
}

namespace {
    // What goes wrong when libcurl cannot be loaded, as bits (0: nothing).
    int missing_library_failures()
    {
        const char* names[] = { "/nonexistent/libcurl.so.4", "libzub-no-such-curl.so" };
        auto worker = curl::CurlWorker::create(curl::load_libcurl_from(names));
        auto transport = curl::make_provider(worker, {});
        int failures = 0;
        if (transport->capabilities().flags != ProviderCapabilities {}.flags)
            failures |= 1;
        for (int i = 0; i < 3; ++i) {
            std::optional<ProviderEvent> seen;
            transport->start_exchange(request_of("GET", "http://127.0.0.1:1/"),
                EventSink([&](ProviderEvent event) { seen = std::move(event); }));
            auto* failed = seen ? std::get_if<event::Failed>(&*seen) : nullptr;
            if (!failed || failed->error.display() != "not supported on this platform")
                failures |= 2;
        }
        std::optional<WebSocketTransportEvent> ws_seen;
        transport->start_websocket(request_of("GET", "ws://127.0.0.1:1/"),
            WebSocketSink([&](WebSocketTransportEvent event) { ws_seen = std::move(event); }));
        if (!ws_seen || !std::holds_alternative<ws_event::Failed>(*ws_seen))
            failures |= 4;
        if (testing::threads_named("zub-http-curl") != 0)
            failures |= 8;
        return failures;
    }
}

// Run in a fresh process so that no other test has started the process's worker.
TEST(CurlLoaderDeathTest, MissingLibraryClearsEverything)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(missing_library_failures()), ::testing::ExitedWithCode(0), "");
}

}
