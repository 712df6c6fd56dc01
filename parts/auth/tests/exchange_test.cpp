#include <zub/auth/auth_http.hpp>
#include <zub/auth/base64url.hpp>
#include <zub/auth/flow.hpp>
#include <zub/auth/token_exchange.hpp>

#include "signin_support.hpp"

namespace zub::auth {
namespace {

    using nlohmann::json;
    using test::PythonProvider;
    using test::run_on_loop;
    using zub::testing::run_command;

    const Redirect SCHEME = redirect::AppScheme { "zubtest://signin/done" };

    // What the browser would be sent back with: the provider's Location answer to the URL.
    std::string callback_for(const std::string& authorization_url)
    {
        return run_command("curl -s -o /dev/null -w '%{redirect_url}' '" + authorization_url + "'").output;
    }

    template <class T> T run(Task<T> task)
    {
        std::optional<T> out = run_on_loop(std::move(task));
        if (!out)
            throw std::runtime_error("the task did not finish");
        return std::move(*out);
    }

    class ProviderAnswers : public ::testing::Test {
    protected:
        static void SetUpTestSuite()
        {
            if (test::have_python_jwt())
                s_provider = new PythonProvider("ES256");
        }
        static void TearDownTestSuite()
        {
            delete s_provider;
            s_provider = nullptr;
        }
        void SetUp() override
        {
            if (!s_provider || s_provider->port() == 0)
                GTEST_SKIP() << "no /usr/bin/python3 with python3-jwt";
        }
        static PythonProvider& provider() { return *s_provider; }

        ProviderConfig config(const std::string& token_path = "/token") const
        {
            return ProviderConfig::create(provider().provider(token_path), "app")
                .with_scopes({ "openid", "profile" })
                .with_redirect(SCHEME);
        }

        // A whole sign-in without the browser step: the code comes from the provider's answer.
        Result<TokenSet, AuthError> signed_in(const ProviderConfig& c)
        {
            auto authorization = authorization_url(c);
            EXPECT_TRUE(authorization);
            std::string callback = callback_for(authorization->url);
            return run(finish_sign_in(c, std::move(*authorization), callback));
        }

        static PythonProvider* s_provider;
    };
    PythonProvider* ProviderAnswers::s_provider = nullptr;

    TEST_F(ProviderAnswers, ErrorAnswersInTheProvidersWords)
    {
        struct Case {
            const char* name;
            const char* path;
            const char* text;
        };
        const Case cases[] = {
            { "redirect", "/token-redirect",
                "network: authentication endpoint redirected; use its final URL" },
            { "invalid grant", "/token-invalid-grant", "invalid_grant: bad code" },
            { "plain text", "/token-503-text", "http_503: down for maintenance" },
            { "html page", "/token-503-html", "http_503" },
            { "over 1 MiB", "/token-huge", "network: response exceeds 1048576 bytes" },
            { "empty success", "/revoke",
                "invalid token: response body: EOF while parsing a value at line 1 column 0" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto answer = run(post_form(provider().base() + c.path, { { "grant_type", "x" } }, std::nullopt));
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error().text(), c.text);
        }
        // The redirect's target was never contacted.
        EXPECT_EQ(provider().state()["elsewhere_hits"], 0);
    }

    TEST_F(ProviderAnswers, ARefusedUrlIsNeverContacted)
    {
        auto answer = run(auth_http_send(http::HttpRequest::get("http://192.0.2.1/token")));
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().text(), "invalid request: invalid authentication URL");
    }

    TEST(ProviderErrorBody, Table)
    {
        struct Case {
            const char* name;
            std::uint16_t status;
            std::string body;
            const char* text;
        };
        const Case cases[] = {
            { "error and description", 400, R"({"error":"invalid_grant","error_description":"bad code"})",
                "invalid_grant: bad code" },
            { "error alone", 400, R"({"error":"invalid_grant"})", "invalid_grant" },
            { "number error", 401, R"({"error":5,"error_description":"who"})", "http_401: who" },
            { "json without a string description", 401, R"({"error_description":5})", "http_401" },
            { "short json", 500, "[1]", "http_500" },
            { "plain text", 503, " down for maintenance ", "http_503: down for maintenance" },
            { "empty", 503, "", "http_503" },
            { "399 bytes", 503, std::string(399, 'x'), nullptr },
            { "400 bytes", 503, std::string(400, 'x'), "http_503" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::string expected = c.text ? c.text : "http_503: " + c.body;
            EXPECT_EQ(provider_error_from_body(c.status, c.body).text(), expected);
        }
    }

    Task<Result<TokenSet, AuthError>> parse(
        json value, std::vector<std::string> scopes, std::optional<std::string> refresh_token = std::nullopt)
    {
        Provider p;
        p.authorization_endpoint = "https://id.example/authorize";
        p.token_endpoint = "https://id.example/token";
        return parse_token_response(std::move(value), std::nullopt, std::move(refresh_token),
            ProviderConfig::create(std::move(p), "app").with_scopes(std::move(scopes)));
    }

    TEST(TokenResponse, ExpiryAndDefaults)
    {
        struct Case {
            const char* name;
            json expires_in;
            bool expires;
        };
        const Case cases[] = {
            { "number", 3600, true },
            { "string", "3600", true },
            { "plus", "+3600", true },
            { "minus", "-5", false },
            { "exponent", "1e3", false },
            { "fraction text", "3600.5", false },
            { "fraction", 36.5, false },
            { "negative", -5, false },
            { "plus alone", "+", false },
            { "space", " 3600", false },
            { "overflow", "18446744073709551616", false },
            { "too far", "18446744073709551615", false },
            { "null", nullptr, false },
            { "boolean", true, false },
        };
        std::vector<std::chrono::system_clock::time_point> hour;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto tokens
                = run(parse(json { { "access_token", "a" }, { "expires_in", c.expires_in } }, { "profile" }));
            ASSERT_TRUE(tokens) << tokens.error().text();
            EXPECT_EQ(bool(tokens->expires_at), c.expires);
            if (tokens->expires_at && c.expires_in != json(0)) {
                hour.push_back(*tokens->expires_at);
                auto left = tokens->expires_in();
                ASSERT_TRUE(left);
                EXPECT_NEAR(std::chrono::duration<double>(*left).count(), 3600.0, 5.0);
            }
            EXPECT_EQ(tokens->token_type, "Bearer");
        }
        ASSERT_EQ(hour.size(), 3u);
        EXPECT_LT(hour[2] - hour[0], std::chrono::seconds(2));

        auto lower = run(parse(json { { "access_token", "a" }, { "token_type", "bearer" } }, { "profile" }));
        ASSERT_TRUE(lower);
        EXPECT_EQ(lower->token_type, "bearer");
        EXPECT_FALSE(lower->expires_in());
    }

    TEST(TokenResponse, ShapesAndTheOpenidRule)
    {
        auto number = run(parse(json { { "access_token", 5 } }, { "profile" }));
        ASSERT_FALSE(number);
        EXPECT_TRUE(number.error().text().starts_with(
            "invalid token: token response: invalid type: integer `5`, expected a string"))
            << number.error().text();
        auto missing = run(parse(json { { "token_type", "Bearer" } }, { "profile" }));
        ASSERT_FALSE(missing);
        EXPECT_TRUE(
            missing.error().text().starts_with("invalid token: token response: missing field `access_token`"))
            << missing.error().text();
        auto array = run(parse(json::array({ "a", nullptr, "60", "r" }), { "profile" }));
        ASSERT_TRUE(array) << array.error().text();
        EXPECT_EQ(array->refresh_token, "r");
        EXPECT_TRUE(array->expires_at);

        auto first = run(parse(json { { "access_token", "a" } }, { "openid", "email" }));
        ASSERT_FALSE(first);
        EXPECT_EQ(first.error().text(), "invalid token: openid was asked for but no ID token came back");
        auto without_openid = run(parse(json { { "access_token", "a" } }, { "email" }));
        ASSERT_TRUE(without_openid);
        EXPECT_FALSE(without_openid->claims);
        auto refreshed = run(parse(json { { "access_token", "a" } }, { "openid" }, "old-refresh"));
        ASSERT_TRUE(refreshed) << refreshed.error().text();
        EXPECT_EQ(refreshed->refresh_token, "old-refresh");
        auto replaced = run(
            parse(json { { "access_token", "a" }, { "refresh_token", "new" } }, { "openid" }, "old-refresh"));
        ASSERT_TRUE(replaced);
        EXPECT_EQ(replaced->refresh_token, "new");

        std::string token = base64url_encode(std::string_view(R"({"alg":"ES256"})")) + "."
            + base64url_encode(std::string_view("{}")) + ".c2ln";
        auto no_keys = run(parse(json { { "access_token", "a" }, { "id_token", token } }, { "profile" }));
        ASSERT_FALSE(no_keys);
        EXPECT_EQ(no_keys.error().text(), "invalid token: the provider publishes no keys (jwks_uri)");
    }

    TEST_F(ProviderAnswers, CodeExchangeVerifiesTheIdToken)
    {
        ProviderConfig c = config();
        auto tokens = signed_in(c);
        ASSERT_TRUE(tokens) << tokens.error().text();
        ASSERT_TRUE(tokens->claims);
        EXPECT_EQ(tokens->claims->sub, "user-1");
        EXPECT_TRUE(tokens->id_token);
        EXPECT_TRUE(tokens->refresh_token);
        EXPECT_EQ(tokens->scope, "openid profile");
        // The form of the exchange, in its order.
        json log = provider().state()["log"];
        std::string body = log.back()["body"];
        EXPECT_TRUE(body.starts_with("client_id=app&grant_type=authorization_code&code=")) << body;
        EXPECT_NE(body.find("&redirect_uri=zubtest%3A%2F%2Fsignin%2Fdone&code_verifier="), std::string::npos)
            << body;
        EXPECT_EQ(log.back()["content_type"], "application/x-www-form-urlencoded");
        EXPECT_EQ(log.back()["accept"], "application/json");
    }

    TEST_F(ProviderAnswers, AWrongNonceFails)
    {
        auto tokens = signed_in(config("/token-wrong-nonce"));
        ASSERT_FALSE(tokens);
        EXPECT_EQ(tokens.error().text(), "invalid token: nonce does not match");
    }

    TEST_F(ProviderAnswers, ARotatedKeyIsFoundByTheBypassingDownload)
    {
        ProviderConfig c = config();
        ASSERT_TRUE(signed_in(c));
        int before = provider().state()["jwks_hits"];
        // Fresh cache: a second sign-in downloads nothing.
        ASSERT_TRUE(signed_in(c));
        EXPECT_EQ(provider().state()["jwks_hits"], before);
        provider().rotate_key();
        auto rotated = signed_in(c);
        ASSERT_TRUE(rotated) << rotated.error().text();
        EXPECT_EQ(provider().state()["jwks_hits"], before + 1);
        // The fresh set is cached for the next one.
        ASSERT_TRUE(signed_in(c));
        EXPECT_EQ(provider().state()["jwks_hits"], before + 1);
        // An entry older than an hour is downloaded again.
        detail::age_jwks_cache_entry(*c.provider.jwks_uri, std::chrono::seconds(3601));
        ASSERT_TRUE(signed_in(c));
        EXPECT_EQ(provider().state()["jwks_hits"], before + 2);
    }

    TEST_F(ProviderAnswers, RefreshUserinfoAndRevoke)
    {
        ProviderConfig c = config();
        auto tokens = signed_in(c);
        ASSERT_TRUE(tokens) << tokens.error().text();
        auto refreshed = run(refresh(c, *tokens->refresh_token));
        ASSERT_TRUE(refreshed) << refreshed.error().text();
        EXPECT_EQ(refreshed->refresh_token, tokens->refresh_token);
        EXPECT_NE(refreshed->access_token, tokens->access_token);
        EXPECT_TRUE(refreshed->claims);
        EXPECT_TRUE(refreshed->expires_at);

        auto info = run(userinfo(c, refreshed->access_token));
        ASSERT_TRUE(info) << info.error().text();
        EXPECT_EQ((*info)["sub"], "user-1");
        auto refused = run(userinfo(c, "not-issued"));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text(), "invalid_token");

        ASSERT_TRUE(run(revoke(c, refreshed->access_token, "access_token")));
        json last = provider().state()["log"].back();
        EXPECT_EQ(
            last["body"], "client_id=app&token=" + refreshed->access_token + "&token_type_hint=access_token");
        EXPECT_TRUE(last["authorization"].is_null());
        // No Accept of ours (the transport's default "*/*" only).
        EXPECT_NE(last["accept"], "application/json");

        ProviderConfig confidential = c;
        confidential.client_secret = "s3cret-client";
        ASSERT_TRUE(run(revoke(confidential, "tok", "access_token")));
        last = provider().state()["log"].back();
        EXPECT_EQ(last["body"], "token=tok&token_type_hint=access_token");
        EXPECT_EQ(last["authorization"], "Basic YXBwOnMzY3JldC1jbGllbnQ=");

        ProviderConfig bare = c;
        bare.provider.userinfo_endpoint.reset();
        bare.provider.revocation_endpoint.reset();
        EXPECT_EQ(run(userinfo(bare, "x")).error(), AuthError::unsupported());
        EXPECT_EQ(run(revoke(bare, "x", "access_token")).error(), AuthError::unsupported());
    }

    TEST_F(ProviderAnswers, AConfidentialClientAuthenticatesWithBasic)
    {
        ProviderConfig c = config();
        c.client_secret = "s3cret-client";
        auto tokens = signed_in(c);
        ASSERT_TRUE(tokens) << tokens.error().text();
        json last = provider().state()["log"].back();
        EXPECT_TRUE(std::string(last["body"]).starts_with("grant_type=authorization_code&code="))
            << last["body"];
    }

}
}
