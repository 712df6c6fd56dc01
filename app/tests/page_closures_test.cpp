// The values the pages' closures compute: list texts and actions, tree texts, the feeds table,
// the query captions, the web view's link policy and the value labels.

#include "app_fixture.hpp"

#include <vitrello/page_closures.hpp>
#include <vitrello/pages/list_row_tint.hpp>
#include <zub/core/environment/urls.hpp>
#include <zub/process/open_url.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/testing/support.hpp>

namespace vitrello::test {
namespace {

    namespace pages = vitrello::pages;
    using zub::reactive::Signal;

    class PageClosures : public AppTest { };

    // The message as shown, without the isolation marks around its arguments.
    std::string plain(const zub::localization::LocalizedString& message)
    {
        return zub::localization::strip_isolation_marks(message.resolve());
    }

    TEST_F(PageClosures, ListSelectionIsCutIntoRuns)
    {
        struct Case {
            std::set<int64_t> selected;
            const char* text;
        };
        const Case cases[] = {
            { {}, "Nothing selected" },
            { { 4 }, "1 selected: 4" },
            { { 4, 5 }, "2 selected: 4,5" },
            { { 4, 5, 6 }, "3 selected: 4-6" },
            { { 1, 2, 3, 5, 7, 8 }, "6 selected: 1-3,5,7,8" },
            { { -2, -1, 0, 9 }, "4 selected: -2-0,9" },
            { { INT64_MAX - 1, INT64_MAX }, "2 selected: 9223372036854775806,9223372036854775807" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(plain(pages::list::selection(c.selected)), c.text);
        EXPECT_EQ(pages::list::selection({}).key(), "list_selection_none");
        EXPECT_EQ(pages::list::compressed_rows({ 4, 5, 6 }), "4-6");
    }

    TEST_F(PageClosures, ListRowsTintsNotesAndOrder)
    {
        EXPECT_EQ(plain(pages::list::row_title(42)), "Row 42");
        EXPECT_EQ(pages::list::row_badge(42), "#42");
        auto value = Signal<int64_t>::create(99);
        pages::list::RowTint tint = pages::list::row_tint(value);
        int tinted = 0;
        for (int64_t n : { 0, 1, 99, 100, 101, 200, -100 }) {
            value.set(n);
            zub::spec::Rgba colour = (*tint)().first();
            if (colour.red > 0.9)
                ++tinted;
            EXPECT_EQ(colour.red > 0.9, n == 100) << n;
        }
        EXPECT_EQ(tinted, 1) << "only row 100 is orange";

        EXPECT_EQ(pages::list::row_note(15, true), pages::list::row_note(5, true)) << "5 wins over 3";
        EXPECT_NE(pages::list::row_note(15, true), pages::list::row_note(9, true));
        EXPECT_EQ(pages::list::row_note(9, true), "A second line of detail for this row");
        EXPECT_EQ(pages::list::row_note(7, true), "");
        EXPECT_EQ(pages::list::row_note(15, false), "");

        EXPECT_EQ(plain(pages::list::order({ 3, 1, 2 })), "Order: 3,1,2");
        EXPECT_EQ(plain(pages::list::order({ 1, 2, 3, 4, 5, 6, 7, 8 })), "Order: 1,2,3,4,5");
        EXPECT_EQ(plain(pages::list::caption(3)), "3 rows");
    }

    TEST_F(PageClosures, ListVisibleRangeAndActions)
    {
        const std::vector<int64_t> rows { 10, 20, 30 };
        EXPECT_EQ(plain(pages::list::visible(rows, 0, 3, true)), "Showing rows 10 to 30");
        EXPECT_EQ(plain(pages::list::visible(rows, 1, 3, false)), "First visible row: 20");
        EXPECT_EQ(plain(pages::list::visible(rows, 1, 9, true)), "First visible row: 20");
        EXPECT_EQ(pages::list::visible(rows, 5, 9, true).key(), "list_visible_none");
        EXPECT_EQ(pages::list::visible({}, 0, 0, true).key(), "list_visible_none");

        std::vector<int64_t> list { 1, 2, 3, 4 };
        pages::list::reorder(list, 0, 2);
        EXPECT_EQ(list, (std::vector<int64_t> { 2, 3, 1, 4 }));
        pages::list::reorder(list, 3, 9);
        EXPECT_EQ(list, (std::vector<int64_t> { 2, 3, 1, 4 })) << "a position past the end moves nothing";
        pages::list::remove_at(list, 9);
        EXPECT_EQ(list.size(), 4u);
        pages::list::remove_at(list, 1);
        EXPECT_EQ(list, (std::vector<int64_t> { 2, 1, 4 }));
    }

    TEST_F(PageClosures, TreeTexts)
    {
        EXPECT_EQ(plain(pages::tree::count(1)), "1 item");
        EXPECT_EQ(pages::tree::selection({}).key(), "tree_selection_none");
        EXPECT_EQ(plain(pages::tree::selection({ "a", "b" })), "2 selected: a, b");
        EXPECT_EQ(pages::tree::last_move(std::nullopt).key(), "tree_move_none");
        pages::tree::Move appended { "leaf", std::nullopt, std::nullopt };
        EXPECT_EQ(pages::tree::last_move(appended).key(), "tree_move_append");
        EXPECT_NE(plain(pages::tree::last_move(appended))
                      .find(plain(zub::localization::LocalizedString("tree_root"))),
            std::string::npos)
            << "the root is named by its message";
        pages::tree::Move inserted { "leaf", std::string("box"), 2 };
        EXPECT_EQ(pages::tree::last_move(inserted).key(), "tree_move");
        EXPECT_NE(plain(pages::tree::last_move(inserted)).find("box"), std::string::npos);
    }

    TEST_F(PageClosures, FeedsTableAndQueryCaptions)
    {
        EXPECT_EQ(pages::feeds::pictures().size(), 17u);
        EXPECT_EQ(pages::feeds::pictures()[0].id, "PIA26681");
        EXPECT_EQ(pages::feeds::pictures()[16].id, "PIA04230");
        EXPECT_EQ(pages::feeds::title(9).key(), "feeds_saturn");
        EXPECT_EQ(pages::feeds::credit(9).key(), "feeds_source_cassini");
        EXPECT_EQ(plain(pages::feeds::title(4)), "Earth from Apollo 17");
        EXPECT_THROW(pages::feeds::title(17), zub::Panic);

        EXPECT_EQ(plain(pages::query::viewport(41.9)), "Rows 41 to 56");
        EXPECT_EQ(plain(pages::query::viewport(-0.5)), "Rows 0 to 15");
        for (int64_t count : { 0, 7, 10000 }) {
            EXPECT_NE(plain(pages::query::caption(count)).find("10,000"), std::string::npos)
                << "the total is always 10000: " << plain(pages::query::caption(count));
        }
    }

    TEST_F(PageClosures, TheWebViewInterceptsItsOwnLinksAndLoadsOnlyTheSafeSchemes)
    {
        using pages::webview::Decision;
        struct Case {
            const char* url;
            Decision decision;
            std::optional<std::string> route;
        };
        const Case cases[] = {
            { "zub-vitrello://dates/", Decision::Intercept, "dates" },
            { "zub-vitrello:///menus//", Decision::Intercept, "menus" },
            { "zub-vitrello://", Decision::Intercept, std::nullopt },
            { "https://example.org/", Decision::Allow, std::nullopt },
            { "HTTP://example.org/", Decision::Allow, std::nullopt },
            { "mailto:someone@example.org", Decision::Allow, std::nullopt },
            { "file:///etc/passwd", Decision::Refuse, std::nullopt },
            { "javascript:alert(1)", Decision::Refuse, std::nullopt },
            { "ftp://example.org/", Decision::Refuse, std::nullopt },
            { "no scheme", Decision::Refuse, std::nullopt },
        };
        for (const Case& c : cases) {
            pages::webview::PolicyOutcome outcome = pages::webview::navigation_policy(c.url);
            EXPECT_EQ(outcome.decision, c.decision) << c.url;
            EXPECT_EQ(outcome.route, c.route) << c.url;
        }
        EXPECT_EQ(uint8_t(Decision::Allow), 0);
        EXPECT_EQ(uint8_t(Decision::Intercept), 2);
    }

    TEST_F(PageClosures, TheEmbeddedStatusFollowsAllowedAndInterceptedLinksAndARefusalWarns)
    {
        pages::webview::EmbeddedStatus status;
        EXPECT_EQ(pages::webview::embedded_status(status).key(), "webview_embedded_status_none");
        size_t queued = zub::core::pending_url_count();
        EXPECT_EQ(pages::webview::decide_navigation("zub-vitrello://dates/", status),
            pages::webview::Decision::Intercept);
        EXPECT_EQ(plain(pages::webview::embedded_status(status)), "Handled dates inside the app");
        EXPECT_EQ(zub::core::pending_url_count(), queued + 1)
            << "the route goes to the application's URL handlers";
        EXPECT_EQ(pages::webview::decide_navigation("zub-vitrello://", status),
            pages::webview::Decision::Intercept);
        EXPECT_EQ(zub::core::pending_url_count(), queued + 1) << "an empty route navigates nowhere";
        EXPECT_EQ(pages::webview::decide_navigation("https://example.org/", status),
            pages::webview::Decision::Allow);
        EXPECT_EQ(plain(pages::webview::embedded_status(status)), "Opened https://example.org/");
        {
            zub::testing::StderrCapture captured;
            EXPECT_EQ(pages::webview::decide_navigation("file:///etc/passwd", status),
                pages::webview::Decision::Refuse);
            captured.restore();
            EXPECT_NE(
                captured.text().find("refused to open a link of the scheme \"file\""), std::string::npos)
                << captured.text();
        }
        EXPECT_EQ(plain(pages::webview::embedded_status(status)), "Opened https://example.org/")
            << "a refused link leaves the status alone";
        // With no handler of its own the route arrives as the platform's link, which is taken here
        // so that no later test finds it pending.
        zub::core::drain_pending_urls();
        EXPECT_EQ(zub::process::pending_open_url(), std::optional<std::string>("dates"));

        EXPECT_EQ(pages::webview::messages(false, 0, "").key(), "webview_message_unsupported");
        EXPECT_EQ(pages::webview::messages(true, 0, "").key(), "webview_message_none");
        EXPECT_EQ(plain(pages::webview::messages(true, 2, "hi")), "Message 2: hi");
        EXPECT_EQ(plain(pages::webview::message_reply(2)), "Replied to message 2");
    }

    TEST_F(PageClosures, ValueLabelsAndMarkdownBlockIds)
    {
        struct Case {
            std::string text;
            const char* expected;
        };
        const Case cases[] = {
            { pages::whole_number_text(2.5), "3" },
            { pages::whole_number_text(-0.4), "0" },
            { pages::one_decimal_text(0.25), "0.3" },
            { pages::benchmark_count_text(-3), "0" },
            { pages::benchmark_count_text(12.9), "12" },
            { pages::benchmark_count_text(1e12), "4294967295" },
            { pages::benchmark_count_text(std::nan("")), "0" },
            { pages::percent_text(0.456), "46%" },
            { pages::percent_text(1.0), "100%" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(c.text, c.expected);
        EXPECT_EQ(pages::markdown_block_key(3).view(), "text_md_block:3");
    }

}
}
