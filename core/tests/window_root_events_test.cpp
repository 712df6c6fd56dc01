#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui_loop.hpp"
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/windows/window_root_events.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/testing/support.hpp>

namespace zub::core {
namespace {

    using testing::on_fresh_thread;

    // A one-level navigation stack that shows any of its routes.
    struct Stack {
        std::vector<std::string> routes;
        std::string shown;
        int shows { 0 };
        NavStackEntry entry()
        {
            NavStackEntry e;
            e.show = [this](std::string_view segment) {
                if (!segment.empty() && std::find(routes.begin(), routes.end(), segment) == routes.end())
                    return false;
                ++shows;
                shown = std::string(segment);
                return true;
            };
            e.back = [this] { return std::exchange(shown, {}) != ""; };
            e.current = [this] { return shown; };
            e.push = [](std::string_view) { return false; };
            e.path = [this] { return shown.empty() ? std::vector<std::string> {} : std::vector { shown }; };
            e.activation = [] { return uint64_t(1); };
            e.is_active = [] { return true; };
            return e;
        }
    };

    // A thread with a headless tree whose root carries the root event handler, as after the mount.
    struct Mounted {
        HeadlessToolkit* toolkit { nullptr };
        Mounted()
        {
            zub::log::init_logging();
            zub::log::set_max_level(zub::log::Level::Warn);
            auto tree = make_headless_tree(800, 600);
            toolkit = &headless_toolkit(*tree);
            install_tree(std::move(tree));
            with_tree_call(&NativeTree::add_event_handler, *current_root(), make_root_event_handler());
        }
        void to_root(NativeEvent event)
        {
            post_event(WINDOW_ROOT_KEY, std::move(event));
            pump_events();
        }
    };

    TEST(WindowRootEvents, OneByteNotificationsReachTheirOwnListener)
    {
        on_fresh_thread([] {
            Mounted app;
            // Nothing registered: the bytes are dropped.
            app.to_root({ EventKind::RootNotificationA, payload::Byte { 1 } });
            app.to_root({ EventKind::RootNotificationB, payload::Byte { 2 } });

            std::vector<std::string> heard;
            set_root_listener_a([&](uint8_t b) { heard.push_back("a" + std::to_string(b)); });
            set_root_listener_b([&](uint8_t b) { heard.push_back("b" + std::to_string(b)); });
            app.to_root({ EventKind::RootNotificationA, payload::Byte { 7 } });
            app.to_root({ EventKind::RootNotificationB, payload::Byte { 255 } });
            app.to_root({ EventKind::RootNotificationA, payload::Byte { 0 } });
            EXPECT_EQ(heard, (std::vector<std::string> { "a7", "b255", "a0" }));

            set_root_listener_a({});
            app.to_root({ EventKind::RootNotificationA, payload::Byte { 9 } });
            EXPECT_EQ(heard.size(), 3u) << "a removed listener hears nothing";

            // A listener that replaces itself while it runs finishes its own call.
            set_root_listener_b([&](uint8_t b) {
                set_root_listener_b([&](uint8_t) { heard.push_back("replacement"); });
                heard.push_back("first " + std::to_string(b));
            });
            app.to_root({ EventKind::RootNotificationB, payload::Byte { 3 } });
            app.to_root({ EventKind::RootNotificationB, payload::Byte { 4 } });
            EXPECT_EQ(std::vector<std::string>(heard.begin() + 3, heard.end()),
                (std::vector<std::string> { "first 3", "replacement" }));
        });
    }

    TEST(WindowRootEvents, AHostRouteIsShownUnlessItIsShownAlready)
    {
        on_fresh_thread([] {
            Mounted app;
            Stack stack;
            stack.routes = { "menus", "lists" };
            register_nav_stack(stack.entry());
            int shows_after_register = stack.shows;

            app.to_root({ EventKind::HostRoute, payload::Text { "menus" } });
            EXPECT_EQ(stack.shown, "menus");
            EXPECT_EQ(stack.shows, shows_after_register + 1);

            app.to_root({ EventKind::HostRoute, payload::Text { "menus" } });
            EXPECT_EQ(stack.shows, shows_after_register + 1) << "the route shown already is left alone";

            zub::testing::StderrCapture captured;
            app.to_root({ EventKind::HostRoute, payload::Text { "nowhere" } });
            captured.restore();
            EXPECT_EQ(captured.count("requested route nowhere did not match"), 1u);
            EXPECT_EQ(stack.shown, "menus") << "an unknown route leaves the page in place";
        });
    }

    TEST(WindowRootEvents, TheNavigationStateIsPublishedOnceAndThenOnlyWhenItChanges)
    {
        on_fresh_thread([] {
            Mounted app;
            EXPECT_EQ(current_nav_state(), "") << "no stack registered";
            Stack stack;
            stack.routes = { "menus", "lists" };
            register_nav_stack(stack.entry());
            navigate("lists");

            start_nav_state_publishing();
            EXPECT_EQ(app.toolkit->published_nav_states, (std::vector<std::string> { "lists" }));

            auto tick = zub::reactive::Signal<int>::create(0);
            tick.set(1);
            zub::reactive::drain_effects(); // a drain pass in which the state did not change
            EXPECT_EQ(app.toolkit->published_nav_states.size(), 1u);

            navigate("menus");
            tick.set(2);
            zub::reactive::drain_effects();
            navigate("");
            tick.set(3);
            zub::reactive::drain_effects();
            tick.set(4);
            zub::reactive::drain_effects();
            EXPECT_EQ(app.toolkit->published_nav_states, (std::vector<std::string> { "lists", "menus", "" }));

            // Starting again publishes at once but adds no second hook.
            start_nav_state_publishing();
            navigate("lists");
            tick.set(5);
            zub::reactive::drain_effects();
            EXPECT_EQ(app.toolkit->published_nav_states,
                (std::vector<std::string> { "lists", "menus", "", "", "lists" }));
        });
    }

}
}
