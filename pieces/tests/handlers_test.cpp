#include <zub/core/environment/urls.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/pieces/handlers.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;

    class Links : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            zub::core::set_application_url_scheme("vitrello");
            zub::core::NavStackEntry routes;
            auto take = [this](std::string_view segment) {
                log.push_back("route " + std::string(segment));
                return true;
            };
            routes.show = take;
            routes.push = take;
            routes.back = [] { return false; };
            routes.current = [] { return std::string(); };
            routes.path = [] { return std::vector<std::string> {}; };
            routes.activation = [] { return uint64_t(1); };
            routes.is_active = [] { return true; };
            zub::core::register_route_handler(std::move(routes));
        }
        void TearDown() override
        {
            zub::core::set_application_url_scheme("");
            zub::core::reset_navigation();
            PieceTest::TearDown();
        }
        std::vector<std::string> log;
    };

    TEST_F(Links, TheLinkRuleRoutesOpensOrRefuses)
    {
        struct Case {
            const char* name;
            std::string target;
            bool app_closure;
            std::vector<std::string> expected;
        };
        const Case cases[] = {
            { "hash route navigates", "#settings", false, { "route settings" } },
            { "web address opens", "https://example.org/a", false, { "open https://example.org/a" } },
            { "mail opens", "mailto:someone@example.org", false, { "open mailto:someone@example.org" } },
            { "own scheme opens", "vitrello://page", false, { "open vitrello://page" } },
            { "file scheme refused", "file:///etc/passwd", false, {} },
            { "script scheme refused", "javascript:alert(1)", false, {} },
            { "empty target refused", "", false, {} },
            { "app closure takes a route", "#settings", true, { "app #settings" } },
            { "app closure takes a url", "https://example.org", true, { "app https://example.org" } },
        };
        for (const Case& c : cases) {
            log.clear();
            LinkTarget link { c.target, nullptr };
            if (c.app_closure)
                link.app_link = std::make_shared<const std::function<void(const std::string&)>>(
                    [this](const std::string& text) { log.push_back("app " + text); });
            toolkit->opened_urls.clear();
            follow_link(link);
            for (const std::string& url : toolkit->opened_urls)
                log.push_back("open " + url);
            EXPECT_EQ(log, c.expected) << c.name;
        }
    }

    TEST_F(Links, LabelLinksAndTapsFollowTheRule)
    {
        NodeId with_target = leaf(root(), "zub.label");
        NodeId without_target = leaf(root(), "zub.label");
        install_label_links(with_target, LinkTarget { "#about", nullptr }, nullptr);
        install_label_links(without_target, std::nullopt, nullptr);
        post(with_target, NativeEvent::tap_at(1, 1));
        post(without_target, NativeEvent::tap_at(1, 1)); // ignored: no target of its own
        post(without_target,
            NativeEvent {
                zub::core::EventKind::LinkActivated, zub::core::payload::Text { "https://a.example" } });
        for (const std::string& url : toolkit->opened_urls)
            log.push_back("open " + url);
        EXPECT_EQ(log, (std::vector<std::string> { "route about", "open https://a.example" }));
    }

    TEST(TextSelection, OffsetsAreClampedAndMustLieOnCharacterBoundaries)
    {
        struct Case {
            const char* name;
            uint64_t start, end;
            TextSelection expected;
        };
        const std::string text = "h\xc3\xa9llo"; // é takes two bytes
        const Case cases[] = {
            { "whole two-byte character", 1, 3, { "\xc3\xa9", 1, 3 } },
            { "end inside the character", 1, 2, {} },
            { "start inside the character", 2, 4, {} },
            { "end before start", 3, 1, {} },
            { "empty range", 2, 2, {} },
            { "past the end is clamped", 3, 99, { "llo", 3, 6 } },
            { "whole text", 0, 6, { text, 0, 6 } },
        };
        for (const Case& c : cases)
            EXPECT_EQ(select_text(text, c.start, c.end), c.expected) << c.name;
    }

    TEST_F(Links, SelectionReportsReachTheCallback)
    {
        NodeId label = leaf(root(), "zub.label");
        std::vector<TextSelection> seen;
        install_label_selection(
            label, [] { return std::string("h\xc3\xa9llo"); },
            [&](const TextSelection& s) { seen.push_back(s); });
        post(label, NativeEvent { zub::core::EventKind::TextSelection, zub::core::payload::Range { 1, 3 } });
        post(label, NativeEvent::tap_at(0, 0));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], (TextSelection { "\xc3\xa9", 1, 3 }));
    }

}
}
