// The client in front of the test server, through a plain loopback transport: redirects, cookies,
// the three authentication schemes, limits and streamed bodies, each checked end to end.

#include "loopback_transport.hpp"
#include "task_support.hpp"

#include <zub/http/client.hpp>
#include <zub/http/encoding.hpp>
#include <zub/http/test_server.hpp>

#include <gtest/gtest.h>

using namespace zub::http;
using namespace zub::http::testing;

namespace {

struct ClientFixture {
    ClientFixture()
        : server(std::move(TestServer::start()).value())
    {
        ClientBuilder builder;
        builder.provider = transport;
        builder.credentials = std::make_shared<const CredentialProvider>(
            [asked = asked](const CredentialRequest& request, Responder responder) {
                ++*asked;
                EXPECT_EQ(request.realm, "Zub test");
                std::move(responder).answer(Answer::credentials("u", "p"));
            });
        client.emplace(builder.build());
    }
    ~ClientFixture()
    {
        client.reset();
        transport->finish();
    }
    FetchOutcome fetch(HttpRequest request) { return client->fetch(std::move(request)).result_blocking(); }
    HttpRequest get(const std::string& path) const { return HttpRequest::get(server.url(path)); }

    TestServer server;
    std::shared_ptr<LoopbackTransport> transport = std::make_shared<LoopbackTransport>();
    std::shared_ptr<int> asked = std::make_shared<int>(0);
    std::optional<Client> client;
};

}

TEST(TestServer, IsThePeerOfTheClient)
{
    ClientFixture f;
    const struct {
        const char* name;
        HttpRequest request;
        uint16_t status;
        std::string body;
        std::string final_path;
    } cases[] = {
        { "redirect chain", f.get("redirect/3"), 200, "redirected", "redirect/0" },
        { "cookies set, then sent to the redirect target", f.get("cookies/set?a=1&b=2"), 200, "a=1; b=2",
            "cookies" },
        { "the jar keeps them", f.get("cookies"), 200, "a=1; b=2", "cookies" },
        { "cookies deleted", f.get("cookies/delete?a"), 200, "b=2", "cookies" },
        { "basic", f.get("basic-auth/u/p"), 200, "authenticated u", "basic-auth/u/p" },
        { "digest", f.get("digest-auth/u/p"), 200, "authenticated u", "digest-auth/u/p" },
        { "wrong password stays refused", f.get("basic-auth/u/other"), 401, "credentials required",
            "basic-auth/u/other" },
        { "bearer", f.get("bearer/t0k").bearer_auth("t0k"), 200, "authenticated", "bearer/t0k" },
        { "status", f.get("status/418"), 418, "status 418", "status/418" },
        { "echo", HttpRequest(HttpMethod::Post, f.server.url("echo")).with_body("hi there"), 200, "hi there",
            "echo" },
        { "drip", f.get("drip?chunks=3&size=2&delay_ms=0"), 200, "aabbcc",
            "drip?chunks=3&size=2&delay_ms=0" },
        { "redirect-to 307 keeps the body",
            HttpRequest(HttpMethod::Post, f.server.url("redirect-to?url=/echo&status=307")).with_body("kept"),
            200, "kept", "echo" },
    };
    for (const auto& c : cases) {
        FetchOutcome outcome = f.fetch(c.request);
        ASSERT_TRUE(outcome) << c.name << ": " << outcome.error().display();
        EXPECT_EQ(outcome->response.status, c.status) << c.name;
        EXPECT_EQ(outcome->response.body, c.body) << c.name;
        EXPECT_EQ(outcome->response.url, f.server.url(c.final_path)) << c.name;
    }
    // Basic and Digest each asked once; the wrong password was answered from the stored credentials.
    EXPECT_GE(*f.asked, 2);

    // A large body arrives whole, byte for byte the resource.
    FetchOutcome large = f.fetch(f.get("bytes/1000000"));
    ASSERT_TRUE(large);
    ASSERT_EQ(large->response.body.size(), 1000000u);
    EXPECT_EQ(*digest_hash("SHA-256", large->response.body), bytes_digest(1000000));

    // The byte limit: the declared length is refused.
    auto limited = block_on(fetch_with_limit(*f.client, f.get("bytes/11"), 10));
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error().display(), "response exceeds 10 bytes");
    auto fits = block_on(fetch_with_limit(*f.client, f.get("bytes/10"), 10));
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->body.size(), 10u);

    // Too many redirects.
    FetchOutcome endless = f.fetch(f.get("redirect/11"));
    ASSERT_FALSE(endless);
    EXPECT_EQ(endless.error(), HttpError::too_many_redirects());
}
