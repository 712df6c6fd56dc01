#include "curl_worker.hpp"
#include "fake_curl.hpp"
#include "task_support.hpp"
#include "transport_support.hpp"

#include <zub/http/client.hpp>
#include <zub/reactive/log.hpp>

#include <gtest/gtest.h>

#include <cerrno>

// The libcurl transport's worker on a scripted libcurl: the mapping of every result code, the
// options a request sets, and the WebSocket state machine (this machine's libcurl has none).
namespace zub::http {
namespace {

    using namespace std::chrono_literals;
    using testing::FakeCurl;
    using testing::FakeFrame;
    using testing::FakeScript;
    using testing::header;
    using testing::Recorder;
    using testing::request_of;
    using testing::WsRecorder;

    // The fake workers' threads carry a name of their own, so that counting "zub-http-curl" threads
    // sees the process's worker alone.
    reactive::ThreadStart start_fake_thread(const char*, std::function<void()> body)
    {
        return reactive::start_named_thread("zub-http-fake", std::move(body));
    }

    // A worker of its own on the fake (one at a time: the fake's state is global); stopped at the
    // end of the test.
    struct FakeFixture {
        FakeFixture() { FakeCurl::get().reset(); }
        ~FakeFixture()
        {
            worker->stop();
            // The stopped loop lets go of the worker; wait until it no longer touches the fake.
            std::this_thread::sleep_for(50ms);
            FakeCurl::get().reset();
        }
        std::shared_ptr<HttpProvider> provider(TransportSettings settings = {})
        {
            return curl::make_provider(worker, settings);
        }

        std::shared_ptr<curl::CurlWorker> worker
            = curl::CurlWorker::create(FakeCurl::api(), start_fake_thread);
    };

    std::vector<std::string> ok_head(std::string status = "HTTP/1.1 200 OK")
    {
        return { std::move(status), "Content-Length: 2", "" };
    }

    // The outcome of a send, once it has one.
    std::optional<SendOutcome> outcome_of(
        ReplyReceiver<SendOutcome>& receiver, std::chrono::milliseconds limit = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto outcome = receiver.poll(Waker())) {
                if (!*outcome)
                    return SendOutcome(Err { HttpError::io("the reply was dropped") });
                return std::move(*outcome).value();
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

    std::string close_payload(uint16_t code, std::string_view reason)
    {
        std::string payload;
        payload.push_back(static_cast<char>(code >> 8));
        payload.push_back(static_cast<char>(code & 0xFF));
        payload += reason;
        return payload;
    }

    const char* WS_URL = "ws://fake/ws";

    FakeScript upgrade(std::vector<std::string> extra = {}, std::deque<FakeFrame> frames = {})
    {
        FakeScript script;
        script.header_lines = { "HTTP/1.1 101 Switching Protocols", "Upgrade: websocket" };
        for (auto& line : extra)
            script.header_lines.push_back(line);
        script.header_lines.push_back("");
        script.frames = std::move(frames);
        return script;
    }

}

TEST(CurlResultCodes, EachCodeMapsToItsError)
{
    FakeFixture f;
    auto transport = f.provider();
    struct Case {
        CURLcode code;
        HttpError error;
    };
    auto text = [](int code) { return "fake error " + std::to_string(code); };
    const Case cases[] = {
        { CURLE_URL_MALFORMAT, HttpError::bad_url(text(3)) },
        { CURLE_COULDNT_RESOLVE_PROXY, HttpError::dns() },
        { CURLE_COULDNT_RESOLVE_HOST, HttpError::dns() },
        { CURLE_COULDNT_CONNECT, HttpError::connect() },
        { CURLE_OPERATION_TIMEDOUT, HttpError::timeout() },
        { CURLE_SSL_CONNECT_ERROR, HttpError::tls(text(35)) },
        { CURLE_SSL_CERTPROBLEM, HttpError::tls(text(58)) },
        { CURLE_SSL_CIPHER, HttpError::tls(text(59)) },
        { CURLE_PEER_FAILED_VERIFICATION, HttpError::tls(text(60)) },
        { CURLE_SSL_CACERT_BADFILE, HttpError::tls(text(77)) },
        { CURLE_SSL_ISSUER_ERROR, HttpError::tls(text(83)) },
        { CURLE_SSL_PINNEDPUBKEYNOTMATCH, HttpError::tls(text(90)) },
        { CURLE_SSL_INVALIDCERTSTATUS, HttpError::tls(text(91)) },
        { CURLE_GOT_NOTHING, HttpError::io(text(52)) },
        { CURLE_RECV_ERROR, HttpError::io(text(56)) },
        { CURLE_PARTIAL_FILE, HttpError::io(text(18)) },
        { CURLE_ABORTED_BY_CALLBACK, HttpError::io(text(42)) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string url = "http://fake/" + std::to_string(static_cast<int>(c.code));
        FakeScript script;
        script.result = c.code;
        FakeCurl::get().script(url, script);
        Recorder recorder;
        auto driver = transport->start_exchange(request_of("GET", url), recorder.sink());
        ASSERT_TRUE(recorder.wait_terminal());
        std::this_thread::sleep_for(10ms);
        EXPECT_EQ(recorder.events().size(), 1u);
        EXPECT_EQ(recorder.failure(), c.error);
    }
    // Success without a final head, and a head whose status line cannot be read.
    for (auto lines : { std::vector<std::string> {}, std::vector<std::string> { "HTTP/1.1 2x0 OK", "" },
             std::vector<std::string> { "HTTP/1.1 100 Continue", "" } }) {
        FakeScript script;
        script.header_lines = lines;
        FakeCurl::get().script("http://fake/no-head", script);
        Recorder recorder;
        auto driver = transport->start_exchange(request_of("GET", "http://fake/no-head"), recorder.sink());
        ASSERT_TRUE(recorder.wait_terminal());
        EXPECT_EQ(recorder.events().size(), 1u);
        EXPECT_EQ(recorder.failure(), HttpError::io("the server sent no response"));
    }
}

TEST(CurlRequestOptions, MethodsBodiesAndTimeouts)
{
    FakeFixture f;
    TransportSettings settings;
    settings.total_timeout = 12s;
    auto transport = f.provider(settings);
    struct Case {
        const char* name;
        PreparedRequest request;
        std::map<int, long> longs;
        std::map<int, curl_off_t> sizes;
        std::optional<std::string> custom;
        std::vector<int> absent;
    };
    class Empty final : public ByteSource {
    public:
        SourceRead read(char*, size_t) override { return {}; }
    };
    auto stream = [](std::optional<uint64_t> length) {
        return prepared::Stream { std::make_shared<BodyStream>(std::make_unique<Empty>()), length };
    };
    auto bytes = prepared::Shared { std::make_shared<const Bytes>("hello") };
    std::vector<Case> cases;
    cases.push_back(
        { "HEAD with a body", request_of("HEAD", "http://fake/a", bytes), { { CURLOPT_NOBODY, 1 } }, {},
            std::nullopt, { CURLOPT_UPLOAD, CURLOPT_POST, CURLOPT_INFILESIZE_LARGE } });
    cases.push_back({ "GET with a body", request_of("GET", "http://fake/b", bytes), { { CURLOPT_UPLOAD, 1 } },
        { { CURLOPT_INFILESIZE_LARGE, 5 } }, "GET", {} });
    cases.push_back({ "PUT with a body", request_of("PUT", "http://fake/c", bytes), { { CURLOPT_UPLOAD, 1 } },
        { { CURLOPT_INFILESIZE_LARGE, 5 } }, std::nullopt, {} });
    cases.push_back({ "DELETE without a body", request_of("DELETE", "http://fake/d"), {}, {}, "DELETE",
        { CURLOPT_UPLOAD } });
    cases.push_back({ "GET without a body", request_of("GET", "http://fake/e"), {}, {}, std::nullopt,
        { CURLOPT_UPLOAD, CURLOPT_NOBODY, CURLOPT_POST } });
    cases.push_back({ "POST without a body", request_of("POST", "http://fake/f"), { { CURLOPT_POST, 1 } },
        { { CURLOPT_POSTFIELDSIZE_LARGE, 0 } }, std::nullopt, {} });
    cases.push_back(
        { "a stream of unknown length", request_of("PATCH", "http://fake/g", stream(std::nullopt)),
            { { CURLOPT_UPLOAD, 1 } }, { { CURLOPT_INFILESIZE_LARGE, -1 } }, "PATCH", {} });
    cases.push_back(
        { "a POST stream of unknown length", request_of("POST", "http://fake/h", stream(std::nullopt)),
            { { CURLOPT_POST, 1 } }, { { CURLOPT_POSTFIELDSIZE_LARGE, -1 } }, std::nullopt, {} });
    cases.push_back(
        { "a length of 2^63 is unknown", request_of("PUT", "http://fake/i", stream(uint64_t(1) << 63)),
            { { CURLOPT_UPLOAD, 1 } }, { { CURLOPT_INFILESIZE_LARGE, -1 } }, std::nullopt, {} });
    cases.push_back({ "a stated stream length", request_of("PUT", "http://fake/j", stream(77)),
        { { CURLOPT_UPLOAD, 1 } }, { { CURLOPT_INFILESIZE_LARGE, 77 } }, std::nullopt, {} });
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = c.request.url;
        c.request.timeout = 2500ms;
        FakeScript script;
        script.header_lines = ok_head();
        FakeCurl::get().script(url, script);
        Recorder recorder;
        auto driver = transport->start_exchange(std::move(c.request), recorder.sink());
        ASSERT_TRUE(recorder.wait_terminal());
        auto easy = FakeCurl::get().easy_for(url);
        ASSERT_TRUE(easy);
        for (const auto& [option, value] : c.longs)
            EXPECT_EQ(easy->longs[option], value) << option;
        for (const auto& [option, value] : c.sizes)
            EXPECT_EQ(easy->sizes[option], value) << option;
        if (c.custom)
            EXPECT_EQ(easy->texts[CURLOPT_CUSTOMREQUEST], *c.custom);
        else
            EXPECT_EQ(easy->texts.count(CURLOPT_CUSTOMREQUEST), 0u);
        for (int option : c.absent)
            EXPECT_EQ(easy->longs.count(option) + easy->sizes.count(option), 0u) << option;
        // What every request sets.
        EXPECT_EQ(easy->longs[CURLOPT_NOSIGNAL], 1);
        EXPECT_EQ(easy->longs[CURLOPT_FOLLOWLOCATION], 0);
        EXPECT_EQ(easy->longs[CURLOPT_CONNECTTIMEOUT_MS], 2500);
        EXPECT_EQ(easy->longs[CURLOPT_TIMEOUT_MS], 12000);
        EXPECT_EQ(easy->longs[CURLOPT_LOW_SPEED_LIMIT], 1);
        EXPECT_EQ(easy->longs[CURLOPT_LOW_SPEED_TIME], 2);
        EXPECT_EQ(easy->longs[CURLOPT_BUFFERSIZE], 65536);
        EXPECT_EQ(easy->longs[CURLOPT_HTTP_VERSION], CURL_HTTP_VERSION_2TLS);
        EXPECT_EQ(easy->longs[CURLOPT_NOPROGRESS], 0);
        EXPECT_EQ(easy->longs.count(CURLOPT_VERBOSE), 0u);
    }
}

TEST(CurlRequestOptions, HeaderLinesAndClientIdentity)
{
    TransportSettings settings;
    settings.client_identity
        = ClientIdentity { std::make_shared<const Bytes>(std::string("P12\0blob", 8)), "identity-password" };
    FakeScript script;
    script.header_lines = ok_head();
    {
        FakeFixture f;
        auto transport = f.provider(settings);
        PreparedRequest request = request_of("GET", "http://fake/headers");
        request.headers
            = { { "Accept", "text/plain" }, { "X-Nul", std::string("a\0b", 3) }, { "X-Empty", "" } };
        FakeCurl::get().script("http://fake/headers", script);
        Recorder recorder;
        auto driver = transport->start_exchange(std::move(request), recorder.sink());
        ASSERT_TRUE(recorder.wait_terminal());
        auto easy = FakeCurl::get().easy_for("http://fake/headers");
        ASSERT_TRUE(easy);
        // A line holding a zero byte is left out.
        EXPECT_EQ(easy->header_lines, (std::vector<std::string> { "Accept: text/plain", "X-Empty: " }));
        EXPECT_EQ(easy->texts[CURLOPT_SSLCERT_BLOB], std::string("P12\0blob", 8));
        EXPECT_EQ(easy->texts[CURLOPT_SSLCERTTYPE], "P12");
        EXPECT_EQ(easy->texts[CURLOPT_KEYPASSWD], "identity-password");
    }
    // A password with a zero byte is not handed over.
    FakeFixture g;
    settings.client_identity->password = std::string("pass\0word", 9);
    auto other = g.provider(settings);
    FakeCurl::get().script("http://fake/headers", script);
    Recorder second;
    auto driver = other->start_exchange(request_of("GET", "http://fake/headers"), second.sink());
    ASSERT_TRUE(second.wait_terminal());
    auto easy = FakeCurl::get().easy_for("http://fake/headers");
    ASSERT_TRUE(easy);
    EXPECT_EQ(easy->texts.count(CURLOPT_KEYPASSWD), 0u);
    EXPECT_EQ(easy->texts[CURLOPT_SSLCERTTYPE], "P12");
}

TEST(CurlRequestOptions, MetricsFromTheReportedTimes)
{
    FakeFixture f;
    auto transport = f.provider();
    FakeScript script;
    script.header_lines = ok_head();
    script.body_chunks = { "ok" };
    script.num_connects = 0;
    FakeCurl::get().script("http://fake/metrics", script);
    Recorder recorder;
    auto driver = transport->start_exchange(request_of("GET", "http://fake/metrics"), recorder.sink());
    driver->grant(1);
    ASSERT_TRUE(recorder.wait_terminal());
    auto metrics = recorder.all<event::Metrics>();
    ASSERT_EQ(metrics.size(), 1u);
    const TransferMetrics& m = metrics[0].metrics;
    EXPECT_EQ(m.protocol, "h2");
    EXPECT_EQ(m.dns, Duration(100us));
    // The connect time is below the name lookup's: 0.
    EXPECT_EQ(m.connect, Duration(0));
    EXPECT_EQ(m.tls, Duration(1950us));
    EXPECT_EQ(m.total, Duration(1500ms));
    EXPECT_FALSE(m.first_byte);
    EXPECT_FALSE(m.bytes_sent);
    EXPECT_FALSE(m.remote_address);
    EXPECT_EQ(m.connection_reused, Tristate::Yes);
    EXPECT_EQ(m.second, Tristate::Unknown);
    EXPECT_TRUE(std::holds_alternative<event::Done>(recorder.events().back()));
}

TEST(CurlWebSocket, UpgradeOffersAndPicksProtocols)
{
    FakeFixture f;
    auto transport = f.provider();
    struct Case {
        std::vector<std::string> offered;
        std::vector<std::string> answer;
        std::optional<std::string> expected;
        std::optional<std::string> header;
    };
    const Case cases[] = {
        { { "chat", "superchat" }, { "Sec-WebSocket-Protocol: chat" }, "chat",
            "Sec-WebSocket-Protocol: chat, superchat" },
        { { "chat", "superchat" }, {}, std::nullopt, "Sec-WebSocket-Protocol: chat, superchat" },
        { {}, { "sec-websocket-protocol: " }, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        FakeCurl::get().script(WS_URL, upgrade(c.answer));
        PreparedRequest request
            = request_of("GET", WS_URL, prepared::Shared { std::make_shared<const Bytes>("x") });
        request.protocols = c.offered;
        WsRecorder recorder;
        auto driver = transport->start_websocket(std::move(request), recorder.sink());
        ASSERT_TRUE(recorder.wait_size(1));
        auto events = recorder.events();
        ASSERT_TRUE(std::holds_alternative<ws_event::Opened>(events[0]));
        EXPECT_EQ(std::get<ws_event::Opened>(events[0]).protocol, c.expected);
        auto easy = FakeCurl::get().easy_for(WS_URL);
        ASSERT_TRUE(easy);
        EXPECT_EQ(easy->longs[CURLOPT_CONNECT_ONLY], 2);
        // None of the request-only options, and no body.
        for (int option : { CURLOPT_UPLOAD, CURLOPT_POST, CURLOPT_BUFFERSIZE, CURLOPT_LOW_SPEED_LIMIT,
                 CURLOPT_HTTP_VERSION, CURLOPT_TIMEOUT_MS, CURLOPT_WRITEFUNCTION })
            EXPECT_EQ(easy->longs.count(option), 0u) << option;
        if (c.header)
            EXPECT_EQ(easy->header_lines, std::vector<std::string> { *c.header });
        else
            EXPECT_TRUE(easy->header_lines.empty());
        driver->close(1000, "");
        FakeCurl::get().push_frames(WS_URL, { { close_payload(1000, ""), CURLWS_CLOSE } });
        driver->grant(1);
        ASSERT_TRUE(recorder.wait_size(2));
    }
}

TEST(CurlWebSocket, AnswersOtherThan101Fail)
{
    FakeFixture f;
    auto transport = f.provider();
    struct Case {
        FakeScript script;
        HttpError error;
    };
    FakeScript refused;
    refused.header_lines = ok_head();
    FakeScript broken = upgrade();
    broken.result = CURLE_RECV_ERROR;
    FakeScript nothing;
    const Case cases[] = {
        { refused, HttpError::io("the server answered 200 to the upgrade") },
        { broken, HttpError::io("fake error 56") },
        { nothing, HttpError::io("the server answered 0 to the upgrade") },
    };
    for (const auto& c : cases) {
        FakeCurl::get().script(WS_URL, c.script);
        WsRecorder recorder;
        auto driver = transport->start_websocket(request_of("GET", WS_URL), recorder.sink());
        auto slot = ReplySlot<SendOutcome>::create();
        driver->send(ws::Text { "queued" }, std::move(slot.sender));
        ASSERT_TRUE(recorder.wait_size(1));
        auto outcome = outcome_of(slot.receiver);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->error(), HttpError::io("the WebSocket is closed"));
        std::this_thread::sleep_for(30ms);
        auto events = recorder.events();
        ASSERT_EQ(events.size(), 1u);
        ASSERT_TRUE(std::holds_alternative<ws_event::Failed>(events[0]));
        EXPECT_EQ(std::get<ws_event::Failed>(events[0]).error, c.error);
        // The transfer is gone: a later send is answered as closed.
        auto late = ReplySlot<SendOutcome>::create();
        driver->send(ws::Text { "late" }, std::move(late.sender));
        auto late_outcome = outcome_of(late.receiver);
        ASSERT_TRUE(late_outcome);
        EXPECT_EQ(late_outcome->error(), HttpError::io("the WebSocket is closed"));
    }
}

TEST(CurlWebSocket, MessagesUnderCreditAndTheServersClose)
{
    struct Case {
        std::string close_frame;
        uint16_t code;
        std::string reason;
    };
    const Case cases[] = {
        { close_payload(4000, "bye"), 4000, "bye" },
        { "", 1005, "" },
        { "\x03", 1005, "" },
    };
    for (const auto& c : cases) {
        FakeFixture f;
        auto transport = f.provider();
        const std::string big(200 * 1024, 't');
        FakeCurl::get().script(WS_URL,
            upgrade({},
                { { "first", CURLWS_TEXT }, { "", CURLWS_PING }, { "pong", CURLWS_PONG },
                    { "\x01\x02", CURLWS_BINARY }, { big, CURLWS_TEXT }, { "par", CURLWS_TEXT | CURLWS_CONT },
                    { "ts", CURLWS_TEXT }, { c.close_frame, CURLWS_CLOSE }, { "after", CURLWS_TEXT } }));
        WsRecorder recorder;
        auto driver = transport->start_websocket(request_of("GET", WS_URL), recorder.sink());
        ASSERT_TRUE(recorder.wait_size(1));
        // Without credit nothing is delivered.
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(recorder.events().size(), 1u);
        // Two messages; the ping and pong between them cost nothing.
        driver->grant(2);
        ASSERT_TRUE(recorder.wait_size(3));
        std::this_thread::sleep_for(100ms);
        auto events = recorder.events();
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(std::get<ws_event::Message>(events[1]).item, WsItem(ws::Text { "first" }));
        EXPECT_EQ(std::get<ws_event::Message>(events[2]).item, WsItem(ws::Binary { "\x01\x02" }));
        // The 200 KiB text comes as one message, over several receives; fragments are joined.
        driver->grant(10);
        ASSERT_TRUE(recorder.wait_size(6));
        std::this_thread::sleep_for(100ms);
        events = recorder.events();
        ASSERT_EQ(events.size(), 6u);
        EXPECT_EQ(std::get<ws_event::Message>(events[3]).item, WsItem(ws::Text { big }));
        EXPECT_EQ(std::get<ws_event::Message>(events[4]).item, WsItem(ws::Text { "parts" }));
        ASSERT_TRUE(std::holds_alternative<ws_event::Closed>(events[5]));
        EXPECT_EQ(std::get<ws_event::Closed>(events[5]).code, c.code);
        EXPECT_EQ(std::get<ws_event::Closed>(events[5]).reason, c.reason);
    }
}

TEST(CurlWebSocket, SendsWaitForTheUpgradeAndKeepTheirOrder)
{
    FakeFixture f;
    auto transport = f.provider();
    FakeScript script = upgrade();
    script.held = true;
    script.send_codes = { CURLE_OK, CURLE_AGAIN, CURLE_OK, CURLE_SEND_ERROR };
    FakeCurl::get().script(WS_URL, script);
    WsRecorder recorder;
    auto driver = transport->start_websocket(request_of("GET", WS_URL), recorder.sink());
    auto first = ReplySlot<SendOutcome>::create();
    auto second = ReplySlot<SendOutcome>::create();
    auto third = ReplySlot<SendOutcome>::create();
    driver->send(ws::Text { "one" }, std::move(first.sender));
    driver->send(ws::Binary { "two" }, std::move(second.sender));
    driver->send(ws::Close { ws::CloseReason { 4001, "done" } }, std::move(third.sender));
    std::this_thread::sleep_for(100ms);
    // Before the upgrade completes, nothing goes out.
    EXPECT_TRUE(FakeCurl::get().easy_for(WS_URL)->sent.empty());
    EXPECT_FALSE(first.receiver.poll(Waker()));
    FakeCurl::get().release(WS_URL);
    ASSERT_TRUE(recorder.wait_size(1));
    auto one = outcome_of(first.receiver);
    auto two = outcome_of(second.receiver);
    auto three = outcome_of(third.receiver);
    ASSERT_TRUE(one && two && three);
    EXPECT_TRUE(*one);
    // The second send met "again" once and went out on the next pass; the third's error is its own.
    EXPECT_TRUE(*two);
    EXPECT_EQ(three->error(), HttpError::io("fake error 55"));
    auto sent = FakeCurl::get().easy_for(WS_URL)->sent;
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].payload, "one");
    EXPECT_EQ(sent[0].flags, unsigned(CURLWS_TEXT));
    EXPECT_EQ(sent[1].payload, "two");
    EXPECT_EQ(sent[1].flags, unsigned(CURLWS_BINARY));
    // The connection goes on: a close from the client goes out as a close frame.
    driver->close(4002, "bye");
    ASSERT_TRUE(FakeCurl::get().easy_for(WS_URL));
    for (int i = 0; i < 100 && FakeCurl::get().easy_for(WS_URL)->sent.size() < 3; ++i)
        std::this_thread::sleep_for(5ms);
    sent = FakeCurl::get().easy_for(WS_URL)->sent;
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].payload, close_payload(4002, "bye"));
    EXPECT_EQ(sent[2].flags, unsigned(CURLWS_CLOSE));
    // It ends only with the server's close.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(recorder.events().size(), 1u);
    FakeCurl::get().push_frames(WS_URL, { { close_payload(4002, "bye"), CURLWS_CLOSE } });
    driver->grant(1);
    ASSERT_TRUE(recorder.wait_size(2));
    EXPECT_EQ(std::get<ws_event::Closed>(recorder.events()[1]).code, 4002);
    // A ping is not carried.
    auto ping = ReplySlot<SendOutcome>::create();
    driver->ping(std::move(ping.sender));
    auto pinged = ping.receiver.poll(Waker());
    ASSERT_TRUE(pinged && *pinged);
    EXPECT_EQ(pinged->value().error(), HttpError::unsupported());
}

TEST(CurlWebSocket, AReceiveErrorEndsTheConnection)
{
    FakeFixture f;
    auto transport = f.provider();
    FakeScript script = upgrade({}, { { "hi", CURLWS_TEXT } });
    script.recv_end = CURLE_RECV_ERROR;
    FakeCurl::get().script(WS_URL, script);
    WsRecorder recorder;
    auto driver = transport->start_websocket(request_of("GET", WS_URL), recorder.sink());
    driver->grant(5);
    ASSERT_TRUE(recorder.wait_size(3));
    std::this_thread::sleep_for(50ms);
    auto events = recorder.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<ws_event::Message>(events[1]));
    ASSERT_TRUE(std::holds_alternative<ws_event::Failed>(events[2]));
    EXPECT_EQ(std::get<ws_event::Failed>(events[2]).error, HttpError::io("fake error 56"));
}

TEST(CurlWorkerThread, AWorkerWithoutItsThreadFailsAtOnce)
{
    FakeCurl::get().reset();
    int attempts = 0;
    auto worker = curl::CurlWorker::create(FakeCurl::api(), [&](const char* name, std::function<void()>) {
        EXPECT_STREQ(name, "zub-http-curl");
        ++attempts;
        return zub::reactive::ThreadStart(zub::Err { zub::reactive::ThreadStartError { EAGAIN, "refused" } });
    });
    auto transport = curl::make_provider(worker, {});
    for (int i = 0; i < 2; ++i) {
        std::optional<ProviderEvent> seen;
        transport->start_exchange(request_of("GET", "http://fake/x"),
            EventSink([&](ProviderEvent event) { seen = std::move(event); }));
        ASSERT_TRUE(seen);
        EXPECT_EQ(std::get<event::Failed>(*seen).error,
            HttpError::io("the libcurl worker thread could not be started"));
        std::optional<WebSocketTransportEvent> ws_seen;
        transport->start_websocket(request_of("GET", WS_URL),
            WebSocketSink([&](WebSocketTransportEvent event) { ws_seen = std::move(event); }));
        ASSERT_TRUE(ws_seen);
        EXPECT_EQ(std::get<ws_event::Failed>(*ws_seen).error,
            HttpError::io("the libcurl worker thread could not be started"));
    }
    // The failure is remembered: the thread is asked for once.
    EXPECT_EQ(attempts, 1);
}

// With ZUB_LOG=trace, what a request carries in secrets never reaches the log, and libcurl's own
// verbose output stays off.
TEST(CurlTransportSecrets, NothingSecretInTheTraceLog)
{
    zub::testing::ScopedEnv level("ZUB_LOG", "trace");
    const auto previous = zub::log::max_level();
    zub::log::init_logging();
    std::string captured;
    std::optional<testing::FakeEasy> easy;
    {
        zub::testing::StderrCapture capture;
        FakeFixture f;
        TransportSettings settings;
        settings.client_identity = ClientIdentity { std::make_shared<const Bytes>("p12"), "identity-secret" };
        ClientBuilder builder;
        builder.provider = f.provider(settings);
        builder.client_identity = settings.client_identity;
        Client client = builder.build();
        FakeScript script;
        script.header_lines
            = { "HTTP/1.1 200 OK", "Set-Cookie: session=cookie-secret-back", "Content-Length: 2", "" };
        script.body_chunks = { "ok" };
        FakeCurl::get().script("http://fake/secret", script);
        HttpRequest request = HttpRequest::get("http://fake/secret");
        request.header("Authorization", "Bearer authorization-secret")
            .header("Cookie", "c=cookie-secret-sent");
        auto outcome = client.fetch(std::move(request)).result_blocking();
        ASSERT_TRUE(outcome) << outcome.error().display();
        FakeScript failing;
        failing.result = CURLE_SSL_CERTPROBLEM;
        FakeCurl::get().script("http://fake/failing", failing);
        auto failed = client.fetch(HttpRequest::get("http://fake/failing")).result_blocking();
        EXPECT_FALSE(failed);
        easy = FakeCurl::get().easy_for("http://fake/secret");
        captured = capture.text();
    }
    zub::log::set_max_level(previous);
    EXPECT_NE(captured.find("http://fake/secret"), std::string::npos) << captured;
    for (const char* secret : { "identity-secret", "authorization-secret", "cookie-secret" })
        EXPECT_EQ(captured.find(secret), std::string::npos) << secret << "\n" << captured;
    ASSERT_TRUE(easy);
    EXPECT_EQ(easy->longs.count(CURLOPT_VERBOSE), 0u);
    EXPECT_EQ(easy->longs.count(CURLOPT_DEBUGFUNCTION), 0u);
}

}
