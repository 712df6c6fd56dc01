#include <zub/auth/flow.hpp>
#include <zub/auth/loopback.hpp>

#include "signin_support.hpp"

#include <zub/core/environment/urls.hpp>
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/reactive/log.hpp>

#include <thread>

namespace zub::auth {
namespace {

    using nlohmann::json;
    using test::PythonProvider;
    using test::run_on_loop;
    using zub::testing::run_command;

    // Runs `body` on a new thread standing for the UI thread, with a headless tree installed so
    // that the open-URL path reaches its toolkit.
    template <class F> void on_ui_thread(F body)
    {
        test::TestLoop::install();
        std::thread ui([&] {
            auto tree = core::make_headless_tree(400, 300);
            core::HeadlessToolkit& toolkit = core::headless_toolkit(*tree);
            core::install_tree(std::move(tree));
            body(toolkit);
            core::install_tree(nullptr);
        });
        ui.join();
    }

    // The browser: every URL the toolkit was asked to open is fetched by curl, following the
    // provider's redirect to the loopback listener.
    class CurlBrowser {
    public:
        explicit CurlBrowser(core::HeadlessToolkit& toolkit)
            : m_toolkit(toolkit)
        {
        }
        ~CurlBrowser()
        {
            for (auto& visit : m_visits)
                visit.join();
        }
        void operator()()
        {
            while (m_seen < m_toolkit.opened_urls.size()) {
                std::string url = m_toolkit.opened_urls[m_seen++];
                m_visits.emplace_back(
                    [url] { run_command("curl -s -L --max-time 20 -o /dev/null '" + url + "'"); });
            }
        }

    private:
        core::HeadlessToolkit& m_toolkit;
        size_t m_seen { 0 };
        std::vector<std::thread> m_visits;
    };

    class SignInFlow : public ::testing::TestWithParam<const char*> {
    protected:
        void SetUp() override
        {
            if (!test::have_python_jwt())
                GTEST_SKIP() << "no /usr/bin/python3 with python3-jwt";
            m_provider = std::make_unique<PythonProvider>(GetParam());
            ASSERT_NE(m_provider->port(), 0);
        }
        ProviderConfig config() const
        {
            return ProviderConfig::create(m_provider->provider(), "app")
                .with_scopes({ "openid", "profile", "email" });
        }
        std::unique_ptr<PythonProvider> m_provider;
    };

    TEST_P(SignInFlow, TheBrowserComesBackThroughTheLoopbackListener)
    {
        on_ui_thread([&](core::HeadlessToolkit& toolkit) {
            CurlBrowser browser(toolkit);
            auto tokens = run_on_loop(sign_in(config()), std::ref(browser));
            ASSERT_TRUE(tokens);
            ASSERT_TRUE(*tokens) << (*tokens).error().text();
            ASSERT_EQ(toolkit.opened_urls.size(), 1u);
            EXPECT_NE(
                toolkit.opened_urls[0].find("&redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);
            const TokenSet& set = **tokens;
            ASSERT_TRUE(set.claims);
            EXPECT_EQ(set.claims->sub, "user-1");
            EXPECT_EQ(set.claims->email, "ada@example.test");
            EXPECT_EQ(set.claims->iss, m_provider->base());

            auto refreshed = run_on_loop(refresh(config(), *set.refresh_token));
            ASSERT_TRUE(refreshed && *refreshed) << (*refreshed).error().text();
            EXPECT_EQ((*refreshed)->refresh_token, set.refresh_token);
            auto info = run_on_loop(userinfo(config(), (*refreshed)->access_token));
            ASSERT_TRUE(info && *info);
            EXPECT_EQ((**info)["sub"], "user-1");
        });
    }

    INSTANTIATE_TEST_SUITE_P(Algorithms, SignInFlow, ::testing::Values("RS256", "ES256"));

    TEST(SignInFlowChecks, AnEmptyClientIdOpensNothing)
    {
        on_ui_thread([&](core::HeadlessToolkit& toolkit) {
            Provider p;
            p.authorization_endpoint = "https://id.example/authorize";
            p.token_endpoint = "https://id.example/token";
            // A port known to be free: the sign-in would bind it if it bound anything.
            std::uint16_t port = 0;
            {
                auto probe = LoopbackListener::bind("", 0);
                ASSERT_TRUE(probe);
                port = probe->port();
            }
            ProviderConfig config
                = ProviderConfig::create(p, "").with_redirect(redirect::Loopback { "/callback", port });
            Task<TokenResult> task = sign_in(config);
            EXPECT_TRUE(LoopbackListener::bind("", port)) << "a port was bound";
            auto result = run_on_loop(std::move(task));
            ASSERT_TRUE(result && !*result);
            EXPECT_EQ((*result).error().text(), "invalid request: the client id is empty");
            EXPECT_TRUE(toolkit.opened_urls.empty());
        });
    }

    TEST(SignInFlowChecks, ADroppedSignInFreesItsPort)
    {
        on_ui_thread([&](core::HeadlessToolkit& toolkit) {
            Provider p;
            p.authorization_endpoint = "https://id.example/authorize";
            p.token_endpoint = "https://id.example/token";
            std::uint16_t port = 0;
            {
                auto probe = LoopbackListener::bind("", 0);
                ASSERT_TRUE(probe);
                port = probe->port();
            }
            {
                Task<TokenResult> task = sign_in(
                    ProviderConfig::create(p, "app").with_redirect(redirect::Loopback { "/callback", port }));
                auto taken = LoopbackListener::bind("", port);
                ASSERT_FALSE(taken) << "the sign-in bound no port";
                EXPECT_TRUE(taken.error().text().starts_with("platform error: loopback listener: "));
            }
            EXPECT_TRUE(LoopbackListener::bind("", port));
            EXPECT_TRUE(toolkit.opened_urls.empty());
        });
    }

    TEST(SignInFlowChecks, ALoopbackSignInTimesOut)
    {
        on_ui_thread([&](core::HeadlessToolkit& toolkit) {
            Provider p;
            p.authorization_endpoint = "https://id.example/authorize";
            p.token_endpoint = "https://id.example/token";
            ProviderConfig config = ProviderConfig::create(p, "app");
            config.callback_timeout = std::chrono::seconds(1);
            auto result = run_on_loop(sign_in(config));
            ASSERT_TRUE(result && !*result);
            EXPECT_EQ((*result).error(), AuthError::timed_out());
            EXPECT_EQ(toolkit.opened_urls.size(), 1u);
        });
    }

    TEST(SignInFlowChecks, ANewerSchemeSignInCancelsTheOlderOne)
    {
        if (!test::have_python_jwt())
            GTEST_SKIP() << "no /usr/bin/python3 with python3-jwt";
        PythonProvider provider("ES256");
        on_ui_thread([&](core::HeadlessToolkit& toolkit) {
            ProviderConfig config = ProviderConfig::create(provider.provider(), "app")
                                        .with_redirect(redirect::AppScheme { "zubtest://signin/done" });
            std::optional<TokenResult> first, second;
            auto keep = [](Task<TokenResult> inner, std::optional<TokenResult>& out) -> LocalTask {
                out.emplace(co_await std::move(inner));
            };
            zub::testing::spawn_task(keep(sign_in(config), first));
            zub::testing::spawn_task(keep(sign_in(config), second));
            for (int i = 0; i < 50 && !first; ++i)
                test::TestLoop::run_turn();
            ASSERT_TRUE(first);
            EXPECT_EQ(first->error(), AuthError::cancelled());
            ASSERT_EQ(toolkit.opened_urls.size(), 2u);
            EXPECT_FALSE(second);

            // A callback for another redirect is left to the core; the right one completes.
            core::post_open_url("zubtest://other/done?code=x&state=y");
            std::string location
                = run_command("curl -s -o /dev/null -w '%{redirect_url}' '" + toolkit.opened_urls[1] + "'")
                      .output;
            ASSERT_TRUE(location.starts_with("zubtest://signin/done?code=")) << location;
            core::post_open_url(location);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!second && std::chrono::steady_clock::now() < deadline)
                if (test::TestLoop::run_turn() == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_TRUE(second);
            ASSERT_TRUE(*second) << second->error().text();
            EXPECT_TRUE((*second)->claims);
        });
    }

    TEST(SignInFlowChecks, NativeSignInsAreUnsupported)
    {
        auto apple = run_on_loop(apple_sign_in({}));
        ASSERT_TRUE(apple);
        EXPECT_EQ((*apple).error().text(), "not supported on this platform");
        auto google = run_on_loop(google_sign_in({}));
        ASSERT_TRUE(google);
        EXPECT_EQ((*google).error().text(), "not supported on this platform");
    }

    TEST(SignInFlowChecks, ATraceLogNamesNoSecret)
    {
        if (!test::have_python_jwt())
            GTEST_SKIP() << "no /usr/bin/python3 with python3-jwt";
        PythonProvider provider("RS256");
        const log::Level previous = log::max_level();
        zub::testing::ScopedEnv level("ZUB_LOG", "trace");
        log::init_logging();
        std::string captured;
        std::optional<TokenResult> tokens;
        std::optional<TokenResult> refreshed;
        ProviderConfig config = ProviderConfig::create(provider.provider(), "app");
        config.client_secret = "s3cret-client";
        {
            zub::testing::StderrCapture capture;
            on_ui_thread([&](core::HeadlessToolkit& toolkit) {
                CurlBrowser browser(toolkit);
                tokens = run_on_loop(sign_in(config), std::ref(browser));
                if (tokens && *tokens) {
                    refreshed = run_on_loop(refresh(config, *(*tokens)->refresh_token));
                    run_on_loop(userinfo(config, (*tokens)->access_token));
                    run_on_loop(revoke(config, (*tokens)->access_token, "access_token"));
                }
            });
            captured = capture.text();
        }
        log::set_max_level(previous);
        ASSERT_TRUE(tokens && *tokens) << (*tokens).error().text();
        ASSERT_TRUE(refreshed && *refreshed);
        EXPECT_NE(captured.find("TRACE"), std::string::npos) << "nothing was logged";
        // The code and the verifier, as the provider received them.
        std::vector<std::string> secrets = { "s3cret-client", (*tokens)->access_token,
            *(*tokens)->refresh_token, *(*tokens)->id_token, (*refreshed)->access_token };
        const json recorded = provider.state();
        for (const json& post : recorded["log"]) {
            for (const auto& [name, value] : form_pairs(std::string(post["body"])))
                if (name == "code" || name == "code_verifier")
                    secrets.push_back(value);
            if (post["authorization"].is_string())
                secrets.push_back(std::string(post["authorization"]).substr(6));
        }
        ASSERT_GE(secrets.size(), 8u) << recorded.dump();
        for (const std::string& secret : secrets) {
            SCOPED_TRACE(secret);
            EXPECT_EQ(captured.find(secret.substr(0, 12)), std::string::npos);
            EXPECT_EQ(captured.find(secret.substr(secret.size() - 12)), std::string::npos);
        }
    }

}
}
