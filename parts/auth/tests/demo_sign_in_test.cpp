// A whole interactive sign-in against the demo provider of this library, with curl as the browser:
// once with the consent page filled in for the second account and posted to "/decision", once
// approved for the first account without a page.

#include <zub/auth/demo_provider.hpp>
#include <zub/auth/flow.hpp>

#include "signin_support.hpp"

#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/runtime/core_state.hpp>

#include <regex>
#include <thread>

namespace zub::auth {
namespace {

    using test::run_on_loop;
    using zub::testing::run_command;

    // The browser: GET the authorization URL; on a consent page, post the decision for `user` and
    // follow the redirect to the loopback listener.
    void consent_as(const std::string& url, const std::string& user)
    {
        std::string page = run_command("curl -s --max-time 20 '" + url + "'").output;
        std::smatch match;
        if (!std::regex_search(page, match, std::regex("name=\"request\" value=\"([^\"]+)\"")))
            return;
        size_t path = url.find("/authorize");
        std::string base = url.substr(0, path);
        run_command("curl -s -L --max-time 20 -o /dev/null --data-urlencode 'request=" + match[1].str()
            + "' -d decision=allow -d user=" + user + " '" + base + "/decision'");
    }

    class Browser {
    public:
        Browser(core::HeadlessToolkit& toolkit, bool consent)
            : m_toolkit(toolkit)
            , m_consent(consent)
        {
        }

        ~Browser()
        {
            for (auto& visit : m_visits)
                visit.join();
        }
        void operator()()
        {
            while (m_seen < m_toolkit.opened_urls.size()) {
                std::string url = m_toolkit.opened_urls[m_seen++];
                if (m_consent)
                    m_visits.emplace_back([url] { consent_as(url, "alan"); });
                else
                    m_visits.emplace_back(
                        [url] { run_command("curl -s -L --max-time 20 -o /dev/null '" + url + "'"); });
            }
        }

    private:
        core::HeadlessToolkit& m_toolkit;
        bool m_consent;
        size_t m_seen { 0 };
        std::vector<std::thread> m_visits;
    };

    void sign_in_at_demo(bool consent)
    {
        DemoConfig demo = DemoConfig::standard();
        if (!consent)
            demo.auto_approve = demo.accounts.front().subject;
        auto started = DemoProvider::start(demo);
        ASSERT_TRUE(started) << started.error().text();
        ProviderConfig config = ProviderConfig::create(started->metadata(), started->client_id())
                                    .with_scopes({ "openid", "profile", "email" });
        test::TestLoop::install();
        std::thread ui([&] {
            auto tree = core::make_headless_tree(400, 300);
            core::HeadlessToolkit& toolkit = core::headless_toolkit(*tree);
            core::install_tree(std::move(tree));
            {
                Browser browser(toolkit, consent);
                auto tokens = run_on_loop(sign_in(config), std::ref(browser));
                ASSERT_TRUE(tokens);
                ASSERT_TRUE(*tokens) << (*tokens).error().text();
                ASSERT_TRUE((*tokens)->claims);
                EXPECT_EQ((*tokens)->claims->sub, consent ? "alan" : demo.accounts.front().subject);
                EXPECT_EQ((*tokens)->claims->iss, started->issuer());
                auto refreshed = run_on_loop(refresh(config, *(*tokens)->refresh_token));
                ASSERT_TRUE(refreshed && *refreshed) << (*refreshed).error().text();
                auto info = run_on_loop(userinfo(config, (*refreshed)->access_token));
                ASSERT_TRUE(info && *info) << (*info).error().text();
                EXPECT_EQ((**info)["sub"], (*tokens)->claims->sub);
                auto revoked = run_on_loop(revoke(config, (*refreshed)->access_token, "access_token"));
                ASSERT_TRUE(revoked && *revoked) << (*revoked).error().text();
                auto after = run_on_loop(userinfo(config, (*refreshed)->access_token));
                ASSERT_TRUE(after);
                EXPECT_FALSE(*after);
            }
            core::install_tree(nullptr);
        });
        ui.join();
    }

    TEST(DemoSignIn, ThroughTheConsentPage) { sign_in_at_demo(true); }

    TEST(DemoSignIn, ApprovedWithoutAPage) { sign_in_at_demo(false); }

}
}
