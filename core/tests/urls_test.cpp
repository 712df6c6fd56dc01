#include <gtest/gtest.h>

#include <fstream>

#include <zub/core/automation/conformance.hpp>
#include <zub/core/environment/urls.hpp>
#include <zub/core/navigation/deep_link.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/process/open_url.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/testing/support.hpp>

#include "test_support.hpp"
#include "ui_loop.hpp"

namespace zub::core {
namespace {

    using testing::on_fresh_thread;
    using testing::UiLoop;
    using Strings = std::vector<std::string>;

    TEST(CommandLine, TakesDocumentAndUrlArguments)
    {
        zub::testing::TempDir dir;
        std::string file = (dir.path() / "notes.txt").string();
        std::ofstream(file) << "x";
        std::string folder = dir.path().string();
        std::string missing = (dir.path() / "missing.txt").string();
        struct Case {
            const char* name;
            Strings args;
            Strings taken;
        };
        const Case cases[] = {
            { "existing file and URL", { file, "https://example.org/a" }, { file, "https://example.org/a" } },
            { "missing path, folder and empty argument are skipped", { missing, folder, "" }, {} },
            { "options are skipped", { "-v", "--gapplication-service", file }, { file } },
            { "open-url takes the next argument unchecked",
                { "--zub-open-url", "--zub-open-files", missing, file }, { "--zub-open-files", file } },
            { "open-file takes the next argument unchecked", { "--zub-open-file", missing }, { missing } },
            { "open-url as the last argument takes nothing", { file, "--zub-open-url" }, { file } },
            { "open-files takes everything after it",
                { "-x", missing, "--zub-open-files", "-y", missing, "" }, { "-y", missing, "" } },
            { "open-files last yields nothing after it", { file, "--zub-open-files" }, { file } },
            { "a bare word is no URL", { "mailto:x" }, {} },
        };
        for (const Case& c : cases)
            EXPECT_EQ(open_files_from(c.args), c.taken) << c.name;
    }

    TEST(CommandLine, TheProcessArgumentsAreTakenOnce)
    {
        open_files_from_args();
        EXPECT_TRUE(open_files_from_args().empty());
    }

    TEST(CommandLine, SplitsUrlsFromDocuments)
    {
        const std::pair<const char*, bool> cases[] = {
            { "mailto:x", true },
            { "myapp://path", true },
            { "https://example.org", true },
            { "a+b-c.d:rest", true },
            { "C:\\file.txt", false },
            { "file:///tmp/a.txt", false },
            { "/tmp/a.txt", false },
            { "my app:x", false },
            { "x:", false },
            { "no colon", false },
            { ":x", false },
            { "FILE:///tmp/a.txt", true },
        };
        for (const auto& [entry, url] : cases)
            EXPECT_EQ(is_url_entry(entry), url) << entry;
    }

    TEST(OpenFiles, UrlsArePostedAndTheRestQueuedAsOneBatch)
    {
        on_fresh_thread([] {
            while (UiLoop::run_turn() > 0) { }
            drain_pending_urls();
            Strings urls;
            std::vector<Strings> batches;
            reactive::ScopeKey scope = reactive::Scope::new_root();
            reactive::with_scope(scope, [&] {
                on_open_url([&](const std::string& url) {
                    urls.push_back(url);
                    return true;
                });
            });
            deliver_open_files({ "mailto:x", "C:\\file.txt", "", "/tmp/a.txt", "myapp://path" });
            EXPECT_EQ(pending_document_batches(), 1u);
            // Without a documents handler the batch waits.
            while (UiLoop::run_turn() > 0) { }
            EXPECT_EQ(urls, (Strings { "mailto:x", "myapp://path" }));
            EXPECT_EQ(pending_document_batches(), 1u);
            set_open_documents_handler(
                DocumentsHandler([&](const Strings& batch) { batches.push_back(batch); }));
            while (UiLoop::run_turn() > 0) { }
            EXPECT_EQ(batches, (std::vector<Strings> { { "C:\\file.txt", "/tmp/a.txt" } }));
            EXPECT_EQ(pending_document_batches(), 0u);
            set_open_documents_handler(std::nullopt);
            reactive::Scope::dispose(scope);
        });
    }

    TEST(OpenUrls, HandlersRunInRegistrationOrderUntilOneTakesTheUrl)
    {
        on_fresh_thread([] {
            // The URLs are the process's: what an earlier test left waiting goes to a handler
            // that takes everything, before the handlers under test come.
            reactive::ScopeKey leftovers = reactive::Scope::new_root();
            reactive::with_scope(leftovers, [] { on_open_url([](const std::string&) { return true; }); });
            while (UiLoop::run_turn() > 0) { }
            reactive::Scope::dispose(leftovers);
            Strings log;
            reactive::ScopeKey first = reactive::Scope::new_root();
            reactive::ScopeKey second = reactive::Scope::new_root();
            reactive::with_scope(first, [&] {
                on_open_url([&](const std::string& url) {
                    log.push_back("first " + url);
                    return url.starts_with("https:");
                });
            });
            reactive::with_scope(second, [&] {
                on_open_url([&](const std::string& url) {
                    log.push_back("second " + url);
                    return true;
                });
            });
            post_open_url("https://a");
            post_open_url("");
            post_open_url("mailto:b");
            while (UiLoop::run_turn() > 0) { }
            EXPECT_EQ(log, (Strings { "first https://a", "first mailto:b", "second mailto:b" }));

            // A disposed scope takes its handler along.
            log.clear();
            reactive::Scope::dispose(first);
            post_open_url("https://c");
            while (UiLoop::run_turn() > 0) { }
            EXPECT_EQ(log, (Strings { "second https://c" }));
            reactive::Scope::dispose(second);
            EXPECT_EQ(pending_url_count(), 0u);
        });
    }

    TEST(OpenUrls, AUrlNoHandlerTakesBecomesADeepLink)
    {
        on_fresh_thread([] {
            while (UiLoop::run_turn() > 0) { }
            process::pending_open_url();
            std::vector<std::string> shown;
            NavStackEntry settings;
            settings.show = [&](std::string_view segment) {
                shown.emplace_back(segment);
                return segment == "settings";
            };
            settings.push = [&](std::string_view segment) {
                shown.push_back("push " + std::string(segment));
                return segment == "language";
            };
            register_route_handler(std::move(settings));
            post_open_url("myapp://settings/language");
            while (UiLoop::run_turn() > 0) { }
            EXPECT_EQ(shown, (Strings { "settings", "push language" }));
            EXPECT_FALSE(process::peek_open_url());
        });
    }

    TEST(SharedText, OnlyTheNewestHandlerReceivesIt)
    {
        on_fresh_thread([] {
            while (UiLoop::run_turn() > 0) { }
            Strings log;
            // Texts shared before any handler wait for one.
            post_shared_text("early");
            while (UiLoop::run_turn() > 0) { }
            reactive::ScopeKey first = reactive::Scope::new_root();
            reactive::ScopeKey second = reactive::Scope::new_root();
            reactive::with_scope(first,
                [&] { on_share_received([&](const std::string& text) { log.push_back("first " + text); }); });
            while (UiLoop::run_turn() > 0) { }
            reactive::with_scope(second, [&] {
                on_share_received([&](const std::string& text) { log.push_back("second " + text); });
            });
            post_shared_text("a");
            while (UiLoop::run_turn() > 0) { }
            reactive::Scope::dispose(second);
            post_shared_text("b");
            while (UiLoop::run_turn() > 0) { }
            EXPECT_EQ(log, (Strings { "first early", "second a", "first b" }));
            reactive::Scope::dispose(first);
        });
    }

    TEST(DesktopLinks, OnlyAllowedSchemesReachTheDesktop)
    {
        set_application_url_scheme("zub-vitrello");
        const std::pair<const char*, bool> cases[] = {
            { "http://example.org", true },
            { "HTTPS://example.org", true },
            { "mailto:someone@example.org", true },
            { "zub-vitrello://dates", true },
            { "file:///etc/passwd", false },
            { "javascript:alert(1)", false },
            { "ftp://example.org", false },
            { "smb://host/share", false },
            { "no scheme", false },
            { "httpx://example.org", false },
        };
        for (const auto& [url, allowed] : cases)
            EXPECT_EQ(desktop_may_open(url), allowed) << url;
    }

    class OpenUrlOperation : public testing::TreeTest { };

    TEST_F(OpenUrlOperation, RefusedSchemesWarnAndOpenNothing)
    {
        set_application_url_scheme("zub-vitrello");
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        zub::testing::StderrCapture captured;
        EXPECT_TRUE(open_url("https://example.org"));
        EXPECT_FALSE(open_url("file:///etc/passwd"));
        EXPECT_TRUE(open_url("zub-vitrello://dates"));
        captured.restore();
        EXPECT_EQ(toolkit->opened_urls, (Strings { "https://example.org", "zub-vitrello://dates" }));
        EXPECT_EQ(captured.count("refused to open a link with the scheme \"file\""), 1u);

        // A conformance recording records instead of opening.
        set_test_recording(true);
        EXPECT_TRUE(open_url("https://recorded.example"));
        EXPECT_EQ(recorded_open_urls(), (Strings { "https://recorded.example" }));
        set_test_recording(false);
        EXPECT_EQ(toolkit->opened_urls.size(), 2u);
    }

    // Deep links.
    struct PageStack {
        std::vector<std::string> path;
        std::vector<std::string> calls {};
        NavStackEntry entry()
        {
            NavStackEntry e;
            e.show = [this](std::string_view segment) {
                calls.push_back("show " + std::string(segment));
                if (segment.empty() || (segment != "home" && segment != "dates"))
                    return false;
                path = { std::string(segment) };
                return true;
            };
            e.current = [this] { return path.empty() ? std::string {} : path.front(); };
            e.path = [this] { return path; };
            return e;
        }
    };

    TEST(DeepLinks, TheVariableWinsAndAnEmptyOneIsIgnored)
    {
        on_fresh_thread([] {
            process::pending_open_url();
            {
                zub::testing::ScopedEnv env("ZUB_DEEPLINK", "");
                EXPECT_FALSE(pending_deep_link());
                process::deliver_open_url("dates");
                EXPECT_EQ(pending_deep_link(), "dates");
            }
            zub::testing::ScopedEnv env("ZUB_DEEPLINK", "home");
            EXPECT_EQ(pending_deep_link(), "home");
            EXPECT_TRUE(has_pending_deep_link());
            PageStack stack;
            register_nav_stack(stack.entry());
            open_launch_deep_link();
            EXPECT_EQ(stack.path, (Strings { "home" }));
            // The platform's link is discarded, so it is not opened a second time.
            EXPECT_FALSE(process::peek_open_url());
            while (UiLoop::run_turn() > 0) { }
            EXPECT_EQ(stack.path, (Strings { "home" }));
        });
    }

    TEST(DeepLinks, ALaunchLinkNothingTakesIsLogged)
    {
        on_fresh_thread([] {
            process::pending_open_url();
            zub::testing::ScopedEnv env("ZUB_DEEPLINK", "nowhere");
            PageStack stack { .path = { "home" } };
            register_nav_stack(stack.entry());
            zub::log::init_logging();
            zub::log::set_max_level(zub::log::Level::Warn);
            zub::testing::StderrCapture captured;
            open_launch_deep_link();
            captured.restore();
            EXPECT_EQ(captured.count("launch deep link nowhere did not match a route"), 1u);
            EXPECT_EQ(stack.path, (Strings { "home" }));
        });
    }

    TEST(DeepLinks, ALinkDeliveredWhileRunningIsOpenedByThePostedJob)
    {
        on_fresh_thread([] {
            zub::testing::ScopedEnv env("ZUB_DEEPLINK", std::nullopt);
            process::pending_open_url();
            PageStack stack { .path = { "home" } };
            register_nav_stack(stack.entry());
            deliver_deep_link("dates");
            // Nothing happens inside the delivery: the navigation waits for the UI thread's job.
            EXPECT_EQ(stack.path, (Strings { "home" }));
            while (UiLoop::run_turn() > 0) { }
            EXPECT_EQ(stack.path, (Strings { "dates" }));
            EXPECT_FALSE(process::peek_open_url());
            // The route already shown is not navigated to again.
            stack.calls.clear();
            deliver_deep_link("dates");
            while (UiLoop::run_turn() > 0) { }
            EXPECT_TRUE(stack.calls.empty());
        });
    }

}
}
