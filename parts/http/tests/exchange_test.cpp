#include "exchange.hpp"
#include "fake_provider.hpp"
#include "task_support.hpp"

#include <zub/http/client.hpp>

#include <gtest/gtest.h>

#include <thread>

using namespace zub::http;
using zub::http::testing::block_on;
using zub::http::testing::CountingWaker;
using zub::http::testing::FakeAttempt;
using zub::http::testing::FakeProvider;

namespace {

struct ExchangeFixture {
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
    ClientBuilder builder;

    ExchangeFixture() { builder.provider = provider; }
    Client client() const { return builder.build(); }
};

// Waits for the head of a handle on the test thread.
HeadResult head_of(ExchangeHandle& handle) { return handle.head_blocking(); }

// The head, which must have arrived without an error.
StreamedResponse take_head(ExchangeHandle& handle)
{
    HeadResult head = handle.head_blocking();
    if (!head)
        throw std::runtime_error("no head: " + head.error().display());
    return std::move(head).value();
}

std::vector<std::string> drain_body(ResponseBody& body)
{
    std::vector<std::string> chunks;
    for (;;) {
        BodyEvent event = body.next_event_blocking();
        if (event.kind != BodyEvent::Kind::Chunk)
            return chunks;
        chunks.push_back(event.chunk);
    }
}

TEST(Redirects, TenAreFollowedAndTheEleventhFails)
{
    ExchangeFixture f;
    f.provider->on_start = [&](FakeAttempt& attempt) {
        const size_t n = f.provider->attempt_count();
        attempt.head(302, { { "Location", "/hop/" + std::to_string(n) } });
    };
    ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/start"));
    HeadResult head = head_of(handle);
    ASSERT_FALSE(head);
    EXPECT_EQ(head.error(), HttpError::too_many_redirects());
    EXPECT_EQ(head.error().display(), "too many redirects");
    EXPECT_EQ(f.provider->attempt_count(), 11u);
    EXPECT_EQ(f.provider->attempt(10)->request.url, "http://h/hop/10");

    // With ten redirects in all, the eleventh response is the final one.
    ExchangeFixture g;
    g.provider->on_start = [&](FakeAttempt& attempt) {
        const size_t n = g.provider->attempt_count();
        if (n <= 10)
            attempt.head(301, { { "location", "http://h/" + std::to_string(n) } });
        else
            attempt.head(200);
    };
    ExchangeHandle ten = g.client().send(HttpRequest::get("http://h/"));
    HeadResult final_head = head_of(ten);
    ASSERT_TRUE(final_head) << final_head.error();
    EXPECT_EQ(final_head->status, 200);
    EXPECT_EQ(final_head->url, "http://h/10");
}

TEST(Redirects, MethodBodyAndHeaderRules)
{
    const Headers sent
        = { { "Content-Type", "text/plain" }, { "Content-Length", "3" }, { "Authorization", "Basic x" },
              { "Proxy-Authorization", "Basic y" }, { "Cookie", "a=1" }, { "X-Keep", "1" } };
    const Headers without_content = { { "Authorization", "Basic x" }, { "Proxy-Authorization", "Basic y" },
        { "Cookie", "a=1" }, { "X-Keep", "1" } };
    const Headers without_credentials
        = { { "Content-Type", "text/plain" }, { "Content-Length", "3" }, { "X-Keep", "1" } };
    const struct {
        const char* name;
        HttpMethod method;
        uint16_t status;
        const char* location;
        HttpMethod method_after;
        bool body_kept;
        Headers headers_after;
    } cases[] = {
        { "POST 303 becomes GET", HttpMethod::Post, 303, "/next", HttpMethod::Get, false, without_content },
        { "PUT 303 becomes GET", HttpMethod::Put, 303, "/next", HttpMethod::Get, false, without_content },
        { "HEAD 303 stays HEAD", HttpMethod::Head, 303, "/next", HttpMethod::Head, true, sent },
        { "POST 302 becomes GET", HttpMethod::Post, 302, "/next", HttpMethod::Get, false, without_content },
        { "POST 301 becomes GET", HttpMethod::Post, 301, "/next", HttpMethod::Get, false, without_content },
        { "PUT 302 stays PUT", HttpMethod::Put, 302, "/next", HttpMethod::Put, true, sent },
        { "POST 307 keeps the body", HttpMethod::Post, 307, "/next", HttpMethod::Post, true, sent },
        { "POST 308 keeps the body", HttpMethod::Post, 308, "/next", HttpMethod::Post, true, sent },
        { "another host", HttpMethod::Post, 307, "http://other/next", HttpMethod::Post, true,
            without_credentials },
        { "another port", HttpMethod::Get, 302, "http://h:8080/next", HttpMethod::Get, true,
            without_credentials },
        { "another scheme", HttpMethod::Get, 302, "https://h/next", HttpMethod::Get, true,
            without_credentials },
        { "same origin spelt otherwise", HttpMethod::Get, 302, "HTTP://H:80/next", HttpMethod::Get, true,
            sent },
    };
    for (const auto& c : cases) {
        ExchangeFixture f;
        f.builder.cookies = CookieSetting::disabled();
        f.provider->on_start = [&](FakeAttempt& attempt) {
            if (f.provider->attempt_count() == 1)
                attempt.head(c.status, { { "Location", c.location } });
            else
                attempt.head(200);
        };
        HttpRequest request(c.method, "http://h/start");
        request.headers = sent;
        request.with_body("abc");
        const auto body = std::get<body::Shared>(request.body).bytes;
        ExchangeHandle handle = f.client().send(std::move(request));
        HeadResult head = head_of(handle);
        ASSERT_TRUE(head) << c.name;
        ASSERT_EQ(f.provider->attempt_count(), 2u) << c.name;
        const PreparedRequest& next = f.provider->attempt(1)->request;
        EXPECT_EQ(next.method, method_text(c.method_after)) << c.name;
        EXPECT_EQ(next.headers, c.headers_after) << c.name;
        if (c.body_kept) {
            ASSERT_TRUE(std::holds_alternative<prepared::Shared>(next.body)) << c.name;
            EXPECT_EQ(std::get<prepared::Shared>(next.body).bytes, body) << c.name;
        } else {
            EXPECT_TRUE(std::holds_alternative<prepared::Empty>(next.body)) << c.name;
        }
        // The first attempt's transfer was stopped when the follow-up started.
        EXPECT_EQ(f.provider->attempt(0)->driver->cancelled(), 1) << c.name;
    }
}

TEST(Redirects, ResponsesThatAreNotFollowed)
{
    const struct {
        const char* name;
        uint16_t status;
        Headers headers;
        uint32_t policy;
        bool reports_redirects;
    } cases[] = {
        { "ftp location", 302, { { "Location", "ftp://h/file" } }, 0, true },
        { "no location", 302, {}, 0, true },
        { "unparsable location", 302, { { "Location", "http://[::1/" } }, 0, true },
        { "redirect policy 1", 302, { { "Location", "/next" } }, 1, true },
        { "transport follows redirects itself", 302, { { "Location", "/next" } }, 0, false },
        { "not a redirect status", 300, { { "Location", "/next" } }, 0, true },
    };
    for (const auto& c : cases) {
        ExchangeFixture f;
        f.builder.redirect_policy = c.policy;
        f.provider->caps.set(ProviderCapabilities::ReportsRedirects, c.reports_redirects);
        f.provider->on_start = [&](FakeAttempt& attempt) {
            attempt.head(c.status, c.headers);
            attempt.data("moved");
            attempt.done();
        };
        HeadResult head = [&] {
            ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/"));
            return head_of(handle);
        }();
        ASSERT_TRUE(head) << c.name;
        EXPECT_EQ(head->status, c.status) << c.name;
        EXPECT_EQ(head->headers, c.headers) << c.name;
        EXPECT_EQ(f.provider->attempt_count(), 1u) << c.name;
        EXPECT_EQ(drain_body(head->body), std::vector<std::string> { "moved" }) << c.name;
    }
}

TEST(Redirects, LocationResolvesAgainstTheResponseUrlAndCookiesFollow)
{
    ExchangeFixture f;
    auto jar = CookieJar::create();
    f.builder.cookie_jar(jar);
    f.provider->on_start = [&](FakeAttempt& attempt) {
        if (f.provider->attempt_count() == 1)
            attempt.head(
                302, { { "Set-Cookie", "s=1; Path=/" }, { "Location", "../c?q" } }, "http://h/a/b/x");
        else
            attempt.head(200);
    };
    ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/first"));
    ASSERT_TRUE(head_of(handle));
    const PreparedRequest& next = f.provider->attempt(1)->request;
    EXPECT_EQ(next.url, "http://h/a/c?q");
    EXPECT_EQ(find_header(next.headers, "cookie"), "s=1");
}

TEST(Redirects, SupersededAttemptsChangeNothing)
{
    ExchangeFixture f;
    ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/"));
    auto first = f.provider->wait_for_attempt(1);
    first->head(302, { { "Location", "/second" } });
    auto second = f.provider->wait_for_attempt(2);
    ASSERT_TRUE(second);
    // The old transport keeps talking; none of it counts.
    first->head(200, { { "X-Old", "1" } });
    first->data("stale");
    first->done();
    first->fail(HttpError::connect());
    CountingWaker waker;
    EXPECT_FALSE(handle.poll_head(waker.waker));
    second->head(200, { { "X-New", "1" } });
    second->data("fresh");
    second->done();
    HeadResult head = head_of(handle);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->headers, (Headers { { "X-New", "1" } }));
    EXPECT_EQ(drain_body(head->body), std::vector<std::string> { "fresh" });
    EXPECT_EQ(first->driver->granted(), 0u);
}

TEST(Redirects, HookQuestionsAndTheirAnswers)
{
    const struct {
        const char* name;
        std::optional<Answer> answer;
        bool follows;
        std::optional<HttpError> error;
    } cases[] = {
        { "default follows", Answer::default_answer(), true, {} },
        { "credentials follow", Answer::credentials("u", "p"), true, {} },
        { "stop delivers the redirect", Answer::stop(), false, {} },
        { "cancel fails", Answer::cancel(), false, HttpError::cancelled() },
        { "a dropped responder follows", std::nullopt, true, {} },
    };
    for (const auto& c : cases) {
        ExchangeFixture f;
        std::vector<RedirectQuestion> asked;
        f.builder.redirect_hook = std::make_shared<const RedirectHook>(
            [&](const RedirectQuestion& question, Responder responder) {
                asked.push_back(question);
                if (c.answer)
                    std::move(responder).answer(*c.answer);
            });
        f.provider->on_start = [&](FakeAttempt& attempt) {
            if (f.provider->attempt_count() == 1) {
                attempt.head(307, { { "Location", "/next" } });
            } else {
                attempt.head(200);
                attempt.done();
            }
        };
        HttpRequest request(HttpMethod::Post, "http://h/start");
        ExchangeHandle handle = f.client().send(std::move(request));
        HeadResult head = head_of(handle);
        ASSERT_EQ(asked.size(), 1u) << c.name;
        EXPECT_EQ(asked[0].status, 307) << c.name;
        EXPECT_EQ(asked[0].from, "http://h/start") << c.name;
        EXPECT_EQ(asked[0].to, "http://h/next") << c.name;
        EXPECT_EQ(asked[0].method, HttpMethod::Post) << c.name;
        EXPECT_EQ(asked[0].redirects, 0u) << c.name;
        if (c.error) {
            ASSERT_FALSE(head) << c.name;
            EXPECT_EQ(head.error(), *c.error) << c.name;
            continue;
        }
        ASSERT_TRUE(head) << c.name;
        EXPECT_EQ(head->status, c.follows ? 200 : 307) << c.name;
        EXPECT_EQ(f.provider->attempt_count(), c.follows ? 2u : 1u) << c.name;
    }
}

TEST(Redirects, AnUnansweredQuestionFollowsAfterTheDecisionTimeout)
{
    ExchangeFixture f;
    std::optional<Responder> kept;
    f.builder.decision_timeout = std::chrono::milliseconds(20);
    f.builder.redirect_hook = std::make_shared<const RedirectHook>(
        [&](const RedirectQuestion&, Responder responder) { kept.emplace(std::move(responder)); });
    f.provider->on_start = [&](FakeAttempt& attempt) {
        if (f.provider->attempt_count() == 1)
            attempt.head(302, { { "Location", "/later" } });
        else
            attempt.head(204);
    };
    ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/"));
    HeadResult head = head_of(handle);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 204);
    // A late answer to the timed-out question changes nothing.
    std::move(*kept).answer(Answer::cancel());
    EXPECT_EQ(f.provider->attempt_count(), 2u);
}

TEST(Redirects, AHookNeedsATransportThatReportsRedirects)
{
    for (uint32_t policy : { 0u, 1u }) {
        ExchangeFixture f;
        f.provider->caps.set(ProviderCapabilities::ReportsRedirects, false);
        f.builder.redirect_policy = policy;
        f.builder.redirect_hook
            = std::make_shared<const RedirectHook>([](const RedirectQuestion&, Responder) {});
        f.provider->on_start = [](FakeAttempt& attempt) { attempt.head(200); };
        ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/"));
        HeadResult head = head_of(handle);
        if (policy == 0) {
            ASSERT_FALSE(head);
            EXPECT_EQ(head.error().display(), "not supported on this platform");
            EXPECT_EQ(f.provider->attempt_count(), 0u);
        } else {
            EXPECT_TRUE(head);
        }
    }
}

TEST(Exchange, TerminalEventsBeforeAnyHead)
{
    const struct {
        const char* name;
        std::function<void(FakeAttempt&)> script;
        HttpError error;
    } cases[] = {
        { "done before head", [](FakeAttempt& a) { a.done(); },
            HttpError::io("the exchange ended without a response") },
        { "transport unsupported", [](FakeAttempt& a) { a.fail(HttpError::unsupported()); },
            HttpError::unsupported() },
        { "connect failure", [](FakeAttempt& a) { a.fail(HttpError::connect()); }, HttpError::connect() },
        { "data then done",
            [](FakeAttempt& a) {
                a.data("x");
                a.done();
            },
            HttpError::io("the exchange ended without a response") },
    };
    for (const auto& c : cases) {
        ExchangeFixture f;
        f.provider->on_start = c.script;
        ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/"));
        HeadResult head = head_of(handle);
        ASSERT_FALSE(head) << c.name;
        EXPECT_EQ(head.error(), c.error) << c.name;
    }
    // Failing preparation never reaches the transport.
    ExchangeFixture f;
    ExchangeHandle handle = f.client().send(HttpRequest::get("nonsense"));
    EXPECT_EQ(head_of(handle).error().display(), "bad url: nonsense");
    EXPECT_EQ(f.provider->attempt_count(), 0u);
}

TEST(Exchange, CreditWindowOfFour)
{
    ExchangeFixture f;
    ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/"));
    auto attempt = f.provider->wait_for_attempt(1);
    attempt->head(200);
    StreamedResponse response = take_head(handle);
    auto& driver = *attempt->driver;
    EXPECT_EQ(driver.grants, std::vector<uint32_t> { 4 });
    for (int i = 0; i < 4; ++i)
        attempt->data("c" + std::to_string(i));
    // Nothing read: still only four granted.
    EXPECT_EQ(driver.granted(), 4u);
    CountingWaker waker;
    EXPECT_EQ(response.body.next_event(waker.waker).chunk, "c0");
    EXPECT_EQ(driver.granted(), 4u);
    EXPECT_EQ(response.body.next_event(waker.waker).chunk, "c1");
    // Two taken of four queued: two more granted.
    EXPECT_EQ(driver.grants, (std::vector<uint32_t> { 4, 2 }));
    attempt->data("c4");
    // One queued, one outstanding: brought back up to four.
    EXPECT_EQ(response.body.next_event(waker.waker).chunk, "c2");
    EXPECT_EQ(driver.granted(), 6u);
    EXPECT_EQ(response.body.next_event(waker.waker).chunk, "c3");
    EXPECT_EQ(driver.grants, (std::vector<uint32_t> { 4, 2, 2 }));
    EXPECT_EQ(response.body.next_event(waker.waker).chunk, "c4");
    EXPECT_EQ(driver.granted(), 8u);
    EXPECT_EQ(response.body.next_event(waker.waker).kind, BodyEvent::Kind::Pending);
    EXPECT_EQ(waker.wakes(), 0);
    attempt->data("late");
    EXPECT_EQ(waker.wakes(), 1);
    EXPECT_EQ(response.body.next_event(waker.waker).chunk, "late");
    EXPECT_EQ(driver.granted(), 10u);
    attempt->done();
    EXPECT_EQ(response.body.next_event(waker.waker).kind, BodyEvent::Kind::End);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(response.body.next_event(waker.waker).kind, BodyEvent::Kind::End);
    // The transport had finished, so there was nothing to stop.
    EXPECT_EQ(driver.cancelled(), 0);
}

TEST(Exchange, ErrorAfterThreeChunksIsReportedOnce)
{
    ExchangeFixture f;
    f.provider->on_start = [](FakeAttempt& attempt) { attempt.head(200); };
    ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/"));
    StreamedResponse response = take_head(handle);
    auto attempt = f.provider->last();
    for (const char* chunk : { "a", "b", "c" })
        attempt->data(chunk);
    attempt->fail(HttpError::io("connection reset"));
    std::vector<BodyEvent::Kind> kinds;
    std::vector<std::string> chunks;
    for (int i = 0; i < 6; ++i) {
        BodyEvent event = response.body.next_event_blocking();
        kinds.push_back(event.kind);
        if (event.kind == BodyEvent::Kind::Chunk)
            chunks.push_back(event.chunk);
        if (event.kind == BodyEvent::Kind::Failed) {
            EXPECT_EQ(event.error.display(), "connection reset");
        }
    }
    using K = BodyEvent::Kind;
    EXPECT_EQ(kinds, (std::vector<K> { K::Chunk, K::Chunk, K::Chunk, K::Failed, K::End, K::End }));
    EXPECT_EQ(chunks, (std::vector<std::string> { "a", "b", "c" }));
}

TEST(Exchange, CreditBeforeTheDriverIsReplayedAndAfterTheEndDropped)
{
    // The transport answers inside start_exchange, before its driver is known: the first grant
    // waits and reaches the driver once it attaches.
    ExchangeFixture f;
    f.provider->on_start = [](FakeAttempt& attempt) { attempt.head(200); };
    ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/"));
    auto attempt = f.provider->last();
    EXPECT_EQ(attempt->driver->grants, std::vector<uint32_t> { 4 });

    // A transport that is done before the head is delivered gets no credit at all.
    ExchangeFixture g;
    g.provider->on_start = [](FakeAttempt& a) {
        a.head(200, {}, {}, 0);
        a.done();
    };
    ExchangeHandle done = g.client().send(HttpRequest::get("http://h/"));
    StreamedResponse response = take_head(done);
    EXPECT_EQ(response.content_length, 0u);
    EXPECT_TRUE(g.provider->last()->driver->grants.empty());
    EXPECT_EQ(response.body.next_event_blocking().kind, BodyEvent::Kind::End);
}

TEST(Exchange, CancellingAndDropping)
{
    ExchangeFixture f;
    {
        ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/"));
        ASSERT_TRUE(f.provider->wait_for_attempt(1));
    }
    // Dropping the handle before the head stopped the transport.
    EXPECT_EQ(f.provider->attempt(0)->driver->cancelled(), 1);

    ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/"));
    auto attempt = f.provider->wait_for_attempt(2);
    CountingWaker waker;
    EXPECT_FALSE(handle.poll_head(waker.waker));
    handle.cancel();
    handle.cancel();
    EXPECT_EQ(attempt->driver->cancelled(), 1);
    auto head = handle.poll_head(waker.waker);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->error(), HttpError::cancelled());
    attempt->head(200);
    EXPECT_EQ(attempt->driver->granted(), 0u);

    // Dropping the body before its end cancels; after its end it does nothing.
    f.provider->on_start = [](FakeAttempt& a) { a.head(200); };
    {
        ExchangeHandle third = f.client().send(HttpRequest::get("http://h/"));
        StreamedResponse response = take_head(third);
    }
    EXPECT_EQ(f.provider->last()->driver->cancelled(), 1);
    {
        ExchangeHandle fourth = f.client().send(HttpRequest::get("http://h/"));
        StreamedResponse response = take_head(fourth);
        f.provider->last()->done();
        EXPECT_EQ(response.body.next_event_blocking().kind, BodyEvent::Kind::End);
    }
    EXPECT_EQ(f.provider->last()->driver->cancelled(), 0);
}

TEST(Exchange, TotalTimeout)
{
    ExchangeFixture f;
    f.builder.total_timeout = std::chrono::milliseconds(30);
    ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/"));
    HeadResult head = head_of(handle);
    ASSERT_FALSE(head);
    EXPECT_EQ(head.error().display(), "request timed out");
    EXPECT_EQ(f.provider->last()->driver->cancelled(), 1);

    // A request's own limit wins over the client's; a body still streaming fails at the limit.
    f.builder.total_timeout = std::chrono::seconds(60);
    f.provider->on_start = [](FakeAttempt& a) { a.head(200); };
    HttpRequest request = HttpRequest::get("http://h/");
    request.total_timeout = std::chrono::milliseconds(30);
    ExchangeHandle second = f.client().send(std::move(request));
    StreamedResponse response = take_head(second);
    BodyEvent event = response.body.next_event_blocking();
    EXPECT_EQ(event.kind, BodyEvent::Kind::Failed);
    EXPECT_EQ(event.error, HttpError::timeout());
}

class RecordingUpload final : public UploadObserver {
public:
    void progress(uint64_t sent, std::optional<uint64_t> total) override
    {
        std::lock_guard lock(mutex);
        seen.emplace_back(sent, total);
    }
    std::mutex mutex;
    std::vector<std::pair<uint64_t, std::optional<uint64_t>>> seen;
};

TEST(Exchange, UploadProgressAndMetrics)
{
    ExchangeFixture f;
    auto upload = std::make_shared<RecordingUpload>();
    f.provider->on_start = [&](FakeAttempt& a) {
        if (f.provider->attempt_count() == 1) {
            a.head(302, { { "Location", "/b" } });
            return;
        }
        a.sink(event::UploadProgress { 5, 10 });
        a.sink(event::UploadProgress { 10, 10 });
        TransferMetrics metrics;
        metrics.bytes_received = 3;
        metrics.connection_reused = Tristate::Yes;
        a.sink(event::Metrics { metrics });
        a.head(200);
        a.data("abc");
        a.done();
    };
    HttpRequest request(HttpMethod::Post, "http://h/a");
    request.upload_progress = upload;
    ResponseFuture future = f.client().fetch(std::move(request));
    FetchOutcome outcome = future.result_blocking();
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->response.body, "abc");
    EXPECT_EQ(outcome->response.url, "http://h/b");
    ASSERT_TRUE(outcome->metrics);
    EXPECT_EQ(outcome->metrics->bytes_received, 3u);
    EXPECT_EQ(outcome->metrics->connection_reused, Tristate::Yes);
    EXPECT_EQ(outcome->metrics->redirects, 1u);
    EXPECT_EQ(
        upload->seen, (std::vector<std::pair<uint64_t, std::optional<uint64_t>>> { { 5, 10 }, { 10, 10 } }));
}

TEST(Exchange, FetchCollectsOnATransportThread)
{
    ExchangeFixture f;
    std::unique_ptr<zub::http::testing::ChunkPump> pump;
    f.provider->on_start = [&](FakeAttempt& a) {
        pump = std::make_unique<zub::http::testing::ChunkPump>(f.provider->last(), 40, 100);
        a.head(200, {}, {}, 4000);
    };
    ResponseFuture future = f.client().fetch(HttpRequest::get("http://h/"));
    FetchOutcome outcome = future.result_blocking();
    ASSERT_TRUE(outcome) << outcome.error();
    ASSERT_EQ(outcome->response.body.size(), 4000u);
    for (int n = 0; n < 40; ++n)
        EXPECT_EQ(outcome->response.body[static_cast<size_t>(n) * 100], 'a' + n % 26) << n;
    EXPECT_LE(pump->most_ahead(), 4u);
}

TEST(Exchange, FetchCallbackIsCalledExactlyOnce)
{
    ExchangeFixture f;
    std::atomic<int> calls { 0 };
    std::optional<FetchOutcome> seen;
    f.provider->on_start = [](FakeAttempt& a) {
        a.head(404);
        a.data("missing");
        a.done();
    };
    {
        FetchHandle handle
            = f.client().fetch_with_callback(HttpRequest::get("http://h/"), [&](FetchOutcome outcome) {
                  ++calls;
                  seen.emplace(std::move(outcome));
              });
    }
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(*seen);
    EXPECT_EQ((*seen)->response.status, 404);
    EXPECT_EQ((*seen)->response.body, "missing");

    f.provider->on_start = nullptr;
    calls = 0;
    FetchHandle cancelled
        = f.client().fetch_with_callback(HttpRequest::get("http://h/"), [&](FetchOutcome outcome) {
              ++calls;
              seen.emplace(std::move(outcome));
          });
    cancelled.cancel();
    cancelled.cancel();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen->error(), HttpError::cancelled());
    EXPECT_EQ(f.provider->last()->driver->cancelled(), 1);
}

TEST(Exchange, AwaitingInATask)
{
    ExchangeFixture f;
    f.provider->on_start = [](FakeAttempt& a) { a.head(200); };
    std::thread transport;
    auto task = [&]() -> zub::Task<std::string> {
        ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/"));
        HeadResult head = co_await handle.head();
        if (!head)
            co_return head.error().display();
        auto attempt = f.provider->last();
        transport = std::thread([attempt] {
            attempt->data("x");
            attempt->data("y");
            attempt->done();
        });
        std::string text;
        for (;;) {
            BodyEvent event = co_await head->body.next();
            if (event.kind != BodyEvent::Kind::Chunk)
                break;
            text += event.chunk;
        }
        co_return text;
    };
    EXPECT_EQ(block_on(task()), "xy");
    transport.join();
}

TEST(Exchange, ChunksBeyondTheCreditAreKeptAndCountedFromZero)
{
    ExchangeFixture f;
    f.provider->on_start = [](FakeAttempt& a) { a.head(200); };
    ExchangeHandle handle = f.client().send(HttpRequest::get("http://h/"));
    StreamedResponse response = take_head(handle);
    auto attempt = f.provider->last();
    // A transport that overruns its four units: nothing is lost and the count stays at zero.
    for (int i = 0; i < 6; ++i)
        attempt->data(std::to_string(i));
    CountingWaker waker;
    std::string read;
    for (int i = 0; i < 3; ++i)
        read += response.body.next_event(waker.waker).chunk;
    EXPECT_EQ(attempt->driver->grants, std::vector<uint32_t> { 4 });
    // Two queued, none outstanding: two more.
    read += response.body.next_event(waker.waker).chunk;
    EXPECT_EQ(attempt->driver->grants, (std::vector<uint32_t> { 4, 2 }));
    read += response.body.next_event(waker.waker).chunk;
    read += response.body.next_event(waker.waker).chunk;
    EXPECT_EQ(attempt->driver->grants, (std::vector<uint32_t> { 4, 2, 2 }));
    EXPECT_EQ(read, "012345");
    EXPECT_FALSE(response.body.metrics());
    TransferMetrics reported;
    reported.bytes_received = 6;
    attempt->sink(event::Metrics { reported });
    EXPECT_EQ(response.body.metrics()->bytes_received, 6u);
}

TEST(Exchange, ServerTrustQuestionsAreJudgedFromPinsAndTheEvaluator)
{
    const std::pair<const char*, std::pair<const char*, bool>> patterns[] = {
        { "*.example.com", { "a.example.com", true } },
        { "*.example.com", { "a.b.example.com", true } },
        { "*.example.com", { "example.com", false } },
        { "*.example.com", { "badexample.com", false } },
        { "example.com", { "example.com", true } },
        { "example.com", { "www.example.com", false } },
    };
    for (const auto& [pattern, check] : patterns)
        EXPECT_EQ(pin_matches_host(pattern, check.first), check.second) << pattern << " " << check.first;

    std::array<uint8_t, 32> good {};
    good[0] = 1;
    std::array<uint8_t, 32> other {};
    other[0] = 2;
    const struct {
        const char* name;
        const char* host;
        std::vector<std::array<uint8_t, 32>> keys;
        bool evaluator_says;
        Answer::Kind verdict;
    } cases[] = {
        { "pinned key present", "api.example.com", { other, good }, false, Answer::Kind::TrustServer },
        { "pinned key missing", "api.example.com", { other }, true, Answer::Kind::DistrustServer },
        { "no pin covers the host: the evaluator", "elsewhere.org", { other }, true,
            Answer::Kind::TrustServer },
        { "the evaluator refuses", "elsewhere.org", { good }, false, Answer::Kind::DistrustServer },
    };
    for (const auto& c : cases) {
        ExchangeFixture f;
        f.provider->caps.set(ProviderCapabilities::ServerTrust);
        f.builder.pins = { ServerPin { "*.example.com", 0, good } };
        f.builder.trust_evaluator = std::make_shared<const TrustEvaluator>(
            [&](const event::TrustCheck&) { return c.evaluator_says; });
        f.provider->on_start = [&](FakeAttempt& a) { a.sink(event::TrustCheck { 7, c.host, c.keys }); };
        ExchangeHandle handle = f.client().send(HttpRequest::get("https://h/"));
        auto attempt = f.provider->last();
        // The verdict reached the driver once it attached.
        std::lock_guard lock(attempt->driver->mutex);
        ASSERT_EQ(attempt->driver->answers.size(), 1u) << c.name;
        EXPECT_EQ(attempt->driver->answers[0].first, 7u) << c.name;
        EXPECT_EQ(attempt->driver->answers[0].second.kind(), c.verdict) << c.name;
    }
    // Without the capability, pins make every exchange unsupported.
    ExchangeFixture f;
    f.builder.pins = { ServerPin { "h", 0, good } };
    ExchangeHandle handle = f.client().send(HttpRequest::get("https://h/"));
    EXPECT_EQ(handle.head_blocking().error(), HttpError::unsupported());
    f.builder.pins.clear();
    f.builder.client_identity = ClientIdentity { std::make_shared<const Bytes>("p12"), "pw" };
    ExchangeHandle identity = f.client().send(HttpRequest::get("https://h/"));
    EXPECT_EQ(identity.head_blocking().error(), HttpError::unsupported());
    EXPECT_EQ(f.provider->attempt_count(), 0u);
}

TEST(Exchange, QuestionIdsCountUp)
{
    ExchangeFixture f;
    auto state = f.client().state();
    auto exchange = std::make_shared<Exchange>(
        derive_client(state, HttpRequest::get("http://h/")), HttpRequest::get("http://h/"));
    std::lock_guard lock(exchange->mutex);
    EXPECT_EQ(exchange->add_question({}), 1u);
    EXPECT_EQ(exchange->add_question({}), 2u);
    EXPECT_EQ(exchange->add_question({}), 3u);
}

}
