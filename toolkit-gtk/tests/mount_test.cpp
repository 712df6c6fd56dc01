#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <zub/core/environment/ambient.hpp>
#include <zub/core/environment/launch_env.hpp>
#include <zub/core/environment/urls.hpp>
#include <zub/core/menus/menu_bar.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/windows/lifecycle.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/gtk/input/event_sink.hpp>
#include <zub/gtk/toolkit/widget.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/glib_host.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/testing/main_loop.hpp>
#include <zub/testing/support.hpp>

#include "application/mount.hpp"

namespace zub::gtk {
namespace {

    using zub::core::NodeId;
    using zub::core::WindowSizeClass;

    using zub::testing::run_pending;

    // What happened, in order, across the mount and the main-loop turns after it.
    std::vector<std::string>& events()
    {
        static std::vector<std::string> list;
        return list;
    }

    class MountTest : public ::testing::Test {
    protected:
        static void SetUpTestSuite()
        {
            zub::log::init_logging();
            ASSERT_TRUE(gtk_init_check()) << "no display";
            install_main_thread_hosts();
            zub::core::on_lifecycle(
                zub::core::LifecyclePhase::DidLaunch, [] { events().push_back("DidLaunch"); });
        }
        void SetUp() override
        {
            zub::log::set_max_level(zub::log::Level::Warn);
            events().clear();
            window = gtk_window_new();
            content = new_fixed_container();
            gtk_window_set_child(GTK_WINDOW(window), content);
        }
        void TearDown() override
        {
            run_pending();
            install_event_sink(nullptr);
            zub::core::install_tree(nullptr);
            gtk_window_destroy(GTK_WINDOW(window));
            run_pending();
        }

        NodeId mount(double width, double height, std::function<zub::pieces::BoxedPiece()> piece = {})
        {
            RootBuilder root;
            if (piece)
                root = [&](NodeId window_root) { zub::pieces::build_piece(piece(), window_root); };
            mount_main_window(MountRequest { nullptr, content, width, height }, nullptr, root);
            return *zub::core::current_root();
        }

        GtkWidget* window { nullptr };
        GtkWidget* content { nullptr };
    };

    TEST_F(MountTest, TheWindowsSizeClassesComeFromItsContentSize)
    {
        struct Case {
            const char* name;
            double width;
            double height;
            WindowSizeClass width_class;
            WindowSizeClass height_class;
        } cases[] = {
            { "nothing", 0, 0, WindowSizeClass::Compact, WindowSizeClass::Compact },
            { "just below the first bounds", 599.9, 479.9, WindowSizeClass::Compact,
                WindowSizeClass::Compact },
            { "on the first bounds", 600, 480, WindowSizeClass::Medium, WindowSizeClass::Medium },
            { "configured size", 1000, 720, WindowSizeClass::Expanded, WindowSizeClass::Medium },
            { "on the last bounds", 1600, 900, WindowSizeClass::ExtraLarge, WindowSizeClass::Expanded },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TearDown();
            SetUp();
            NodeId root = mount(c.width, c.height);
            std::optional<zub::core::SizeClasses> classes = zub::core::peek_size_classes(root);
            ASSERT_TRUE(classes);
            EXPECT_EQ(classes->width, c.width_class);
            EXPECT_EQ(classes->height, c.height_class);
            EXPECT_EQ(zub::core::WindowRegistry::main_root(), std::optional<NodeId>(root));
            std::optional<zub::core::Rect> frame
                = zub::core::with_tree_call(&zub::core::NativeTree::frame, root);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->width, c.width);
            EXPECT_EQ(frame->height, c.height);
        }
    }

    TEST_F(MountTest, TheMountTakesThePlatformsReducedMotion)
    {
        if (zub::core::environment_reduce_motion())
            GTEST_SKIP() << "the environment asks for reduced motion";
        GtkSettings* settings = gtk_settings_get_default();
        for (bool animations : { false, true }) {
            SCOPED_TRACE(animations ? "animations on" : "animations off");
            TearDown();
            SetUp();
            g_object_set(settings, "gtk-enable-animations", gboolean(animations), nullptr);
            mount(400, 300);
            EXPECT_EQ(zub::core::reduce_motion(), !animations);
        }
    }

    TEST_F(MountTest, TheRootPieceIsBuiltInTheWindowScopeUnderTheWindowRoot)
    {
        struct Marker {
            int value;
        };
        zub::reactive::ScopeKey built_in {};
        NodeId root = mount(400, 300, [&] {
            return zub::pieces::make_piece([&](NodeId parent) {
                built_in = zub::reactive::current_scope();
                zub::reactive::Scope::provide(built_in, Marker { 7 });
                events().push_back("built");
                return parent;
            });
        });
        ASSERT_EQ(events(), (std::vector<std::string> { "built", "DidLaunch" }));
        std::vector<zub::reactive::ScopeKey> scopes = zub::core::WindowRegistry::window_scopes();
        ASSERT_FALSE(scopes.empty());
        EXPECT_EQ(scopes.front(), built_in);
        EXPECT_NE(built_in, zub::reactive::root_scope());
        // The window scope hangs below the root scope, so root-scope state is visible from it.
        zub::reactive::Scope::provide(zub::reactive::root_scope(), 5);
        EXPECT_EQ(zub::reactive::Scope::lookup<int>(built_in), std::optional<int>(5));
        EXPECT_FALSE(zub::reactive::Scope::lookup<Marker>(zub::reactive::root_scope()));
        EXPECT_EQ(zub::core::WindowRegistry::main_root(), std::optional<NodeId>(root));
    }

    TEST_F(MountTest, DidLaunchRunsAtOnceThenTheUrlDrainThenTheDeepLink)
    {
        zub::testing::ScopedEnv url("ZUB_OPEN_URL", "zubtest://opened");
        zub::testing::ScopedEnv link("ZUB_DEEPLINK", "deep");
        mount(400, 300, [] {
            return zub::pieces::make_piece([](NodeId parent) {
                zub::core::on_open_url([](const std::string& u) {
                    events().push_back("url " + u);
                    return true;
                });
                zub::core::NavStackEntry entry;
                entry.is_active = [] { return true; };
                entry.show = [](std::string_view segment) {
                    events().push_back("show " + std::string(segment));
                    return segment == "deep";
                };
                zub::core::register_route_handler(std::move(entry));
                return parent;
            });
        });
        // Nothing posted has run yet.
        EXPECT_EQ(events(), (std::vector<std::string> { "DidLaunch" }));
        run_pending();
        EXPECT_EQ(events(), (std::vector<std::string> { "DidLaunch", "url zubtest://opened", "show deep" }));
    }

    TEST_F(MountTest, TheMenuBarIsInstalledAndTheAutodriveRunsAboutEightHundredMillisecondsLater)
    {
        zub::testing::ScopedEnv drive("ZUB_AUTODRIVE", "no_such_element:tap");
        zub::testing::StderrCapture capture;
        auto mounted = std::chrono::steady_clock::now();
        mount(400, 300, [] {
            return zub::pieces::make_piece([](NodeId parent) {
                zub::core::MenuEntry open;
                open.title = "Open";
                zub::core::store_app_menus(
                    { zub::core::MenuItem::submenu("Gallery", { zub::core::MenuItem::item(open) }) });
                return parent;
            });
        });
        std::vector<zub::core::MenuItem> bar = zub::core::current_menu_bar();
        EXPECT_TRUE(std::any_of(bar.begin(), bar.end(), [](const zub::core::MenuItem& item) {
            return item.sub() && item.sub()->title == "Gallery";
        })) << "the application's menus built by the root piece reach the menu bar";
        run_pending();
        EXPECT_EQ(capture.count("no_such_element"), 0u) << "not before the delay";
        auto deadline = mounted + std::chrono::seconds(3);
        while (capture.count("no_such_element") == 0 && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        auto waited = std::chrono::steady_clock::now() - mounted;
        EXPECT_EQ(capture.count("no_such_element"), 1u) << capture.text();
        EXPECT_GE(waited, std::chrono::milliseconds(790));
    }

    TEST_F(MountTest, ADeepLinkThatMatchesNoRouteLogsOneWarning)
    {
        struct Case {
            const char* name;
            std::optional<std::string> link;
            size_t warnings;
        } cases[] = {
            { "no route takes it", "nowhere", 1 },
            { "empty counts as unset", "", 0 },
            { "unset", std::nullopt, 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TearDown();
            SetUp();
            zub::testing::ScopedEnv link("ZUB_DEEPLINK", c.link);
            zub::testing::StderrCapture capture;
            mount(400, 300);
            run_pending();
            EXPECT_EQ(capture.count("did not match a route"), c.warnings) << capture.text();
            if (c.warnings) {
                EXPECT_EQ(capture.count("launch deep link nowhere did not match a route"), 1u);
            }
        }
    }

}
}
