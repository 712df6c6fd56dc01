#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <zub/core/runtime/core_state.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/core/windows/lifecycle.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/gtk/application/application.hpp>
#include <zub/gtk/application/launch.hpp>
#include <zub/reactive/log.hpp>
#include <zub/testing/main_loop.hpp>
#include <zub/testing/support.hpp>

#include "application/mount.hpp"

namespace zub::gtk {
namespace {

    TEST(ApplicationId, ComesFromTheEnvironmentWhenValidElseTheApplicationsOwnIdElseItsName)
    {
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        using Text = std::optional<std::string>;
        struct Case {
            const char* name;
            Text value;
            Text own_id;
            Text app_name;
            std::string expected;
            bool warns;
        } cases[] = {
            { "unset, nothing configured", std::nullopt, std::nullopt, std::nullopt, GENERIC_APPLICATION_ID,
                false },
            { "unset, a name", std::nullopt, std::nullopt, "Gallery", "org.zub.app.Gallery", false },
            { "unset, an own id", std::nullopt, "org.example.vitrello", "Vitrello", "org.example.vitrello",
                false },
            { "unset, an invalid own id", std::nullopt, "vitrello", "Vitrello", "org.zub.app.Vitrello",
                true },
            { "valid", "org.example.Gallery", "org.example.vitrello", "Gallery", "org.example.Gallery",
                false },
            { "empty", "", std::nullopt, std::nullopt, GENERIC_APPLICATION_ID, true },
            { "empty, a name", "", std::nullopt, "Gallery", "org.zub.app.Gallery", true },
            { "single element", "gallery", std::nullopt, std::nullopt, GENERIC_APPLICATION_ID, true },
            { "path separators", "org/example/../x", std::nullopt, "Gallery", "org.zub.app.Gallery", true },
            { "element starting with a digit", "org.1example.App", std::nullopt, std::nullopt,
                GENERIC_APPLICATION_ID, true },
            { "not text", "org.ex\xff.App", "org.example.vitrello", std::nullopt, "org.example.vitrello",
                true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::testing::ScopedEnv env("ZUB_APP_ID", c.value);
            zub::testing::StderrCapture capture;
            std::string id = application_id(c.own_id, c.app_name);
            std::string logged = capture.text();
            capture.restore();
            EXPECT_EQ(id, c.expected);
            EXPECT_EQ(logged.find("is not a valid application id") != std::string::npos, c.warns) << logged;
        }
    }

    // GLib is the judge of what an application id may be: whatever the configured name, the id made
    // from it is one GLib takes, and different names give different ids.
    TEST(ApplicationId, AnyConfiguredNameGivesAnIdGLibTakes)
    {
        zub::testing::ScopedEnv env("ZUB_APP_ID", std::nullopt);
        const std::string long_name(300, 'x');
        const std::string longer_name = std::string(long_name).append("y");
        const std::string names[] = { "Gallery", "My App", "My_App", "2048", "org.example.app", ".", "..",
            "a/b\\c", "Caf\xC3\xA9", "Caf\xC3\xA8", "\xE2\x98\x83", "tab\there", "-dash", "", long_name,
            longer_name, "bad \xff byte" };
        std::set<std::string> seen;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            std::string id = application_id(std::nullopt, name);
            EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
            EXPECT_TRUE(g_dbus_is_name(id.c_str()) && !g_dbus_is_unique_name(id.c_str())) << id;
            EXPECT_TRUE(seen.insert(id).second) << id << " given twice";
        }
    }
}
}

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/gtk/windows/main_window.hpp>
#include <zub/gtk/windows/window_chrome.hpp>

#include "event_log.hpp"

namespace zub::gtk {
namespace {

    TEST(ApplicationArguments, DocumentsFollowADoubleDash)
    {
        EXPECT_EQ(application_arguments({}), std::vector<std::string> { "zub" });
        EXPECT_EQ(application_arguments({ "/tmp/a.txt", "-b" }),
            (std::vector<std::string> { "zub", "--", "/tmp/a.txt", "-b" }));
    }

    using test::record_events;

    void quit_soon(GtkApplication* application)
    {
        g_idle_add(
            [](gpointer app) -> gboolean {
                g_application_quit(G_APPLICATION(app));
                return G_SOURCE_REMOVE;
            },
            application);
    }

    TEST(RunApplication, TheFirstActivationMountsOnceAndShutdownSendsWillTerminate)
    {
        struct Case {
            const char* name;
            std::vector<std::string> documents;
        } cases[] = {
            { "activate", {} },
            { "open", { "/nonexistent/zub-doc.txt" } },
        };
        int round = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::testing::ScopedEnv id("ZUB_APP_ID", "org.zub.RunTest" + std::to_string(++round));
            auto sink = record_events();
            int mounts = 0;
            MountRequest seen;
            guint toplevels = g_list_model_get_n_items(gtk_window_get_toplevels());
            bool root_is_fixed = false; // read while the window exists
            run_gtk_application(
                ApplicationConfig { "Run", 500, 400 },
                [&](const MountRequest& request) {
                    ++mounts;
                    seen = request;
                    root_is_fixed = is_fixed_container(request.root);
                    g_application_activate(G_APPLICATION(request.application)); // does nothing more
                    quit_soon(request.application);
                },
                c.documents);
            install_event_sink(nullptr);
            EXPECT_EQ(g_list_model_get_n_items(gtk_window_get_toplevels()), toplevels)
                << "the run's main window is not left behind as a toplevel of the process";
            EXPECT_EQ(mounts, 1);
            EXPECT_TRUE(root_is_fixed);
            EXPECT_EQ(seen.width, 500.0);
            EXPECT_EQ(seen.height, 400.0);
            ASSERT_FALSE(sink->events.empty());
            EXPECT_EQ(sink->events.back().first, zub::core::WINDOW_ROOT_KEY);
            EXPECT_EQ(sink->events.back().second, zub::core::NativeEvent::lifecycle(7));
        }
    }

    TEST(RunApplication, TheMainWindowIsFramedByItsConfiguration)
    {
        zub::core::WindowChromeOptions bare;
        bare.title_bar_style = 1;
        bare.decorated = false;
        bare.resizable = false;
        bare.background_style = zub::core::WindowChromeOptions::TRANSPARENT_BACKGROUND;
        bare.min_size = zub::core::Size { 250, 100 };
        struct Case {
            const char* name;
            zub::core::WindowChromeOptions chrome;
        } cases[] = {
            { "defaults", {} },
            { "controls over the content, undecorated, fixed, transparent", bare },
        };
        int round = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::testing::ScopedEnv id("ZUB_APP_ID", "org.zub.ChromeTest" + std::to_string(++round));
            struct Seen {
                bool decorated { false }, resizable { false }, transparent { false }, header_shown { false };
                int min_width { 0 }, min_height { 0 }, width { 0 }, height { 0 };
                WindowSize frame;
            } seen;
            run_gtk_application(ApplicationConfig { "Chrome", 300, 200, c.chrome },
                [&](const MountRequest& request) {
                    GtkWidget* window = GTK_WIDGET(gtk_widget_get_root(request.root));
                    seen.decorated = gtk_window_get_decorated(GTK_WINDOW(window));
                    seen.resizable = gtk_window_get_resizable(GTK_WINDOW(window));
                    seen.transparent = gtk_widget_has_css_class(window, TRANSPARENT_WINDOW_CLASS);
                    seen.header_shown = window_chrome(window) && window_chrome(window)->header_bar;
                    gtk_widget_get_size_request(window, &seen.min_width, &seen.min_height);
                    gtk_window_get_default_size(GTK_WINDOW(window), &seen.width, &seen.height);
                    seen.frame = window_frame_size(window);
                    quit_soon(request.application);
                },
                {});
            EXPECT_EQ(seen.decorated, c.chrome.decorated);
            EXPECT_EQ(seen.resizable, c.chrome.resizable);
            EXPECT_EQ(seen.transparent, c.chrome.background_style == 4);
            EXPECT_EQ(seen.header_shown, c.chrome.title_bar_style == 0);
            EXPECT_EQ(seen.width, 300 + seen.frame.width);
            if (c.chrome.min_size) {
                // Controls over the content add nothing to the content's height.
                EXPECT_EQ(seen.min_width, 250 + seen.frame.width);
                EXPECT_EQ(seen.min_height, 100 + seen.frame.height);
                EXPECT_EQ(seen.height, 200 + seen.frame.height);
            } else {
                EXPECT_EQ(seen.min_width, -1);
                EXPECT_EQ(seen.min_height, -1);
                EXPECT_GT(seen.height, 200 + seen.frame.height) << "the header bar comes on top";
            }
        }
    }

    // Closing the main window quits the application even with another window open, unless the
    // application is held: then the application keeps running and the window root hears of it.
    TEST(RunApplication, ClosingTheMainWindowQuitsUnlessTheApplicationIsHeld)
    {
        struct Run {
            GtkToolkit toolkit;
            bool held { false };
            GtkWindow* main { nullptr };
            GtkWidget* other { nullptr };
            bool quit_by_test { false };
            bool gave_up { false };
        };
        int round = 0;
        for (bool held : { false, true }) {
            SCOPED_TRACE(held ? "held" : "not held");
            zub::testing::ScopedEnv id("ZUB_APP_ID", "org.zub.CloseTest" + std::to_string(++round));
            auto sink = record_events();
            Run run;
            run.held = held;
            guint give_up = 0;
            run_gtk_application(ApplicationConfig { "Close", 300, 200 },
                [&](const MountRequest& request) {
                    run.main = GTK_WINDOW(gtk_widget_get_root(request.root));
                    // A second window of the application, which by itself would keep it running.
                    run.other = gtk_window_new();
                    gtk_application_add_window(request.application, GTK_WINDOW(run.other));
                    if (run.held)
                        run.toolkit.hold_native_application(true);
                    g_idle_add(
                        [](gpointer data) -> gboolean {
                            auto* r = static_cast<Run*>(data);
                            gtk_window_close(r->main);
                            if (r->held)
                                g_timeout_add(
                                    50,
                                    [](gpointer data) -> gboolean {
                                        auto* r = static_cast<Run*>(data);
                                        r->quit_by_test = true;
                                        r->toolkit.hold_native_application(false);
                                        g_application_quit(g_application_get_default());
                                        return G_SOURCE_REMOVE;
                                    },
                                    r);
                            return G_SOURCE_REMOVE;
                        },
                        &run);
                    give_up = g_timeout_add_seconds(
                        10,
                        [](gpointer data) -> gboolean {
                            auto* r = static_cast<Run*>(data);
                            r->gave_up = true;
                            r->toolkit.hold_native_application(false);
                            g_application_quit(g_application_get_default());
                            return G_SOURCE_REMOVE;
                        },
                        &run);
                },
                {});
            if (!run.gave_up)
                g_source_remove(give_up);
            install_event_sink(nullptr);
            EXPECT_FALSE(run.gave_up) << "the application did not quit";
            EXPECT_EQ(run.quit_by_test, held) << "a held application outlives its main window";
            size_t closes = 0;
            for (const auto& [key, event] : sink->events)
                if (key == zub::core::WINDOW_ROOT_KEY && event == zub::core::NativeEvent::close_requested())
                    ++closes;
            EXPECT_EQ(closes, held ? 1u : 0u);
        }
    }

    // The core's quit (its last window gone, or asked for) runs WillTerminate once and ends the
    // toolkit's main loop: the run returns, and GTK's shutdown that follows sends no second one.
    TEST(RunApplication, QuittingFromTheCoreEndsTheRunWithOneWillTerminate)
    {
        zub::log::init_logging();
        zub::log::set_max_level(zub::log::Level::Warn);
        zub::testing::ScopedEnv id("ZUB_APP_ID", "org.zub.CoreQuitTest");
        install_main_thread_hosts();
        struct Run {
            std::vector<std::string> phases;
            bool gave_up { false };
            bool mounted { false };
        };
        static Run run; // the hooks stay registered for the process
        for (auto phase : { zub::core::LifecyclePhase::DidLaunch, zub::core::LifecyclePhase::WillTerminate })
            zub::core::on_lifecycle(
                phase, [phase] { run.phases.emplace_back(zub::core::lifecycle_phase_name(phase)); });
        guint give_up = 0;
        run_gtk_application(ApplicationConfig { "Quit", 300, 200 },
            [&](const MountRequest& request) {
                mount_main_window(request, nullptr, {});
                run.mounted = true;
                g_idle_add(
                    [](gpointer) -> gboolean {
                        zub::core::quit_application();
                        return G_SOURCE_REMOVE;
                    },
                    nullptr);
                give_up = g_timeout_add_seconds(
                    10,
                    [](gpointer data) -> gboolean {
                        static_cast<Run*>(data)->gave_up = true;
                        g_application_quit(g_application_get_default());
                        return G_SOURCE_REMOVE;
                    },
                    &run);
            },
            {});
        if (!run.gave_up && give_up)
            g_source_remove(give_up);
        // What the shutdown posted reaches the core now.
        zub::testing::run_pending();
        EXPECT_TRUE(run.mounted);
        EXPECT_FALSE(run.gave_up) << "the core's quit did not end the run";
        EXPECT_EQ(run.phases, (std::vector<std::string> { "DidLaunch", "WillTerminate" }));
        install_event_sink(nullptr);
        if (zub::core::tree_installed())
            zub::core::install_tree(nullptr);
    }
}
}
