#include "fake_provider.hpp"

#include <zub/http/auth.hpp>
#include <zub/http/client.hpp>
#include <zub/http/encoding.hpp>
#include <zub/reactive/log.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace zub::http;
using zub::http::testing::FakeAttempt;
using zub::http::testing::FakeProvider;

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

TEST(Challenges, Parsing)
{
    const struct {
        const char* name;
        std::vector<std::string> headers;
        std::vector<Challenge> expected;
    } cases[] = {
        { "quoted realm keeps its comma", { "Basic realm=\"a, b\"" },
            { { AuthScheme::from_token("Basic"), { { "realm", "a, b" } } } } },
        { "digest parameters", { "Digest realm=\"x y\", NONCE=\"n\", qop=\"auth,auth-int\", algorithm=MD5" },
            { { AuthScheme::from_token("digest"),
                { { "realm", "x y" }, { "nonce", "n" }, { "qop", "auth,auth-int" },
                    { "algorithm", "MD5" } } } } },
        { "two in one header", { "Basic realm=\"r1\", Digest realm=\"r2\", nonce=\"n\"" },
            { { AuthScheme::from_token("Basic"), { { "realm", "r1" } } },
                { AuthScheme::from_token("Digest"), { { "realm", "r2" }, { "nonce", "n" } } } } },
        { "headers in order", { "Bearer", "Basic realm=z" },
            { { AuthScheme::from_token("Bearer"), {} },
                { AuthScheme::from_token("Basic"), { { "realm", "z" } } } } },
        { "unknown scheme with a bare token", { "Custom abc123" },
            { { AuthScheme { AuthScheme::Kind::Other, "Custom" }, { { "token68", "abc123" } } } } },
        { "empty parameter name", { "Basic =abc" },
            { { AuthScheme::from_token("Basic"), { { "token68", "=abc" } } } } },
        { "escaped quote in a realm", { "Basic realm=\"a\\\"b\\\\c\"" },
            { { AuthScheme::from_token("Basic"), { { "realm", "a\"b\\c" } } } } },
        { "empty pieces skipped", { " , ,  Basic   realm=x , " },
            { { AuthScheme::from_token("Basic"), { { "realm", "x" } } } } },
        { "parameter without a challenge dropped", { "realm=x, Negotiate" },
            { { AuthScheme::from_token("Negotiate"), {} } } },
        { "garbage", { "=", ",,,", "\"\"" }, { { AuthScheme { AuthScheme::Kind::Other, "\"\"" }, {} } } },
        { "NTLM token", { "NTLM TlRMTVNTUAACAAAA" },
            { { AuthScheme::from_token("ntlm"), { { "token68", "TlRMTVNTUAACAAAA" } } } } },
    };
    for (const auto& c : cases) {
        std::vector<Challenge> parsed;
        for (const auto& header : c.headers)
            parse_challenges(header, parsed);
        EXPECT_EQ(parsed, c.expected) << c.name;
    }
    EXPECT_EQ(AuthScheme::from_token("NTLM").kind, AuthScheme::Kind::Ntlm);
    EXPECT_EQ(AuthScheme::from_token("NeGoTiAtE").kind, AuthScheme::Kind::Negotiate);
}

TEST(Challenges, Choice)
{
    auto parse = [](const char* text) {
        std::vector<Challenge> parsed;
        parse_challenges(text, parsed);
        return parsed;
    };
    const struct {
        const char* name;
        const char* header;
        bool native_auth;
        std::optional<size_t> chosen;
    } cases[] = {
        { "digest over basic", "Basic realm=a, Digest realm=b, nonce=n", false, 1 },
        { "digest first, still chosen", "Digest realm=b, nonce=n, Basic realm=a", false, 0 },
        { "basic over bearer", "Bearer, Basic realm=a", false, 1 },
        { "later of equals", "Basic realm=a, Basic realm=b", false, 1 },
        { "unknown scheme alone", "Custom x", false, 0 },
        { "native auth leaves basic and digest", "Basic realm=a, Digest realm=b, nonce=n", true,
            std::nullopt },
        { "native auth takes bearer over unknown", "Bearer, Custom x", true, 0 },
        { "native auth takes unknown", "Digest realm=b, nonce=n, Custom x", true, 1 },
        { "nothing", "", false, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(choose_challenge(parse(c.header), c.native_auth), c.chosen) << c.name;
}

Challenge digest_challenge(Params params)
{
    return Challenge { AuthScheme::from_token("Digest"), std::move(params) };
}

// RFC 7616 section 3.9.1, with its client nonce.
TEST(Digest, ReproducesTheRfc7616Examples)
{
    const Params base = { { "realm", "http-auth@example.org" }, { "qop", "auth, auth-int" },
        { "nonce", "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v" },
        { "opaque", "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS" } };
    const std::pair<const char*, const char*> algorithms[] = {
        { "MD5", "8ca523f5e9506fed4657c9700eebdbec" },
        { "SHA-256", "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1" },
    };
    for (const auto& [algorithm, response] : algorithms) {
        Params params = base;
        params.emplace_back("algorithm", algorithm);
        auto header = digest_answer_header(digest_challenge(params), "Mufasa", "Circle of Life", "GET",
            "/dir/index.html", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ");
        ASSERT_TRUE(header) << algorithm;
        EXPECT_EQ(*header,
            std::string(
                "Digest username=\"Mufasa\", realm=\"http-auth@example.org\", "
                "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", uri=\"/dir/index.html\", algorithm=")
                + algorithm + ", response=\"" + response
                + "\", qop=auth, nc=00000001, cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", "
                  "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"");
    }
}

TEST(Digest, AnswerRules)
{
    const std::string md5_plain
        = *digest_hash("MD5", *digest_hash("MD5", "u:r:p") + ":n:" + *digest_hash("MD5", "GET:/x"));
    const struct {
        const char* name;
        Params params;
        std::optional<std::string> contains;
    } cases[] = {
        { "no qop is the RFC 2617 form", { { "realm", "r" }, { "nonce", "n" } },
            "algorithm=MD5, response=\"" + md5_plain + "\"" },
        { "auth-int only is not auth", { { "realm", "r" }, { "nonce", "n" }, { "qop", "auth-int" } },
            "response=\"" + md5_plain + "\"" },
        { "qop compared exactly", { { "realm", "r" }, { "nonce", "n" }, { "qop", "AUTH" } },
            "response=\"" + md5_plain + "\"" },
        { "lower-case algorithm kept", { { "realm", "r" }, { "nonce", "n" }, { "algorithm", "sha-256" } },
            "algorithm=sha-256, response=\"" },
        { "MD5-sess refused", { { "realm", "r" }, { "nonce", "n" }, { "algorithm", "MD5-sess" } },
            std::nullopt },
        { "no nonce", { { "realm", "r" } }, std::nullopt },
        { "no realm", { { "nonce", "n" } }, std::nullopt },
    };
    for (const auto& c : cases) {
        auto header = digest_answer_header(digest_challenge(c.params), "u", "p", "GET", "/x", "c");
        ASSERT_EQ(header.has_value(), c.contains.has_value()) << c.name;
        if (header) {
            EXPECT_NE(header->find(*c.contains), std::string::npos) << c.name << ": " << *header;
            EXPECT_EQ(header->find("qop="), std::string::npos) << c.name;
        }
    }
    // Quotes and backslashes in the values are escaped; the digest uses the raw texts.
    auto escaped = digest_answer_header(
        digest_challenge({ { "realm", "r\"1" }, { "nonce", "n\\2" }, { "opaque", "o\"" } }), "a\"b\\c", "p",
        "GET", "/x", "c");
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->find("username=\"a\\\"b\\\\c\", realm=\"r\\\"1\", nonce=\"n\\\\2\""), 7u) << *escaped;
    EXPECT_NE(escaped->find("opaque=\"o\\\"\""), std::string::npos) << *escaped;
    const std::string expected = *digest_hash(
        "MD5", *digest_hash("MD5", "a\"b\\c:r\"1:p") + ":n\\2:" + *digest_hash("MD5", "GET:/x"));
    EXPECT_NE(escaped->find(expected), std::string::npos);
    // And the escaped header parses back to the raw values.
    std::vector<Challenge> parsed;
    parse_challenges(*escaped, parsed);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].param("username"), "a\"b\\c");
    EXPECT_EQ(parsed[0].param("realm"), "r\"1");

    const std::string one = next_client_nonce();
    EXPECT_EQ(one.size(), 16u);
    EXPECT_EQ(one.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(one, next_client_nonce());
}

// Python's urllib is a second Digest client: its answers must pass the check, and changed ones not.
TEST(Digest, VerifiesAnswersOfAnotherClient)
{
    zub::testing::TempDir dir;
    std::ofstream(dir.path() / "digest.py") << R"(import urllib.request
manager = urllib.request.HTTPPasswordMgr()
manager.add_password('Zub test', 'http://127.0.0.1/', 'user', 'pass word')
handler = urllib.request.HTTPDigestAuthHandler(manager)
for qop in ('auth', None):
    challenge = {'realm': 'Zub test', 'nonce': '5a1b2c', 'algorithm': 'MD5', 'opaque': 'op'}
    if qop:
        challenge['qop'] = qop
    request = urllib.request.Request('http://127.0.0.1/digest-auth/user/pass?x=1')
    print('Digest ' + handler.get_authorization(request, challenge))
)";
    zub::testing::CommandResult python
        = zub::testing::run_command("python3 " + (dir.path() / "digest.py").string());
    ASSERT_EQ(python.status, 0);
    std::vector<std::string> answers;
    std::istringstream lines(python.output);
    for (std::string text; std::getline(lines, text);)
        answers.push_back(text);
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& answer : answers) {
        EXPECT_TRUE(verify_digest(answer, "user", "pass word", "GET")) << answer;
        EXPECT_FALSE(verify_digest(answer, "user", "pass words", "GET")) << answer;
        EXPECT_FALSE(verify_digest(answer, "other", "pass word", "GET")) << answer;
        EXPECT_FALSE(verify_digest(answer, "user", "pass word", "POST")) << answer;
        EXPECT_FALSE(verify_digest("digest " + answer.substr(7), "user", "pass word", "GET")) << answer;
    }
    // Our own answers pass too, with and without qop.
    for (const Params& params : { Params { { "realm", "Zub test" }, { "nonce", "n1" }, { "qop", "auth" } },
             Params { { "realm", "Zub test" }, { "nonce", "n1" } } }) {
        auto ours = digest_answer_header(
            digest_challenge(params), "user", "pw", "PUT", "/p?q", next_client_nonce());
        ASSERT_TRUE(ours);
        EXPECT_TRUE(verify_digest(*ours, "user", "pw", "PUT")) << *ours;
        std::string tampered = *ours;
        tampered[tampered.find("response=\"") + 10] ^= 1;
        EXPECT_FALSE(verify_digest(tampered, "user", "pw", "PUT"));
    }
    EXPECT_FALSE(
        verify_digest("Digest username=\"user\", realm=\"r\", nonce=\"n\", uri=\"/\"", "user", "pw", "GET"));
    EXPECT_FALSE(verify_digest("Basic dXNlcjpwdw==", "user", "pw", "GET"));
}

// A transport that challenges until it sees an accepted Authorization (or Proxy-Authorization).
struct ChallengingServer {
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
    // Challenge headers answered with 401 (or 407 with `proxy`).
    Headers challenge;
    bool proxy = false;
    // The header value that is accepted; anything else is challenged again.
    std::function<bool(const std::string&)> accepts = [](const std::string&) { return true; };

    ChallengingServer()
    {
        provider->on_start = [this](FakeAttempt& attempt) {
            auto sent = find_header(attempt.request.headers, proxy ? "Proxy-Authorization" : "Authorization");
            if (sent && accepts(std::string(*sent))) {
                attempt.head(200);
            } else {
                attempt.head(proxy ? 407 : 401, challenge);
                attempt.data("denied");
            }
            attempt.done();
        };
    }
};

struct AskedFor {
    std::mutex mutex;
    std::vector<CredentialRequest> requests;
    size_t count()
    {
        std::lock_guard lock(mutex);
        return requests.size();
    }
};

std::shared_ptr<const CredentialProvider> answering(
    std::shared_ptr<AskedFor> asked, std::optional<Answer> answer)
{
    return std::make_shared<const CredentialProvider>(
        [asked, answer](const CredentialRequest& request, Responder responder) {
            {
                std::lock_guard lock(asked->mutex);
                asked->requests.push_back(request);
            }
            if (answer)
                std::move(responder).answer(*answer);
        });
}

Client client_for(const ChallengingServer& server, std::shared_ptr<const CredentialProvider> credentials)
{
    ClientBuilder builder;
    builder.provider = server.provider;
    builder.credentials = std::move(credentials);
    return builder.build();
}

HeadResult run(const Client& client, HttpRequest request)
{
    ExchangeHandle handle = client.send(std::move(request));
    return handle.head_blocking();
}

TEST(Authentication, BasicIsAskedForOnceAndRemembered)
{
    ChallengingServer server;
    server.challenge = { { "WWW-Authenticate", "Basic realm=\"Zub, test\"" } };
    server.accepts = [](const std::string& value) { return value == basic_authorization("user", "pw"); };
    auto asked = std::make_shared<AskedFor>();
    Client client = client_for(server, answering(asked, Answer::credentials("user", "pw")));

    HeadResult head = run(client, HttpRequest::get("http://h:8080/a?b"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    ASSERT_EQ(asked->count(), 1u);
    const CredentialRequest& request = asked->requests[0];
    EXPECT_EQ(request.url, "http://h:8080/a?b");
    EXPECT_EQ(request.host, "h");
    EXPECT_EQ(request.port, 8080);
    EXPECT_EQ(request.realm, "Zub, test");
    EXPECT_FALSE(request.proxy);
    EXPECT_EQ(request.answered, 0u);
    EXPECT_EQ(request.challenge.scheme.kind, AuthScheme::Kind::Basic);

    // A later exchange to the same origin sends the stored answer at its first 401.
    head = run(client, HttpRequest::get("http://h:8080/elsewhere"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(asked->count(), 1u);
    EXPECT_EQ(server.provider->attempt_count(), 4u);
    // Another origin is asked for again.
    head = run(client, HttpRequest::get("http://h:8081/"));
    EXPECT_EQ(asked->count(), 2u);
}

TEST(Authentication, DigestPreferredAndAnsweredOnTheWire)
{
    ChallengingServer server;
    server.challenge = { { "WWW-Authenticate", "Basic realm=\"Zub test\"" },
        { "www-authenticate",
            "Digest realm=\"Zub test\", nonce=\"abc\", qop=\"auth,auth-int\", opaque=\"o\"" } };
    server.accepts = [](const std::string& value) { return verify_digest(value, "user", "pw", "GET"); };
    auto asked = std::make_shared<AskedFor>();
    Client client = client_for(server, answering(asked, Answer::credentials("user", "pw")));
    HeadResult head = run(client, HttpRequest::get("http://h/digest?x=1"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    const auto sent = find_header(server.provider->attempt(1)->request.headers, "Authorization");
    ASSERT_TRUE(sent);
    EXPECT_TRUE(
        sent->starts_with("Digest username=\"user\", realm=\"Zub test\", nonce=\"abc\", uri=\"/digest?x=1\""))
        << *sent;
    EXPECT_NE(sent->find("qop=auth, nc=00000001"), std::string::npos) << *sent;
    EXPECT_EQ(asked->requests[0].challenge.scheme.kind, AuthScheme::Kind::Digest);

    // A transport that answers Basic and Digest itself: neither is answered here.
    ChallengingServer native;
    native.challenge = server.challenge;
    native.provider->caps.set(ProviderCapabilities::NativeAuth);
    auto asked_native = std::make_shared<AskedFor>();
    head = run(client_for(native, answering(asked_native, Answer::credentials("user", "pw"))),
        HttpRequest::get("http://h/"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 401);
    EXPECT_EQ(asked_native->count(), 0u);
}

TEST(Authentication, AnswersAndTheirHeaders)
{
    const struct {
        const char* name;
        const char* challenge;
        std::optional<Answer> answer;
        std::optional<std::string> header;
        std::optional<uint16_t> status;
        std::optional<HttpError> error;
    } cases[] = {
        { "token answers any scheme with Bearer", "Basic realm=r", Answer::token("t0k"), "Bearer t0k", 200,
            {} },
        { "credentials for a bearer challenge are Basic", "Bearer realm=r", Answer::credentials("u", ""),
            "Basic dTo=", 200, {} },
        { "default delivers the 401", "Basic realm=r", Answer::default_answer(), std::nullopt, 401, {} },
        { "stop delivers the 401", "Basic realm=r", Answer::stop(), std::nullopt, 401, {} },
        { "dropped responder delivers the 401", "Basic realm=r", std::nullopt, std::nullopt, 401, {} },
        { "cancel fails", "Basic realm=r", Answer::cancel(), std::nullopt, std::nullopt,
            HttpError::cancelled() },
        { "MD5-sess is not answered", "Digest realm=r, nonce=n, algorithm=MD5-sess",
            Answer::credentials("u", "p"), std::nullopt, 401, {} },
        { "digest without nonce is not answered", "Digest realm=r", Answer::credentials("u", "p"),
            std::nullopt, 401, {} },
    };
    for (const auto& c : cases) {
        ChallengingServer server;
        server.challenge = { { "WWW-Authenticate", c.challenge } };
        auto asked = std::make_shared<AskedFor>();
        HeadResult head = run(client_for(server, answering(asked, c.answer)), HttpRequest::get("http://h/"));
        EXPECT_EQ(asked->count(), 1u) << c.name;
        if (c.error) {
            ASSERT_FALSE(head) << c.name;
            EXPECT_EQ(head.error(), *c.error) << c.name;
            continue;
        }
        ASSERT_TRUE(head) << c.name;
        EXPECT_EQ(head->status, *c.status) << c.name;
        if (c.header) {
            ASSERT_EQ(server.provider->attempt_count(), 2u) << c.name;
            EXPECT_EQ(find_header(server.provider->attempt(1)->request.headers, "Authorization"), *c.header)
                << c.name;
        } else {
            EXPECT_EQ(server.provider->attempt_count(), 1u) << c.name;
            // The challenge response is delivered whole, body included.
            EXPECT_EQ(head->body.next_event_blocking().chunk, "denied") << c.name;
        }
    }
}

TEST(Authentication, TheFourthChallengeIsDelivered)
{
    ChallengingServer server;
    server.challenge = { { "WWW-Authenticate", "Basic realm=r" } };
    server.accepts = [](const std::string&) { return false; };
    auto asked = std::make_shared<AskedFor>();
    Client client = client_for(server, answering(asked, Answer::credentials("u", "wrong")));
    HeadResult head = run(client, HttpRequest::get("http://h/"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 401);
    EXPECT_EQ(server.provider->attempt_count(), 4u);
    ASSERT_EQ(asked->count(), 3u);
    EXPECT_EQ(asked->requests[2].answered, 2u);
    EXPECT_EQ(head->body.next_event_blocking().chunk, "denied");
    // Nothing that failed was remembered: the next exchange asks again.
    head = run(client, HttpRequest::get("http://h/"));
    EXPECT_EQ(asked->count(), 6u);
}

TEST(Authentication, ProxyAnswersAreKeptApartFromOriginAnswers)
{
    ChallengingServer server;
    server.proxy = true;
    server.challenge = { { "Proxy-Authenticate", "Basic realm=shared" } };
    auto asked = std::make_shared<AskedFor>();
    Client client = client_for(server, answering(asked, Answer::credentials("proxy-user", "proxy-secret")));
    HeadResult head = run(client, HttpRequest::get("http://h/"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(asked->requests[0].proxy);
    const auto& retry = server.provider->attempt(1)->request.headers;
    EXPECT_EQ(find_header(retry, "Proxy-Authorization"), basic_authorization("proxy-user", "proxy-secret"));
    EXPECT_FALSE(has_header(retry, "Authorization"));

    // The origin itself now challenges with the same realm: the proxy's password is not offered.
    server.proxy = false;
    server.challenge = { { "WWW-Authenticate", "Basic realm=shared" } };
    head = run(client, HttpRequest::get("http://h/"));
    ASSERT_TRUE(head);
    EXPECT_EQ(asked->count(), 2u);
    EXPECT_FALSE(asked->requests[1].proxy);
    // A later 407 still gets the stored proxy answer without asking.
    server.proxy = true;
    server.challenge = { { "Proxy-Authenticate", "Basic realm=shared" } };
    head = run(client, HttpRequest::get("http://h/other"));
    EXPECT_EQ(asked->count(), 2u);
}

TEST(Authentication, InjectionThroughAnswersNeverReachesTheTransport)
{
    const struct {
        const char* name;
        const char* challenge;
        Answer answer;
    } cases[] = {
        { "digest user with CR LF", "Digest realm=r, nonce=n",
            Answer::credentials("u\r\nX-Injected: 1", "p") },
        { "digest realm with LF", "Digest realm=\"r\nX-Injected: 1\", nonce=n",
            Answer::credentials("u", "p") },
        { "token with LF", "Bearer", Answer::token("t\nX-Injected: 1") },
    };
    for (const auto& c : cases) {
        ChallengingServer server;
        server.challenge = { { "WWW-Authenticate", c.challenge } };
        auto asked = std::make_shared<AskedFor>();
        HeadResult head = run(client_for(server, answering(asked, c.answer)), HttpRequest::get("http://h/"));
        ASSERT_FALSE(head) << c.name;
        EXPECT_EQ(head.error(), HttpError::io("the value of header Authorization contains CR, LF or NUL"))
            << c.name;
        EXPECT_EQ(server.provider->attempt_count(), 1u) << c.name;
    }
}

TEST(Authentication, GarbageHeadersAreDroppedAndTheResponseDelivered)
{
    auto provider = std::make_shared<FakeProvider>();
    provider->on_start = [](FakeAttempt& attempt) {
        attempt.head(401,
            { { "WWW-Authenticate", "=, ,=\"" }, { "Set-Cookie", "=garbage" }, { "Set-Cookie", "noequals" },
                { "Set-Cookie", "good=1" } });
        attempt.data("body");
        attempt.done();
    };
    auto asked = std::make_shared<AskedFor>();
    auto jar = CookieJar::create();
    ClientBuilder builder;
    builder.provider = provider;
    builder.credentials = answering(asked, Answer::credentials("u", "p"));
    builder.cookie_jar(jar);
    HeadResult head = run(builder.build(), HttpRequest::get("http://h/"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 401);
    EXPECT_EQ(head->body.next_event_blocking().chunk, "body");
    EXPECT_EQ(asked->count(), 0u);
    EXPECT_EQ(jar->header_for(*Url::parse("http://h/")), "good=1");
}

// With ZUB_LOG=trace, a run through Basic, Digest, Bearer and cookies leaves no secret in the log
// or in any error text.
TEST(Authentication, SecretsStayOutOfTheTraceLog)
{
    zub::testing::ScopedEnv level("ZUB_LOG", "trace");
    const auto previous = zub::log::max_level();
    zub::log::init_logging();
    std::vector<std::string> errors;
    std::string captured;
    {
        zub::testing::StderrCapture capture;
        auto provider = std::make_shared<FakeProvider>();
        provider->on_start = [](FakeAttempt& attempt) {
            const std::string& url = attempt.request.url;
            const bool answered = has_header(attempt.request.headers, "Authorization")
                || has_header(attempt.request.headers, "Proxy-Authorization");
            if (url.ends_with("/basic") && !answered)
                attempt.head(401, { { "WWW-Authenticate", "Basic realm=b" } });
            else if (url.ends_with("/digest") && !answered)
                attempt.head(401, { { "WWW-Authenticate", "Digest realm=d, nonce=n0nce, qop=auth" } });
            else if (url.ends_with("/proxy") && !answered)
                attempt.head(407, { { "Proxy-Authenticate", "Basic realm=p" } });
            else if (url.ends_with("/bearer") && !answered)
                attempt.head(401, { { "WWW-Authenticate", "Bearer" } });
            else
                attempt.head(200, { { "Set-Cookie", "session=cookie-secret-value; Path=/" } });
            attempt.done();
        };
        ClientBuilder builder;
        builder.provider = provider;
        builder.credentials = std::make_shared<const CredentialProvider>(
            [](const CredentialRequest& request, Responder responder) {
                if (request.challenge.scheme.kind == AuthScheme::Kind::Bearer)
                    std::move(responder).answer(Answer::token("bearer-secret-token"));
                else
                    std::move(responder).answer(Answer::credentials("alice", "password-secret"));
            });
        Client client = builder.build();
        for (const char* path : { "/basic", "/digest", "/proxy", "/bearer", "/plain" }) {
            HeadResult head = run(client, HttpRequest::get(std::string("http://h") + path));
            if (!head)
                errors.push_back(head.error().display());
        }
        HeadResult direct
            = run(client, HttpRequest::get("http://h/plain").basic_auth("alice", "password-secret"));
        HeadResult injected
            = run(client, HttpRequest::get("http://h/plain").header("Cookie", "a=cookie-secret\r\n"));
        ASSERT_FALSE(injected);
        errors.push_back(injected.error().display());
        errors.push_back(injected.error().debug());
        captured = capture.text();
    }
    zub::log::set_max_level(previous);
    // The log is really on: the attempts and their headers are there.
    EXPECT_NE(captured.find("attempt 1: GET http://h/digest"), std::string::npos) << captured;
    EXPECT_NE(captured.find("Authorization: <redacted>"), std::string::npos) << captured;
    EXPECT_NE(captured.find("Cookie: <redacted>"), std::string::npos) << captured;
    const std::string secrets[] = {
        "password-secret",
        base64_encode("alice:password-secret"),
        "bearer-secret-token",
        "cookie-secret",
        "n0nce\", uri",
        "response=\"",
    };
    for (const auto& secret : secrets) {
        EXPECT_EQ(captured.find(secret), std::string::npos) << secret;
        for (const auto& error : errors)
            EXPECT_EQ(error.find(secret), std::string::npos) << secret << " in " << error;
    }
}

}
