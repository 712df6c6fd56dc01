#include <zub/auth/authorization.hpp>
#include <zub/auth/base64url.hpp>
#include <zub/auth/digest.hpp>
#include <zub/auth/form.hpp>

#include <gtest/gtest.h>

#include <regex>

namespace zub::auth {
namespace {

    Provider example_provider()
    {
        Provider p;
        p.issuer = "https://id.example";
        p.authorization_endpoint = "https://id.example/authorize";
        p.token_endpoint = "https://id.example/token";
        return p;
    }

    const std::string* param(const FormPairs& pairs, std::string_view name)
    {
        for (const auto& pair : pairs)
            if (pair.first == name)
                return &pair.second;
        return nullptr;
    }

    TEST(AuthorizationUrl, TheExampleIsByteExact)
    {
        ProviderConfig config = ProviderConfig::create(example_provider(), "app")
                                    .with_scopes({ "openid", "profile" })
                                    .with_redirect(redirect::Loopback { "/callback", 5000 });
        auto made = authorization_url(config);
        if (!made && made.error().kind() == AuthError::Kind::Platform)
            GTEST_SKIP() << "port 5000 is in use here: " << made.error().text();
        ASSERT_TRUE(made) << made.error().text();
        const std::regex shape(
            "https://id\\.example/authorize\\?response_type=code&client_id=app"
            "&redirect_uri=http%3A%2F%2F127\\.0\\.0\\.1%3A5000%2Fcallback&scope=openid%20profile"
            "&state=([A-Za-z0-9_-]{32})&nonce=([A-Za-z0-9_-]{32})"
            "&code_challenge=([A-Za-z0-9_-]{43})&code_challenge_method=S256");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(made->url, match, shape)) << made->url;
        EXPECT_EQ(match[1].str(), made->state);
        EXPECT_EQ(match[2].str(), *made->nonce);
        ASSERT_TRUE(made->code_verifier);
        EXPECT_EQ(made->code_verifier->size(), 64u);
        // The challenge is the unpadded base64url SHA-256 of the verifier's text.
        EXPECT_EQ(match[3].str(), base64url_encode(ByteView(sha256(*made->code_verifier))));
        EXPECT_EQ(made->redirect_uri, "http://127.0.0.1:5000/callback");
        ASSERT_TRUE(made->listener);
        EXPECT_EQ(made->listener->port(), 5000);
        EXPECT_EQ(made->config, config);
    }

    struct AuthorizationUrlCase {
        const char* name;
        void (*change)(ProviderConfig&);
        bool nonce;
        bool verifier;
        const char* error; // empty: accepted
    };

    TEST(AuthorizationUrl, ChecksAndOptionalPairs)
    {
        const char* OVERRIDE = "invalid request: authorization parameters cannot override protocol fields";
        const AuthorizationUrlCase cases[] = {
            { "profile without PKCE",
                [](ProviderConfig& c) {
                    c.scopes = { "profile" };
                    c.use_pkce = false;
                },
                false, false, "" },
            { "OpenID is not openid", [](ProviderConfig& c) { c.scopes = { "OpenID" }; }, false, true, "" },
            { "empty client id", [](ProviderConfig& c) { c.client_id.clear(); }, false, false,
                "invalid request: the client id is empty" },
            { "state in the endpoint",
                [](ProviderConfig& c) {
                    c.provider.authorization_endpoint = "https://id.example/authorize?state=x";
                },
                false, false, OVERRIDE },
            { "redirect_uri parameter",
                [](ProviderConfig& c) { c.parameter("redirect_uri", "https://evil.example"); }, false, false,
                OVERRIDE },
            { "state parameter", [](ProviderConfig& c) { c.parameter("state", "x"); }, false, false,
                OVERRIDE },
            { "State parameter", [](ProviderConfig& c) { c.parameter("State", "x"); }, true, true, "" },
            { "public http jwks", [](ProviderConfig& c) { c.provider.jwks_uri = "http://id.example/jwks"; },
                false, false, "invalid request: invalid authentication URL" },
            { "scheme redirect", [](ProviderConfig& c) { c.redirect = redirect::AppScheme { "myapp:cb" }; },
                false, false,
                "invalid request: a scheme redirect is `<scheme>://<path>` with the app's own scheme" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ProviderConfig config = ProviderConfig::create(example_provider(), "app");
            c.change(config);
            auto made = authorization_url(config);
            if (std::string(c.error).size()) {
                ASSERT_FALSE(made);
                EXPECT_EQ(made.error().text(), c.error);
                continue;
            }
            ASSERT_TRUE(made) << made.error().text();
            FormPairs pairs = query_pairs(made->url);
            EXPECT_EQ(bool(made->nonce), c.nonce);
            EXPECT_EQ(bool(param(pairs, "nonce")), c.nonce);
            EXPECT_EQ(bool(made->code_verifier), c.verifier);
            EXPECT_EQ(bool(param(pairs, "code_challenge")), c.verifier);
            EXPECT_EQ(bool(param(pairs, "code_challenge_method")), c.verifier);
        }
    }

    TEST(AuthorizationUrl, EndpointQueryAndParametersKeepTheirPlace)
    {
        ProviderConfig config = ProviderConfig::create(example_provider(), "app")
                                    .with_scopes({})
                                    .with_redirect(redirect::AppScheme { "myapp://cb" })
                                    .parameter("prompt", "consent")
                                    .parameter("login_hint", "a b");
        config.provider.authorization_endpoint = "https://id.example/authorize?tenant=x";
        auto made = authorization_url(config);
        ASSERT_TRUE(made) << made.error().text();
        EXPECT_TRUE(
            made->url.starts_with("https://id.example/authorize?tenant=x&response_type=code&client_id=app"
                                  "&redirect_uri=myapp%3A%2F%2Fcb&scope=&state="))
            << made->url;
        EXPECT_TRUE(made->url.ends_with("&code_challenge_method=S256&prompt=consent&login_hint=a%20b"))
            << made->url;
        EXPECT_FALSE(made->listener);
    }

    TEST(AuthorizationUrl, TwoCallsDrawDifferentValues)
    {
        ProviderConfig config = ProviderConfig::create(example_provider(), "app");
        auto first = authorization_url(config);
        auto second = authorization_url(config);
        ASSERT_TRUE(first && second);
        EXPECT_NE(first->state, second->state);
        EXPECT_NE(*first->nonce, *second->nonce);
        EXPECT_NE(*first->code_verifier, *second->code_verifier);
        EXPECT_NE(first->url, second->url);
        EXPECT_NE(first->redirect_uri, second->redirect_uri); // two listeners, two ports
    }

    Authorization pending(std::string redirect_uri, std::string state, std::optional<std::string> issuer)
    {
        Authorization a;
        a.config = ProviderConfig::create(example_provider(), "app");
        a.config.provider.issuer = std::move(issuer);
        a.redirect_uri = std::move(redirect_uri);
        a.state = std::move(state);
        return a;
    }

    struct CallbackCase {
        const char* name;
        const char* url;
        std::optional<std::string> issuer;
        const char* result; // the code, or the error's text
        bool ok;
    };

    TEST(CallbackValidation, Table)
    {
        const std::string state = "S0123456789abcdefghijklmnopqrstu";
        const std::string near = "S0123456789abcdefghijklmnopqrstv";
        const std::string base = "http://127.0.0.1:5000/callback";
        const std::string mismatch = "the callback's state does not match";
        const std::string dup = "invalid request: duplicate authorization response parameter";
        const std::string issuer = "https://id.example";
        const std::vector<std::tuple<std::string, std::string, std::optional<std::string>, std::string, bool>>
            cases = {
                { "right state", base + "?code=abc&state=" + state, issuer, "abc", true },
                { "state twice", base + "?code=abc&state=" + state + "&state=" + state, issuer, dup, false },
                { "code twice", base + "?code=abc&code=abd&state=" + state, issuer, dup, false },
                { "other name twice", base + "?code=abc&state=" + state + "&x=1&x=2", issuer, dup, false },
                { "no state", base + "?code=abc", issuer, mismatch, false },
                { "error without state", base + "?error=access_denied", issuer, mismatch, false },
                { "last byte differs", base + "?code=abc&state=" + near, issuer, mismatch, false },
                { "shorter state", base + "?code=abc&state=" + state.substr(0, 31), issuer, mismatch, false },
                { "access denied", base + "?error=access_denied&error_description=no&state=" + state, issuer,
                    "access_denied: no", false },
                { "access denied plain", base + "?error=access_denied&state=" + state, issuer,
                    "access_denied", false },
                { "code and error", base + "?code=abc&error=x&state=" + state, issuer,
                    "invalid request: authorization response contains both code and error", false },
                { "empty code", base + "?code=&state=" + state, issuer,
                    "invalid request: the callback carries no code", false },
                { "no code", base + "?state=" + state, issuer,
                    "invalid request: the callback carries no code", false },
                { "right iss", base + "?code=abc&state=" + state + "&iss=https%3A%2F%2Fid.example", issuer,
                    "abc", true },
                { "wrong iss", base + "?code=abc&state=" + state + "&iss=https%3A%2F%2Fevil.example", issuer,
                    "invalid request: authorization response issuer mismatch", false },
                { "iss without issuer", base + "?code=abc&state=" + state + "&iss=https%3A%2F%2Fid.example",
                    std::nullopt, "invalid request: authorization response issuer mismatch", false },
                { "no iss without issuer", base + "?code=abc&state=" + state, std::nullopt, "abc", true },
                { "another port first", "http://127.0.0.1:5001/callback?code=abc&state=x&state=y", issuer,
                    "invalid request: the callback is not for this request's redirect", false },
                { "fragment", base + "#code=abc&state=" + state, issuer,
                    "invalid request: the callback is not for this request's redirect", false },
            };
        for (const auto& [name, url, iss, result, ok] : cases) {
            SCOPED_TRACE(name);
            Authorization a = pending(base, state, iss);
            auto code = validate_callback(a, url);
            ASSERT_EQ(bool(code), ok) << (code ? *code : code.error().text());
            EXPECT_EQ(ok ? *code : code.error().text(), result);
        }
    }

    TEST(CallbackValidation, ClientBinding)
    {
        Authorization a = pending("http://127.0.0.1:5000/callback", "S", std::nullopt);
        a.config.scopes = { "openid", "profile" };
        ProviderConfig same = a.config;
        EXPECT_TRUE(check_client_binding(a, same));
        const std::vector<std::pair<std::string, void (*)(ProviderConfig&)>> changes = {
            { "scope order",
                [](ProviderConfig& c) {
                    c.scopes = { "profile", "openid" };
                } },
            { "callback timeout", [](ProviderConfig& c) { c.callback_timeout = std::chrono::seconds(1); } },
            { "redirect", [](ProviderConfig& c) { c.redirect = redirect::Loopback {}; } },
            { "pkce", [](ProviderConfig& c) { c.use_pkce = false; } },
            { "secret", [](ProviderConfig& c) { c.client_secret = "x"; } },
        };
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(name);
            ProviderConfig other = a.config;
            change(other);
            auto bound = check_client_binding(a, other);
            ASSERT_FALSE(bound);
            EXPECT_EQ(bound.error().text(),
                "invalid request: authorization belongs to a different client configuration");
        }
    }

}
}
