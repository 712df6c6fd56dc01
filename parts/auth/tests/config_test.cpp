#include <zub/auth/config.hpp>
#include <zub/auth/loopback.hpp>
#include <zub/auth/presets.hpp>

#include <gtest/gtest.h>

namespace zub::auth {
namespace {

    constexpr const char* INVALID_URL = "invalid request: invalid authentication URL";
    constexpr const char* SCHEME_MESSAGE
        = "invalid request: a scheme redirect is `<scheme>://<path>` with the app's own scheme";

    struct UrlCase {
        const char* name;
        const char* url;
        bool auth_url; // parse_auth_url accepts it
        bool endpoint; // parse_endpoint_url accepts it
    };

    TEST(SignInUrls, AuthenticationAndEndpointRules)
    {
        const UrlCase cases[] = {
            { "https", "https://id.example/authorize", true, true },
            { "space in the path", "https://id.example/auth orize", false, false },
            { "backslash", "https://id.example\\authorize", false, false },
            { "broken escape", "https://id.example/a%zz", false, false },
            { "escape cut short", "https://id.example/a%4", false, false },
            { "good escape", "https://id.example/a%4F", true, true },
            { "control byte", "https://id.example/a\x01", false, false },
            { "delete byte", "https://id.example/a\x7F", false, false },
            { "user name", "https://user@id.example/authorize", false, false },
            { "user and password", "https://user:pw@id.example/authorize", false, false },
            { "fragment", "https://id.example/authorize#top", false, false },
            { "empty fragment", "https://id.example/authorize#", false, false },
            { "relative", "/authorize", false, false },
            { "utf-8 path", "https://id.example/\xC3\xA9", true, true },
            { "localhost", "http://localhost:8080/cb", true, true },
            { "127.0.0.1", "http://127.0.0.1/cb", true, true },
            { "127.9.9.9", "http://127.9.9.9/cb", true, true },
            { "[::1]", "http://[::1]/cb", true, true },
            { "private address", "http://192.168.1.2/cb", true, false },
            { "localhost.example", "http://localhost.example/cb", true, false },
            { "ftp", "ftp://id.example/cb", true, false },
            { "app scheme", "myapp://callback", true, false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto parsed = parse_auth_url(c.url);
            EXPECT_EQ(bool(parsed), c.auth_url);
            if (!parsed) {
                EXPECT_EQ(parsed.error().text(), INVALID_URL);
            }
            auto endpoint = parse_endpoint_url(c.url);
            EXPECT_EQ(bool(endpoint), c.endpoint);
            if (!endpoint) {
                EXPECT_EQ(endpoint.error().text(), INVALID_URL);
            }
            EXPECT_EQ(is_endpoint_url(c.url), c.endpoint);
        }
    }

    struct RedirectCase {
        const char* name;
        Redirect kind;
        const char* uri; // empty: refused
        const char* error;
    };

    TEST(SignInUrls, RedirectKinds)
    {
        const RedirectCase cases[] = {
            { "app scheme", redirect::AppScheme { "myapp://callback" }, "myapp://callback", "" },
            { "app scheme kept as written", redirect::AppScheme { "MyApp://Call/../back" },
                "MyApp://Call/../back", "" },
            { "no ://", redirect::AppScheme { "myapp:/callback" }, "", SCHEME_MESSAGE },
            { "https as scheme", redirect::AppScheme { "https://id.example/cb" }, "", SCHEME_MESSAGE },
            { "javascript", redirect::AppScheme { "javascript://x" }, "", SCHEME_MESSAGE },
            { "file", redirect::AppScheme { "file:///tmp" }, "", SCHEME_MESSAGE },
            { "app scheme with fragment", redirect::AppScheme { "myapp://cb#x" }, "", INVALID_URL },
            { "https", redirect::Https { "https://app.example/cb" }, "https://app.example/cb", "" },
            { "https on loopback http", redirect::Https { "http://127.0.0.1/cb" }, "",
                "invalid request: an https redirect must start with https://" },
            { "https on public http", redirect::Https { "http://app.example/cb" }, "", INVALID_URL },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto target = check_redirect_uri(c.kind);
            if (std::string(c.uri).empty()) {
                ASSERT_FALSE(target);
                EXPECT_EQ(target.error().text(), c.error);
            } else {
                ASSERT_TRUE(target) << target.error().text();
                EXPECT_EQ(target->uri, c.uri);
                EXPECT_FALSE(target->listener);
            }
        }
    }

    TEST(SignInUrls, LoopbackRedirectsBindAListener)
    {
        auto any = check_redirect_uri(redirect::AnyLoopback {});
        ASSERT_TRUE(any) << any.error().text();
        ASSERT_TRUE(any->listener);
        EXPECT_EQ(any->uri, "http://127.0.0.1:" + std::to_string(any->listener->port()) + "/callback");
        EXPECT_NE(any->listener->port(), 0);

        auto path = check_redirect_uri(redirect::Loopback { "cb", 0 });
        ASSERT_TRUE(path);
        EXPECT_TRUE(path->uri.ends_with("/cb"));

        // The port is taken by the first listener, so binding it again fails.
        auto taken = check_redirect_uri(redirect::Loopback { "/callback", any->listener->port() });
        ASSERT_FALSE(taken);
        EXPECT_EQ(taken.error().kind(), AuthError::Kind::Platform);
        EXPECT_TRUE(taken.error().text().starts_with("platform error: loopback listener: "))
            << taken.error().text();
    }

    TEST(SignInConfig, DefaultsAndClientCredentials)
    {
        ProviderConfig config = ProviderConfig::create(google_endpoints(), "app");
        EXPECT_EQ(config.scopes, std::vector<std::string> { "openid" });
        EXPECT_TRUE(config.parameters.empty());
        EXPECT_FALSE(config.client_secret);
        EXPECT_EQ(config.callback_timeout, std::chrono::seconds(300));
        EXPECT_TRUE(std::holds_alternative<redirect::AnyLoopback>(config.redirect));
        EXPECT_TRUE(config.use_pkce);

        ClientCredentials without = client_credentials(config);
        EXPECT_EQ(without.pairs, (FormPairs { { "client_id", "app" } }));
        EXPECT_FALSE(without.basic);

        config.client_secret = "secret";
        ClientCredentials with = client_credentials(config);
        EXPECT_TRUE(with.pairs.empty());
        ASSERT_TRUE(with.basic);
        EXPECT_EQ(with.basic->client_id, "app");
        EXPECT_EQ(with.basic->client_secret, "secret");
    }

    TEST(SignInConfig, ProviderErrorsDisplayTheProvidersWords)
    {
        EXPECT_EQ(
            AuthError::provider_error("access_denied", "user said no").text(), "access_denied: user said no");
        EXPECT_EQ(AuthError::provider_error("access_denied").text(), "access_denied");
    }

    struct EndpointsCase {
        const char* name;
        void (*change)(Provider&);
        const char* error; // empty: passes
    };

    TEST(ProviderPresets, EndpointRule)
    {
        const EndpointsCase cases[] = {
            { "google preset", [](Provider&) {}, "" },
            { "public http jwks_uri",
                [](Provider& p) { p.jwks_uri = "http://www.googleapis.com/oauth2/v3/certs"; }, INVALID_URL },
            { "loopback provider",
                [](Provider& p) {
                    p.authorization_endpoint = "http://127.0.0.1:9/authorize";
                    p.token_endpoint = "http://localhost:9/token";
                    p.issuer = "http://127.0.0.1:9";
                },
                "" },
            { "issuer with ?", [](Provider& p) { p.issuer = "https://accounts.google.com?"; },
                "invalid request: an issuer cannot contain a query" },
            { "issuer with a path", [](Provider& p) { p.issuer = "https://accounts.google.com/tenant"; },
                "" },
            { "bare provider",
                [](Provider& p) {
                    p.issuer.reset();
                    p.userinfo_endpoint.reset();
                    p.jwks_uri.reset();
                    p.revocation_endpoint.reset();
                    p.end_session_endpoint.reset();
                },
                "" },
            { "bad end-session URL", [](Provider& p) { p.end_session_endpoint = "https://x/#y"; },
                INVALID_URL },
            { "bad token endpoint", [](Provider& p) { p.token_endpoint = "ftp://x/token"; }, INVALID_URL },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Provider provider = google_endpoints();
            c.change(provider);
            auto checked = check_endpoints(provider);
            if (std::string(c.error).empty()) {
                EXPECT_TRUE(checked) << checked.error().text();
            } else {
                ASSERT_FALSE(checked);
                EXPECT_EQ(checked.error().text(), c.error);
            }
        }
        EXPECT_TRUE(check_endpoints(apple_endpoints()));
    }

    TEST(ProviderPresets, FreshCopies)
    {
        Provider first = google_endpoints();
        Provider second = google_endpoints();
        EXPECT_EQ(first, second);
        first.token_endpoint = "https://changed.example/token";
        EXPECT_EQ(google_endpoints(), second);
        EXPECT_EQ(apple_endpoints().authorization_endpoint, "https://appleid.apple.com/auth/authorize");
        EXPECT_EQ(
            apple_endpoints().scopes_supported, (std::vector<std::string> { "openid", "email", "name" }));
        EXPECT_EQ(google_endpoints().code_challenge_methods_supported,
            (std::vector<std::string> { "plain", "S256" }));
        EXPECT_FALSE(apple_endpoints().userinfo_endpoint);
    }

}
}
