#include "server_support.hpp"
#include "transport_support.hpp"

#include <zub/http/async_provider.hpp>
#include <zub/http/client.hpp>
#include <zub/http/test_server.hpp>

#include <gtest/gtest.h>

#include <cstring>

// The asynchronous transport against the test server and scripted Python peers on 127.0.0.1.
namespace zub::http {
namespace {

    using namespace std::chrono_literals;
    using testing::header;
    using testing::PythonPeer;
    using testing::Recorder;
    using testing::request_of;
    using testing::run_to_end;
    using testing::ServerFixture;

    std::shared_ptr<HttpProvider> async_provider() { return make_async_provider(TransportSettings {}); }

    std::string body_of(const Recorder& recorder)
    {
        std::string body;
        for (const auto& data : recorder.all<event::Data>())
            body += data.bytes;
        return body;
    }

    // A source that fills every read up to `total` bytes of 'x', optionally at most `step` bytes
    // a read, reporting one interruption before each read when asked.
    class FillingSource final : public ByteSource {
    public:
        FillingSource(size_t total, size_t step = SIZE_MAX, bool interrupt = false)
            : m_left(total)
            , m_step(step)
            , m_interrupt(interrupt)
        {
        }
        SourceRead read(char* into, size_t capacity) override
        {
            if (m_interrupt && !m_interrupted) {
                m_interrupted = true;
                return { SourceRead::Status::Interrupted, 0, {} };
            }
            m_interrupted = false;
            const size_t take = std::min({ capacity, m_left, m_step });
            std::memset(into, 'x', take);
            m_left -= take;
            return { SourceRead::Status::Data, take, {} };
        }

    private:
        size_t m_left;
        size_t m_step;
        bool m_interrupt;
        bool m_interrupted { false };
    };

    PreparedBody stream_body(std::unique_ptr<ByteSource> source, std::optional<uint64_t> length)
    {
        return prepared::Stream { std::make_shared<BodyStream>(std::move(source)), length };
    }

    std::vector<uint64_t> progress_of(const Recorder& recorder)
    {
        std::vector<uint64_t> sent;
        for (const auto& progress : recorder.all<event::UploadProgress>())
            sent.push_back(progress.sent);
        return sent;
    }

}

TEST(AsyncTransport, StreamBodiesAreReadInChunksOf16384WithProgress)
{
    ServerFixture f;
    auto transport = async_provider();
    struct Case {
        const char* name;
        size_t total;
        size_t step;
        bool interrupt;
        std::optional<uint64_t> length;
        std::vector<uint64_t> progress;
    };
    const Case cases[] = {
        { "filled, length known", 40000, SIZE_MAX, false, 40000, { 16384, 32768, 40000 } },
        { "filled, length unknown", 40000, SIZE_MAX, false, std::nullopt, { 16384, 32768, 40000 } },
        { "empty", 0, SIZE_MAX, false, 0, {} },
        { "short reads stay short", 2500, 1000, false, std::nullopt, { 1000, 2000, 2500 } },
        { "interrupted reads are retried", 20000, SIZE_MAX, true, 20000, { 16384, 20000 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = run_to_end(*transport,
            request_of("POST", f.server.url("/echo"),
                stream_body(std::make_unique<FillingSource>(c.total, c.step, c.interrupt), c.length)));
        ASSERT_FALSE(recorder->failure()) << recorder->failure()->display();
        EXPECT_EQ(progress_of(*recorder), c.progress);
        for (const auto& progress : recorder->all<event::UploadProgress>())
            EXPECT_EQ(progress.total, c.length);
        EXPECT_EQ(body_of(*recorder), std::string(c.total, 'x'));
        EXPECT_EQ(recorder->count<event::Done>(), 1u);
    }
}

TEST(AsyncTransport, BodyFramingFollowsTheKnownLength)
{
    PythonPeer peer;
    auto transport = async_provider();
    struct Case {
        const char* name;
        PreparedBody body;
        const char* content_length;
        const char* transfer_encoding;
        const char* bytes;
    };
    const Case cases[] = {
        { "bytes", prepared::Shared { std::make_shared<const Bytes>("hello world") }, "11", "none", "11" },
        { "stream of unknown length", stream_body(std::make_unique<FillingSource>(30000), std::nullopt),
            "none", "chunked", "30000" },
        { "stream with a length", stream_body(std::make_unique<FillingSource>(300), 300), "300", "none",
            "300" },
        { "none", prepared::Empty {}, "none", "none", "0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = run_to_end(*transport, request_of("POST", peer.url("/record"), c.body));
        ASSERT_FALSE(recorder->failure()) << recorder->failure()->display();
        auto heads = recorder->all<event::Head>();
        ASSERT_EQ(heads.size(), 1u);
        EXPECT_EQ(header(heads[0].headers, "x-content-length"), c.content_length);
        EXPECT_EQ(header(heads[0].headers, "x-transfer-encoding"), c.transfer_encoding);
        EXPECT_EQ(header(heads[0].headers, "x-body-bytes"), c.bytes);
        EXPECT_EQ(header(heads[0].headers, "x-method"), "POST");
    }
}

TEST(AsyncTransport, AStreamBodySentTwiceIsRefused)
{
    ServerFixture f;
    auto transport = async_provider();
    auto body = stream_body(std::make_unique<FillingSource>(10), 10);
    auto first = run_to_end(*transport, request_of("POST", f.server.url("/echo"), body));
    EXPECT_FALSE(first->failure());
    auto second = run_to_end(*transport, request_of("POST", f.server.url("/echo"), body));
    ASSERT_TRUE(second->failure());
    EXPECT_EQ(*second->failure(), HttpError::io("request body already consumed"));
    EXPECT_EQ(second->count<event::Head>(), 0u);
}

TEST(AsyncTransport, ABodyOfNChunksNeedsNPlusOnePermits)
{
    ServerFixture f;
    auto transport = async_provider();
    Recorder recorder;
    auto driver
        = transport->start_exchange(request_of("GET", f.server.url("/bytes/300000")), recorder.sink());
    ASSERT_TRUE(recorder.wait_count<event::Head>(1));
    // Without a permit nothing of the body is read.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder.count<event::Data>(), 0u);
    EXPECT_EQ(Recorder::terminal_count(recorder.events()), 0u);
    driver->grant(0);
    driver->grant(2);
    ASSERT_TRUE(recorder.wait_count<event::Data>(2));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(recorder.count<event::Data>(), 2u);
    // One permit per chunk: grant them one at a time until the end shows.
    size_t permits = 2;
    while (Recorder::terminal_count(recorder.events()) == 0 && permits < 1000) {
        const size_t before = recorder.events().size();
        driver->grant(1);
        ++permits;
        ASSERT_TRUE(recorder.wait([&](const auto& events) { return events.size() > before; }));
    }
    EXPECT_EQ(recorder.count<event::Done>(), 1u);
    EXPECT_EQ(permits, recorder.count<event::Data>() + 1);
    EXPECT_EQ(body_of(recorder).size(), 300000u);
}

TEST(AsyncTransport, CancelBeforeTheTaskRanGivesOneCancelledFailure)
{
    // A peer that never answers: however late the cancel comes (a busy machine may run the task
    // first), no head can arrive before it.
    testing::SilentListener peer;
    auto transport = async_provider();
    for (int i = 0; i < 20; ++i) {
        Recorder recorder;
        auto driver = transport->start_exchange(
            request_of("GET", "http://127.0.0.1:" + std::to_string(peer.port()) + "/"), recorder.sink());
        driver->cancel();
        driver->grant(10);
        std::this_thread::sleep_for(20ms);
        auto events = recorder.events();
        ASSERT_EQ(events.size(), 1u);
        ASSERT_TRUE(std::holds_alternative<event::Failed>(events[0]));
        EXPECT_EQ(std::get<event::Failed>(events[0]).error, HttpError::cancelled());
        driver->cancel();
        EXPECT_EQ(recorder.events().size(), 1u);
    }
}

TEST(AsyncTransport, RedirectsComeBackUnchangedAndConnectionsAreReused)
{
    ServerFixture f;
    auto transport = async_provider();
    auto recorder
        = run_to_end(*transport, request_of("GET", f.server.url("/redirect-to?url=/elsewhere&status=307")));
    auto heads = recorder->all<event::Head>();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].status, 307);
    EXPECT_EQ(header(heads[0].headers, "location"), "/elsewhere");
    EXPECT_EQ(heads[0].url, f.server.url("/redirect-to?url=/elsewhere&status=307"));
    // Names come lower case.
    for (const auto& [name, value] : heads[0].headers)
        EXPECT_EQ(name, ascii_lower(name));
    // The two workers (a name lookup's resolver thread takes their name too) serve every request:
    // more requests start no thread.
    const size_t workers = testing::threads_named("zub-http-async");
    EXPECT_GE(workers, 2u);
    for (int i = 0; i < 5; ++i) {
        auto again = run_to_end(*transport, request_of("GET", f.server.url("/")));
        EXPECT_EQ(body_of(*again), "zub-http-ok");
    }
    EXPECT_EQ(testing::threads_named("zub-http-async"), workers);
}

// Names come lower case and the fields of one name together, where the first of them stood; values
// that are not UTF-8 are mended, one U+FFFD for each broken sequence (a cut three-byte one too). A
// short head and a long one alike.
TEST(AsyncTransport, HeadFieldsOfOneNameComeTogether)
{
    PythonPeer peer;
    auto transport = async_provider();
    auto repeated = run_to_end(*transport, request_of("GET", peer.url("/repeated")));
    ASSERT_EQ(repeated->count<event::Done>(), 1u);
    EXPECT_EQ(repeated->all<event::Head>().at(0).headers,
        (Headers { { "x-a", "1" }, { "x-a", "3" }, { "x-b", "2" }, { "x-c", "\uFFFD" }, { "x-d", "\uFFFD!" },
            { "content-length", "0" } }));

    // Over forty fields, twenty names each twice.
    auto many = run_to_end(*transport, request_of("GET", peer.url("/many-repeated")));
    ASSERT_EQ(many->count<event::Done>(), 1u) << many->failure().value_or(HttpError()).display();
    Headers expected;
    for (int i = 0; i < 20; ++i) {
        expected.emplace_back("x-f-" + std::to_string(i), std::to_string(i));
        expected.emplace_back("x-f-" + std::to_string(i), std::to_string(i + 20));
    }
    expected.emplace_back("content-length", "0");
    EXPECT_EQ(many->all<event::Head>().at(0).headers, expected);
}

TEST(AsyncTransport, BadPeersEndWithOneFailure)
{
    PythonPeer peer;
    auto transport = async_provider();
    const char* paths[] = { "/bad-status", "/bad-chunk", "/short", "/two-lengths", "/huge-line", "/close" };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        auto recorder = run_to_end(*transport, request_of("GET", peer.url(path)));
        std::this_thread::sleep_for(50ms);
        const auto events = recorder->events();
        EXPECT_EQ(Recorder::terminal_count(events), 1u);
        ASSERT_TRUE(recorder->failure());
        EXPECT_EQ(recorder->failure()->kind(), HttpError::Kind::Io) << recorder->failure()->display();
        EXPECT_FALSE(recorder->failure()->text().empty());
    }
    auto refused = run_to_end(
        *transport, request_of("GET", "http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/"));
    ASSERT_TRUE(refused->failure());
    EXPECT_EQ(refused->failure()->kind(), HttpError::Kind::Io);
}

TEST(AsyncTransport, BadMethodsAndHeadersFailBeforeSending)
{
    PythonPeer peer;
    auto transport = async_provider();
    auto bad_method = run_to_end(*transport, request_of("GE T", peer.url("/record")));
    EXPECT_EQ(bad_method->failure(), HttpError::io("invalid HTTP method"));
    auto request = request_of("GET", peer.url("/record"));
    request.headers.emplace_back("X-Bad", "a\nb");
    auto bad_value = run_to_end(*transport, std::move(request));
    EXPECT_EQ(bad_value->failure(), HttpError::io("failed to parse header value"));
    EXPECT_EQ(bad_value->count<event::Head>(), 0u);
}

TEST(AsyncTransport, IdleLimits)
{
    PythonPeer peer;
    auto transport = async_provider();
    // After the head, a chunk that does not come within the limit times out.
    auto request = request_of("GET", peer.url("/stall"));
    request.timeout = 1s;
    const auto started = std::chrono::steady_clock::now();
    auto stalled = run_to_end(*transport, std::move(request));
    EXPECT_EQ(stalled->failure(), HttpError::timeout());
    EXPECT_EQ(stalled->count<event::Head>(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    // A limit too large to add to an instant disables it: the same stall is still running.
    auto endless = request_of("GET", peer.url("/stall"));
    endless.timeout = Duration::max();
    Recorder recorder;
    auto driver = transport->start_exchange(std::move(endless), recorder.sink());
    driver->grant(10);
    ASSERT_TRUE(recorder.wait_count<event::Head>(1));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Recorder::terminal_count(recorder.events()), 0u);
    driver->cancel();
    EXPECT_EQ(recorder.failure(), HttpError::cancelled());
}

TEST(AsyncTransport, ASlowUploadThatKeepsProgressingIsNotTimedOut)
{
    ServerFixture f;
    auto transport = async_provider();
    // Ten chunks a quarter second apart: 2.5 s of upload against a 1 s limit.
    class SlowSource final : public ByteSource {
    public:
        SourceRead read(char* into, size_t) override
        {
            if (m_left == 0)
                return { SourceRead::Status::Data, 0, {} };
            std::this_thread::sleep_for(250ms);
            --m_left;
            std::memset(into, 'y', 100);
            return { SourceRead::Status::Data, 100, {} };
        }

    private:
        int m_left { 10 };
    };
    auto request
        = request_of("POST", f.server.url("/echo"), stream_body(std::make_unique<SlowSource>(), 1000));
    request.timeout = 1s;
    auto recorder = run_to_end(*transport, std::move(request));
    ASSERT_FALSE(recorder->failure()) << recorder->failure()->display();
    EXPECT_EQ(body_of(*recorder), std::string(1000, 'y'));
}

TEST(AsyncTransport, ClientOnTheAsynchronousChoice)
{
    ServerFixture f;
    ClientBuilder builder;
    builder.provider = async_provider();
    Client client = builder.build();
    auto outcome = client.fetch(HttpRequest::get(f.server.url("/bytes/200000"))).result_blocking();
    ASSERT_TRUE(outcome) << outcome.error().display();
    EXPECT_EQ(outcome->response.status, 200);
    EXPECT_EQ(outcome->response.body.size(), 200000u);
    EXPECT_EQ(async_capabilities().flags,
        (std::array<bool, 15> { true, true, true, true, false, false, false, false, false, false, false, true,
            true, true, false }));
}

// After a run of requests the runtime's workers look for more work only briefly before they sleep:
// once idle they use no processor time.
TEST(AsyncTransport, IdleWorkersSleep)
{
    ServerFixture f;
    ClientBuilder builder;
    builder.provider = async_provider();
    Client client = builder.build();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(client.fetch(HttpRequest::get(f.server.url("/"))).result_blocking());
    const auto before = testing::cpu_time_of_threads_named("zub-http-async");
    std::this_thread::sleep_for(300ms);
    const auto used = testing::cpu_time_of_threads_named("zub-http-async") - before;
    EXPECT_LT(used, 30ms) << std::chrono::duration_cast<std::chrono::microseconds>(used).count() << " us";
}

}
