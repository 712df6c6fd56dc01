#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "ui_loop.hpp"
#include <zub/core/automation/conformance.hpp>
#include <zub/core/environment/ambient.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/core/environment/status.hpp>
#include <zub/core/headless/headless_tree.hpp>
#include <zub/core/menus/menu.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/motion/frame_clock.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/core/tree/native_tree.hpp>
#include <zub/core/windows/lifecycle.hpp>
#include <zub/core/windows/window_frames.hpp>
#include <zub/core/windows/windows.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/testing/support.hpp>

namespace zub::core {
namespace {

    using testing::on_fresh_thread;
    using testing::UiLoop;
    using zub::reactive::Scope;

    // A thread with a headless tree whose main window is registered, as the mount closure does.
    struct App {
        HeadlessToolkit* toolkit { nullptr };
        NodeId main;
        int will_terminate { 0 };

        App(double width = 1000, double height = 700)
        {
            auto tree = make_headless_tree(width, height);
            toolkit = &headless_toolkit(*tree);
            install_tree(std::move(tree));
            main = *current_root();
            WindowRegistry::register_main_window(main, Scope::new_child_of(zub::reactive::root_scope()));
            on_lifecycle(LifecyclePhase::WillTerminate, [this] { ++will_terminate; });
        }
        size_t quits() const { return toolkit->count("quit_application"); }
        // What the toolkit does after a native close: report the close request to the root.
        void toolkit_reports_close(NodeId root)
        {
            post_event(root.key(), NativeEvent::close_requested());
            UiLoop::run_turn();
        }
    };

    WindowConfig keyed(std::optional<std::string> key, uint8_t style = 0)
    {
        WindowConfig config;
        config.title = "Second";
        config.width = 400;
        config.height = 300;
        config.window_key = std::move(key);
        config.style = style;
        return config;
    }

    TEST(WindowRegistry, OpeningAnOpenKeyReusesAndPresentsThatWindow)
    {
        on_fresh_thread([] {
            App app;
            int built = 0;
            NodeId first = WindowRegistry::open(keyed("inspector"), [&](NodeId) { ++built; });
            NodeId again = WindowRegistry::open(keyed("inspector"), [&](NodeId) { ++built; });
            EXPECT_EQ(first, again);
            EXPECT_EQ(built, 1) << "the second producer is dropped unbuilt";
            EXPECT_EQ(app.toolkit->count("present_native_window"), 1u);
            NodeId plain_a = WindowRegistry::open(keyed(std::nullopt), {});
            NodeId plain_b = WindowRegistry::open(keyed(std::nullopt), {});
            EXPECT_NE(plain_a, plain_b);
            EXPECT_EQ(WindowRegistry::all_roots().size(), 4u);
            EXPECT_EQ(WindowRegistry::active_root(), plain_b) << "the newest window is active";
        });
    }

    TEST(WindowRegistry, TheConfiguredChromeReachesTheToolkitWithTheWindow)
    {
        on_fresh_thread([] {
            App app;
            WindowChromeOptions framed;
            framed.title_bar_style = 1;
            framed.decorated = false;
            framed.resizable = false;
            framed.background_style = WindowChromeOptions::TRANSPARENT_BACKGROUND;
            framed.min_size = Size { 320, 200 };
            WindowConfig config = keyed("framed");
            config.chrome = framed;
            NodeId custom = WindowRegistry::open(config, {});
            NodeId plain = WindowRegistry::open(keyed("plain"), {});
            ASSERT_EQ(app.toolkit->opened_window_chromes.size(), 2u);
            EXPECT_EQ(app.toolkit->opened_window_chromes[0], std::make_pair(custom.key(), framed));
            EXPECT_EQ(
                app.toolkit->opened_window_chromes[1], std::make_pair(plain.key(), WindowChromeOptions {}));
            const WindowChromeOptions& defaults = app.toolkit->opened_window_chromes[1].second;
            EXPECT_EQ(defaults.title_bar_style, 0);
            EXPECT_TRUE(defaults.decorated);
            EXPECT_TRUE(defaults.resizable);
            EXPECT_NE(defaults.background_style, WindowChromeOptions::TRANSPARENT_BACKGROUND);
            EXPECT_EQ(defaults.min_size, std::nullopt);
        });
    }

    TEST(WindowRegistry, ClosingTwiceClosesNativelyOnceAndAClosingWindowIsNotReused)
    {
        on_fresh_thread([] {
            App app;
            NodeId first = WindowRegistry::open(keyed("k"), {});
            uint64_t before = WindowRegistry::revision().get_untracked();
            WindowRegistry::close(first);
            WindowRegistry::close(first);
            EXPECT_EQ(app.toolkit->count("close_native_window"), 1u);
            EXPECT_EQ(WindowRegistry::revision().get_untracked(), before + 2);
            EXPECT_EQ(WindowRegistry::find_by_key("k"), std::nullopt);
            EXPECT_EQ(WindowRegistry::root_for_key("k"), std::nullopt);
            NodeId second = WindowRegistry::open(keyed("k"), {});
            EXPECT_NE(second, first);
            app.toolkit_reports_close(first);
            EXPECT_EQ(WindowRegistry::role_of(first), std::nullopt) << "the close request removed it";
            EXPECT_EQ(WindowRegistry::find_by_key("k"), second);
        });
    }

    TEST(WindowRegistry, TheLastWindowRuleTable)
    {
        struct Case {
            const char* name;
            StatusKeepAlive policy;
            bool status_entry;
            bool auxiliary_open;
            bool second_regular_closing;
            bool quits;
        };
        const Case cases[] = {
            { "alone", StatusKeepAlive::Automatic, false, false, false, true },
            { "auxiliary goes with it", StatusKeepAlive::Automatic, false, true, false, true },
            { "status entry keeps running", StatusKeepAlive::Automatic, true, false, false, false },
            { "status always shown", StatusKeepAlive::Always, false, false, false, false },
            { "status never shown", StatusKeepAlive::Never, true, false, false, true },
            { "another regular window still closing", StatusKeepAlive::Automatic, false, false, true, false },
        };
        for (const Case& c : cases) {
            on_fresh_thread([&] {
                App app;
                set_status_keep_alive(c.policy);
                if (c.status_entry)
                    add_status_entry();
                std::optional<NodeId> auxiliary;
                if (c.auxiliary_open)
                    auxiliary = WindowRegistry::open(keyed("palette", 1), {});
                if (c.second_regular_closing) {
                    NodeId other = WindowRegistry::open(keyed("other"), {});
                    WindowRegistry::close(other);
                }
                WindowRegistry::close(app.main);
                app.toolkit_reports_close(app.main);
                EXPECT_EQ(app.quits(), c.quits ? 1u : 0u) << c.name;
                EXPECT_EQ(app.will_terminate, c.quits ? 1 : 0) << c.name;
                if (auxiliary) {
                    EXPECT_EQ(WindowRegistry::role_of(*auxiliary), std::nullopt) << c.name;
                }
            });
        }
    }

    TEST(WindowRegistry, QuitRemovesEveryWindowInOrderAndTerminatesOnce)
    {
        on_fresh_thread([] {
            App app;
            NodeId second = WindowRegistry::open(keyed("a"), {});
            NodeId third = WindowRegistry::open(keyed("b"), {});
            std::vector<NodeId> disposed;
            // Each window's scope records its own disposal.
            auto record_disposal = [&](NodeId root) {
                WindowRegistry::focus(root);
                Scope::on_cleanup(
                    WindowRegistry::window_scopes().front(), [&disposed, root] { disposed.push_back(root); });
            };
            record_disposal(app.main);
            record_disposal(second);
            record_disposal(third);
            quit_application();
            EXPECT_EQ(disposed, std::vector<NodeId>({ app.main, second, third }));
            EXPECT_EQ(app.will_terminate, 1);
            EXPECT_EQ(app.quits(), 1u);
            EXPECT_TRUE(WindowRegistry::all_roots().empty());
            lifecycle_transition(LifecyclePhase::WillTerminate); // the toolkit's shutdown follows
            EXPECT_EQ(app.will_terminate, 1) << "WillTerminate runs once, whatever triggers it";
        });
    }

    TEST(WindowRegistry, TheToolkitsShutdownEventEntersWillTerminateWithoutAnyHooks)
    {
        on_fresh_thread([] {
            auto tree = make_headless_tree(300, 200);
            install_tree(std::move(tree));
            WindowRegistry::register_main_window(
                *current_root(), Scope::new_child_of(zub::reactive::root_scope()));
            struct Never {
                bool poll(const Waker&) { return false; }
            };
            uint64_t task = spawn_task(Never {});
            post_event(WINDOW_ROOT_KEY, NativeEvent::lifecycle(uint8_t(LifecyclePhase::WillTerminate)));
            EXPECT_TRUE(task_finished(task)) << "the transition shut the tasks down";
            EXPECT_EQ(spawn_task(Never {}), 0u);
        });
    }

    TEST(WindowRegistry, AToolkitStateReportIsNotSentBackAndAnAppWriteIsSentOnce)
    {
        on_fresh_thread([] {
            App app;
            NodeId window = WindowRegistry::open(keyed("w"), {});
            int effect_runs = 0;
            zub::reactive::Effect::create_in_phase(
                [&] {
                    WindowRegistry::window_state(window).get();
                    ++effect_runs;
                },
                1);
            post_event(window.key(), NativeEvent { EventKind::WindowState, payload::Byte { 2 } });
            EXPECT_EQ(WindowRegistry::window_state(window).get_untracked(), WindowState::Maximized);
            EXPECT_TRUE(app.toolkit->window_commands.empty()) << "a reported state is not sent back";
            EXPECT_EQ(effect_runs, 2);
            post_event(window.key(), NativeEvent { EventKind::WindowState, payload::Byte { 2 } });
            EXPECT_EQ(effect_runs, 2) << "reporting the held state wakes nobody";

            WindowRegistry::set_window_state(window, WindowState::Fullscreen);
            zub::reactive::drain_effects();
            ASSERT_EQ(app.toolkit->window_commands.size(), 1u);
            EXPECT_EQ(
                app.toolkit->window_commands[0].second, WindowCommand::set_state(WindowState::Fullscreen));
        });
    }

    TEST(WindowRegistry, ActivationEventsAndTheActiveOrCurrentRoot)
    {
        on_fresh_thread([] {
            App app;
            NodeId second = WindowRegistry::open(keyed("s"), {});
            EXPECT_FALSE(WindowRegistry::is_active(app.main));
            post_event(second.key(), NativeEvent { EventKind::WindowActive, payload::Byte { 0 } });
            EXPECT_EQ(WindowRegistry::active_root(), std::nullopt);
            EXPECT_EQ(WindowRegistry::active_or_current_root(), app.main);
            post_event(app.main.key(), NativeEvent { EventKind::WindowActive, payload::Byte { 1 } });
            EXPECT_EQ(WindowRegistry::active_root(), app.main);
        });
    }

    TEST(WindowRegistry, CurrentDuringABuildIsTheWindowBeingBuilt)
    {
        on_fresh_thread([] {
            App app;
            NodeId other = WindowRegistry::open(keyed("other"), {});
            WindowRegistry::focus(app.main);
            std::optional<NodeId> seen;
            NodeId built
                = WindowRegistry::open(keyed("built"), [&](NodeId) { seen = WindowRegistry::current(); });
            EXPECT_EQ(seen, built);
            EXPECT_NE(built, other);
            WindowRegistry::focus(other);
            EXPECT_EQ(WindowRegistry::current(), app.main) << "outside a build: the tree's current root";
        });
    }

    TEST(WindowRegistry, ElementIdsAreFoundInTheShownCoverFirst)
    {
        on_fresh_thread([] {
            App app;
            app.toolkit->windows_unavailable = true;
            auto labelled = [](NodeId parent, std::string id) {
                NodeId node = append_new_layout_node(parent, nullptr);
                with_tree([&](NativeTree& tree) { tree.set_element_id(node, std::move(id)); });
                return node;
            };
            NodeId in_main = labelled(app.main, "save");
            EXPECT_EQ(with_tree_call(&NativeTree::find_by_id, "save"), in_main) << "no cover yet";

            NodeId in_cover;
            NodeId cover = WindowRegistry::open(
                keyed("sheet"), [&](NodeId root) { in_cover = labelled(root, "save"); });
            ASSERT_LT(in_main.index, in_cover.index) << "the main window's node comes first in slot order";
            EXPECT_EQ(with_tree_call(&NativeTree::find_by_id, "save"), in_cover);

            WindowRegistry::close(cover); // dismissing: no longer the shown sheet
            EXPECT_EQ(with_tree_call(&NativeTree::find_by_id, "save"), in_main);
            EXPECT_EQ(WindowRegistry::open(keyed("sheet"), {}), cover);
            EXPECT_EQ(with_tree_call(&NativeTree::find_by_id, "save"), in_cover)
                << "reopened, it is shown again";

            NodeId only_in_main = labelled(app.main, "cancel");
            EXPECT_EQ(with_tree_call(&NativeTree::find_by_id, "cancel"), only_in_main)
                << "an id outside the cover is still found";
        });
    }

    TEST(WindowRegistry, CoversStandInWhenTheToolkitCannotOpenWindows)
    {
        on_fresh_thread([] {
            App app;
            app.toolkit->windows_unavailable = true;
            bool built_inside = false;
            NodeId cover = WindowRegistry::open(keyed("sheet"), [&](NodeId root) {
                built_inside = WindowRegistry::current() == root;
                append_new_layout_node(root, nullptr);
            });
            EXPECT_TRUE(built_inside);
            EXPECT_EQ(with_tree_call(&NativeTree::kind, cover), std::optional<std::string_view>("zub.cover"));
            EXPECT_EQ(with_tree([&](NativeTree& tree) { return tree.parent(cover); }), app.main);
            EXPECT_EQ(WindowRegistry::role_of(cover), WindowRole::Cover);
            EXPECT_EQ(WindowRegistry::root_for_key("sheet"), app.main)
                << "a cover's key answers the main root";
            auto scopes = WindowRegistry::window_scopes();
            ASSERT_EQ(scopes.size(), 2u) << "the cover's scope, then the main window's";

            WindowRegistry::close(cover);
            WindowRegistry::close(cover);
            EXPECT_EQ(WindowRegistry::find_by_key("sheet"), cover) << "a dismissing cover can be reopened";
            EXPECT_EQ(WindowRegistry::open(keyed("sheet"), {}), cover);
            post_event(cover.key(), NativeEvent { EventKind::SystemBack, payload::None {} });
            post_event(cover.key(), NativeEvent { EventKind::Dismissed, payload::None {} });
            UiLoop::run_turn();
            EXPECT_EQ(WindowRegistry::role_of(cover), std::nullopt);
            EXPECT_FALSE(with_tree_call(&NativeTree::contains_node, cover));
            EXPECT_EQ(app.quits(), 0u) << "the main window is still open";
        });
    }

    TEST(WindowRegistry, RemembereredFramesRestoreSizeAlwaysAndOriginOnlyWhenVisible)
    {
        zub::testing::TempDir dir;
        struct Case {
            const char* name;
            WindowFrame frame;
            bool origin_applied;
        };
        const Case cases[] = {
            { "on screen", { 100, 100, 500, 400, false }, true },
            { "mostly off to the right", { 950, 100, 500, 400, false }, false },
            { "exactly 64 by 32 visible", { 936, 668, 500, 400, false }, true },
            { "maximized", { 10, 10, 500, 400, true }, true },
        };
        for (const Case& c : cases) {
            on_fresh_thread([&] {
                set_window_frames_folder(dir.path());
                save_window_frame(dir.path(), "editor", c.frame);
                App app;
                app.toolkit->monitor_list = { Monitor {
                    "DP-1", "", Rect { 0, 0, 1000, 700 }, Rect { 0, 0, 1000, 700 }, 1.0, true } };
                WindowConfig config = keyed("editor-window");
                config.frame_key = "editor";
                NodeId root = WindowRegistry::open(config, {});
                zub::reactive::drain_effects();
                ASSERT_GE(app.toolkit->window_commands.size(), 1u) << c.name;
                const WindowCommand& command = app.toolkit->window_commands[0].second;
                EXPECT_EQ(command.tag, WindowCommand::SetFrame) << c.name;
                EXPECT_EQ(command.size, (Size { c.frame.width, c.frame.height })) << c.name;
                EXPECT_EQ(command.origin.has_value(), c.origin_applied) << c.name;
                EXPECT_EQ(WindowRegistry::window_state(root).get_untracked(),
                    c.frame.maximized ? WindowState::Maximized : WindowState::Normal)
                    << c.name;
                set_window_frames_folder(std::nullopt);
            });
        }
    }

    TEST(WindowRegistry, FramesAreSavedAtRemovalForNativeKeyedWindowsInPlainStates)
    {
        zub::testing::TempDir dir;
        on_fresh_thread([&] {
            set_window_frames_folder(dir.path());
            App app;
            WindowConfig config = keyed("a");
            config.frame_key = "saved";
            NodeId saved = WindowRegistry::open(config, {});
            config.window_key = "b";
            config.frame_key = "minimized";
            NodeId minimized = WindowRegistry::open(config, {});
            app.toolkit->native_frames
                = { { saved.key(), Rect { 5, 6, 700, 500 } }, { minimized.key(), Rect { 1, 2, 3, 4 } } };
            post_event(minimized.key(), NativeEvent { EventKind::WindowState, payload::Byte { 1 } });
            WindowRegistry::remove(saved);
            WindowRegistry::remove(minimized);
            std::optional<WindowFrame> frame = remembered_frame(dir.path(), "saved");
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->x, 5);
            EXPECT_EQ(frame->y, 6);
            EXPECT_EQ(remembered_frame(dir.path(), "minimized"), std::nullopt);
            set_window_frames_folder(std::nullopt);
        });
    }

    TEST(WindowRegistry, MonitorFallbackCoversTheMainRoot)
    {
        on_fresh_thread([] {
            App app;
            std::vector<Monitor> monitors = monitors_or_fallback();
            ASSERT_EQ(monitors.size(), 1u);
            EXPECT_EQ(monitors[0].id, "0");
            EXPECT_TRUE(monitors[0].primary);
            EXPECT_EQ(monitors[0].scale_factor, 1.0);
        });
    }

    TEST(WindowRegistry, AboutAndPreferencesRegistrations)
    {
        on_fresh_thread([] {
            App app;
            {
                zub::testing::StderrCapture err;
                zub::log::init_logging();
                zub::log::set_max_level(zub::log::Level::Warn);
                EXPECT_FALSE(open_about());
                EXPECT_FALSE(open_preferences());
                EXPECT_EQ(err.count("open_about without register_about — ignored"), 1u);
                EXPECT_EQ(err.count("open_preferences without register_preferences — ignored"), 1u);
            }
            int about_runs = 0;
            register_about([&] {
                ++about_runs;
                register_about([&] { about_runs += 10; });
            });
            EXPECT_TRUE(open_about());
            EXPECT_TRUE(open_about());
            EXPECT_EQ(about_runs, 11) << "the replacement runs on the next open";

            int builds = 0;
            WindowConfig config = keyed("something-else");
            register_preferences(
                [&] {
                    ++builds;
                    return WindowContent([](NodeId) {});
                },
                config);
            EXPECT_TRUE(open_preferences());
            EXPECT_TRUE(open_preferences());
            EXPECT_EQ(builds, 1) << "the second call focuses the open window";
            EXPECT_TRUE(WindowRegistry::find_by_key("zub.preferences"));
            EXPECT_FALSE(WindowRegistry::find_by_key("something-else"));
        });
    }

    TEST(WindowRegistry, NewWindowsUseTheRegisteredBuilder)
    {
        on_fresh_thread([] {
            App app;
            EXPECT_TRUE(open_new_window().is_null());
            register_new_window([] { return WindowContent([](NodeId) {}); });
            NodeId a = open_new_window();
            NodeId b = open_new_window();
            EXPECT_FALSE(a.is_null());
            EXPECT_NE(a, b) << "no window key: every call opens another window";
        });
    }

    BarItem bar_item(std::string id, uint64_t action)
    {
        BarItem item;
        item.id = std::move(id);
        item.action = action;
        return item;
    }

    // A frame host that only counts the native requests still outstanding.
    struct CountingFrameHost {
        std::shared_ptr<int> live = std::make_shared<int>(0);
        struct Handle : FrameCallbackHandle {
            std::shared_ptr<int> live;
            ~Handle() override { --*live; }
        };
        void install()
        {
            install_frame_host(std::make_shared<const std::function<FrameRequestHandle(NodeId, TickClosure)>>(
                [live = live](NodeId, TickClosure) -> FrameRequestHandle {
                    ++*live;
                    auto handle = std::make_unique<Handle>();
                    handle->live = live;
                    return handle;
                }));
        }
    };

    TEST(WindowRegistry, RemovingAWindowDropsItsFrameCallbacksAndBarItemsOnly)
    {
        on_fresh_thread([] {
            App app;
            CountingFrameHost host;
            host.install();
            NodeId second = WindowRegistry::open(keyed("second"), {});
            FrameCallbackId gone = add_frame_callback(second, [](const FrameInfo&) { return false; });
            FrameCallbackId kept = add_frame_callback(app.main, [](const FrameInfo&) { return false; });
            EXPECT_EQ(*host.live, 2);

            // The closing window's bar shares handler `shared` with the main window's; `own` and the
            // button action `button` are the closing window's alone.
            auto handler = [] { return make_toolbar_handler([](const ToolbarEvent&) {}); };
            uint64_t shared = register_toolbar_handler(handler());
            uint64_t own = register_toolbar_handler(handler());
            uint64_t button = register_menu_action([] {});
            BarItem a = bar_item("a", shared), b = bar_item("b", own), c = bar_item("c", button),
                    d = bar_item("d", shared);
            b.state = BarToggle {};
            with_toolbar_context(second, second, nullptr, 0, [&] {
                register_toolbar(current_toolbar_owner(), { a, b, c }, nullptr);
            });
            register_toolbar(ToolbarOwner { false, app.main }, { d }, nullptr);
            ASSERT_TRUE(applied_bar(second));
            uint64_t native = native_id_for(second, "a");
            EXPECT_EQ(native_to_handler(native), shared);

            // A bar button that opens About through the standard menu action.
            register_about([] {});
            with_toolbar_context(second, second, nullptr, 0, [&] {
                register_toolbar(current_toolbar_owner(), { bar_item("about", about_action_id()) }, nullptr);
            });

            WindowRegistry::remove(second);

            EXPECT_TRUE(menu_action(about_action_id())) << "the standard About action outlives the bar item";
            EXPECT_FALSE(frame_callback_active(gone));
            EXPECT_FALSE(frame_request_outstanding(second));
            EXPECT_TRUE(frame_callback_active(kept));
            EXPECT_EQ(*host.live, 1) << "the closed window's native request was cancelled";
            EXPECT_FALSE(has_toolbar_handler(own)) << "a handler only the closed window used is dropped";
            EXPECT_FALSE(menu_action(button));
            EXPECT_TRUE(has_toolbar_handler(shared)) << "a handler still used by the main window stays";
            EXPECT_FALSE(applied_bar(second));
            EXPECT_EQ(native_to_handler(native), native) << "the window's native ids are forgotten";
            ASSERT_TRUE(applied_bar(app.main)) << "the main window's bar stays";
            remove_frame_callback(kept);
        });
    }

    TEST(WindowRegistry, StandardMenuActionsAreRegisteredOnceAndOpenTheirScreens)
    {
        on_fresh_thread([] {
            App app;
            EXPECT_EQ(about_action_id(), 0u);
            EXPECT_EQ(preferences_action_id(), 0u);
            EXPECT_EQ(new_window_action_id(), 0u);
            EXPECT_EQ(check_for_updates_action_id(), 0u);

            int about_runs = 0;
            register_about([&] { ++about_runs; });
            uint64_t about = about_action_id();
            register_about([&] { about_runs += 10; });
            EXPECT_NE(about, 0u);
            EXPECT_EQ(about_action_id(), about) << "a second registration keeps the first action";

            register_preferences([] { return WindowContent([](NodeId) {}); }, keyed(std::nullopt));
            register_new_window([] { return WindowContent([](NodeId) {}); });
            std::set<uint64_t> ids { about, preferences_action_id(), new_window_action_id() };
            EXPECT_EQ(ids.size(), 3u) << "three distinct actions";
            EXPECT_FALSE(ids.contains(0));
            EXPECT_EQ(check_for_updates_action_id(), 0u) << "nothing registers a check for updates";

            (**menu_action(about))();
            EXPECT_EQ(about_runs, 10) << "the menu action runs the current About callback";
            size_t before = WindowRegistry::all_roots().size();
            (**menu_action(preferences_action_id()))();
            EXPECT_TRUE(WindowRegistry::find_by_key("zub.preferences"));
            (**menu_action(new_window_action_id()))();
            EXPECT_EQ(WindowRegistry::all_roots().size(), before + 2);
        });
    }

    TEST(WindowRegistry, CoverPresentationAndBackgroundFollowStyleSizeAndSheetSupport)
    {
        struct Case {
            const char* name;
            double main_width;
            uint8_t style;
            std::optional<Support> sheet_support; // none: the toolkit's default answer (missing)
            uint8_t presentation;
            uint8_t background;
        };
        const Case cases[] = {
            { "regular style is a plain cover", 1000, 0, std::nullopt, 0, 0 },
            { "auxiliary on a compact window", 500, 1, std::nullopt, 0, 0 },
            { "auxiliary on a wide window without sheets", 1000, 1, std::nullopt, 1, 1 },
            { "auxiliary on a wide window with emulated sheets", 1000, 1, Support::Emulated, 1, 0 },
            { "auxiliary on a wide window with native sheets", 1000, 1, Support::Native, 1, 0 },
        };
        for (const Case& c : cases) {
            on_fresh_thread([&] {
                App app(c.main_width, 700);
                app.toolkit->windows_unavailable = true;
                if (c.sheet_support)
                    app.toolkit->support.emplace_back(Cap::CoverSheet, *c.sheet_support);
                std::optional<NodeId> built_into;
                NodeId cover
                    = WindowRegistry::open(keyed("sheet", c.style), [&](NodeId root) { built_into = root; });
                std::optional<CoverProps> props = WindowRegistry::cover_props(cover);
                ASSERT_TRUE(props) << c.name;
                EXPECT_EQ(props->presentation, c.presentation) << c.name;
                EXPECT_EQ(props->background, c.background) << c.name;
                ASSERT_TRUE(built_into) << c.name;
                if (c.background) {
                    // Built into the panel of drawn sheet chrome: panel, frame, cover.
                    auto parent = [](NodeId n) {
                        return with_tree([&](NativeTree& tree) { return tree.parent(n); });
                    };
                    std::optional<NodeId> frame = parent(*built_into);
                    ASSERT_TRUE(frame) << c.name;
                    EXPECT_EQ(parent(*frame), cover) << c.name;
                    EXPECT_EQ(with_tree_call(&NativeTree::child_count, *frame), 2u)
                        << c.name << ": the scrim and the panel";
                } else {
                    EXPECT_EQ(*built_into, cover) << c.name << ": built into the cover itself";
                }
            });
        }
    }

    TEST(WindowRegistry, ContentSeesTheWindowsSizeClassesFromItsFirstBuild)
    {
        on_fresh_thread([] {
            App app(1300, 1000);
            EXPECT_EQ(peek_size_classes(app.main), (SizeClasses { WindowSizeClass(3), WindowSizeClass(2) }))
                << "registering the main window measures it";
            std::optional<SizeClasses> seen;
            WindowConfig config = keyed("narrow");
            config.width = 500;
            config.height = 950;
            NodeId narrow
                = WindowRegistry::open(config, [&](NodeId root) { seen = peek_size_classes(root); });
            EXPECT_EQ(seen, (SizeClasses { WindowSizeClass(0), WindowSizeClass(2) }));
            post_event(narrow.key(), NativeEvent { EventKind::WindowResized, payload::Point { 900, 400 } });
            EXPECT_EQ(peek_size_classes(narrow), (SizeClasses { WindowSizeClass(2), WindowSizeClass(0) }));
            WindowRegistry::remove(narrow);
            EXPECT_EQ(peek_size_classes(narrow), std::nullopt) << "a closed window's record is forgotten";
        });
    }

    TEST(WindowRegistry, BackgroundPhasesFreezeAndThawFrameRequests)
    {
        const LifecyclePhase thawing[]
            = { LifecyclePhase::DidBecomeActive, LifecyclePhase::WillEnterForeground };
        for (LifecyclePhase thaw : thawing) {
            on_fresh_thread([&] {
                App app;
                CountingFrameHost host;
                host.install();
                FrameCallbackId id = add_frame_callback(app.main, [](const FrameInfo&) { return false; });
                EXPECT_TRUE(frame_request_outstanding(app.main));
                lifecycle_transition(LifecyclePhase::DidEnterBackground);
                EXPECT_FALSE(frame_request_outstanding(app.main));
                EXPECT_EQ(*host.live, 0) << "the outstanding request was cancelled";
                lifecycle_transition(LifecyclePhase::WillResignActive);
                EXPECT_FALSE(frame_request_outstanding(app.main)) << "other phases leave it frozen";
                lifecycle_transition(thaw);
                EXPECT_TRUE(frame_request_outstanding(app.main)) << lifecycle_phase_name(thaw);
                EXPECT_EQ(*host.live, 1);
                remove_frame_callback(id);
            });
        }
    }

    TEST(WindowRegistry, AnnouncementsReachTheToolkitAndAreRecordedOnlyWhileRecording)
    {
        on_fresh_thread([] {
            App app;
            announce("Saved");
            set_test_recording(true);
            announce("Deleted", Politeness::Assertive);
            EXPECT_EQ(recorded_announcements(), std::vector<std::string> { "Deleted" });
            set_test_recording(false);
            EXPECT_TRUE(recorded_announcements().empty());
            using Spoken = std::pair<std::string, Politeness>;
            EXPECT_EQ(app.toolkit->announcements,
                (std::vector<Spoken> {
                    { "Saved", Politeness::Polite }, { "Deleted", Politeness::Assertive } }))
                << "a recorded announcement is made as well";
        });
    }

}
}
