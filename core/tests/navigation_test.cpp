#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <zub/core/menus/toolbar.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/navigation/search_hosts.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/testing/support.hpp>

#include "test_support.hpp"

namespace zub::core {
namespace {

    // A navigation stack over a plain list of segments; its first segment is its top level.
    struct FakeStack {
        std::string name {};
        std::set<std::string> routes {};
        uint64_t activation { 0 };
        uint64_t depth { 0 };
        bool active { true };
        bool accepts_reset { false };
        std::vector<std::string> path {};
        std::vector<std::string>* log { nullptr };

        void note(const std::string& what)
        {
            if (log)
                log->push_back(name + ":" + what);
        }
        NavStackEntry entry()
        {
            NavStackEntry e;
            e.show = [this](std::string_view segment) {
                note("show(" + std::string(segment) + ")");
                if (segment.empty()) {
                    bool had = !path.empty();
                    path.clear();
                    return had || accepts_reset;
                }
                if (!routes.count(std::string(segment)))
                    return false;
                path = { std::string(segment) };
                return true;
            };
            e.back = [this] {
                note("back");
                if (path.empty())
                    return false;
                path.pop_back();
                return true;
            };
            e.current = [this] { return path.empty() ? std::string {} : path.front(); };
            e.push = [this](std::string_view segment) {
                note("push(" + std::string(segment) + ")");
                if (!routes.count(std::string(segment)))
                    return false;
                path.emplace_back(segment);
                return true;
            };
            e.path = [this] { return path; };
            e.activation = [this] { return activation; };
            e.is_active = [this] { return active; };
            e.depth = depth;
            return e;
        }
    };

    class Navigation : public testing::TreeTest {
    protected:
        std::vector<std::string> log {};
        std::vector<std::pair<std::string, std::optional<std::string>>> observed;
        void SetUp() override
        {
            TreeTest::SetUp();
            zub::log::init_logging();
            zub::log::set_max_level(zub::log::Level::Warn);
            set_nav_observer(std::nullopt);
            notify_nav_change("", std::nullopt);
        }
        void TearDown() override
        {
            // The fake stacks are gone: drop their registrations before anything asks them.
            TreeTest::TearDown();
            set_nav_observer(std::nullopt);
        }
        void observe()
        {
            set_nav_observer(
                RouteObserver([this](const std::string& route, const std::optional<std::string>& detail) {
                    observed.emplace_back(route, detail);
                }));
        }
    };

    TEST_F(Navigation, NothingRegisteredTakesNothing)
    {
        observe();
        EXPECT_FALSE(navigate("x"));
        EXPECT_FALSE(current_route());
        publish_current_route();
        EXPECT_TRUE(observed.empty());
    }

    TEST_F(Navigation, EmptyRouteNeedsAStackThatReportsAReset)
    {
        FakeStack a { .name = "a", .routes = { "p" } };
        FakeStack b { .name = "b", .routes = { "q" } };
        register_nav_stack(a.entry());
        register_nav_stack(b.entry());
        EXPECT_FALSE(navigate(""));
        b.accepts_reset = true;
        EXPECT_TRUE(navigate(""));
        b.accepts_reset = false;
        a.path = { "p" };
        EXPECT_TRUE(navigate(""));
        EXPECT_TRUE(a.path.empty());
    }

    TEST_F(Navigation, SingleSegmentGoesToTheMostRelevantActiveStack)
    {
        struct Case {
            const char* name;
            uint64_t first_activation, first_depth, second_activation, second_depth;
            bool second_active;
            const char* winner;
        };
        const Case cases[] = {
            { "more recent activation wins", 3, 0, 0, 5, true, "first" },
            { "equal activation: the deeper wins", 1, 0, 1, 2, true, "second" },
            { "equal activation and depth: registered last wins", 1, 1, 1, 1, true, "second" },
            { "inactive stacks are skipped", 1, 1, 1, 1, false, "first" },
        };
        for (const Case& c : cases) {
            reset_navigation();
            FakeStack first {
                .name = "first", .routes = { "x" }, .activation = c.first_activation, .depth = c.first_depth
            };
            FakeStack second { .name = "second",
                .routes = { "x" },
                .activation = c.second_activation,
                .depth = c.second_depth,
                .active = c.second_active };
            register_nav_stack(first.entry());
            register_nav_stack(second.entry());
            EXPECT_TRUE(navigate("x")) << c.name;
            EXPECT_EQ(first.path.empty() ? "second" : "first", std::string(c.winner)) << c.name;
            EXPECT_NE(first.path.empty(), second.path.empty()) << c.name;
        }
        reset_navigation();
    }

    TEST_F(Navigation, DeepRouteResetsNestedStacksAndHandsOutTheRest)
    {
        FakeStack top { .name = "top", .routes = { "a" }, .path = { "a" }, .log = &log };
        FakeStack inner { .name = "inner", .routes = { "b" }, .depth = 1, .path = { "old" }, .log = &log };
        FakeStack other { .name = "other", .routes = { "c" }, .depth = 1, .log = &log };
        register_nav_stack(top.entry());
        register_nav_stack(inner.entry());
        register_nav_stack(other.entry());
        log.clear();
        EXPECT_TRUE(navigate("a/b/c"));
        EXPECT_EQ(log,
            (std::vector<std::string> {
                "other:show()", "inner:show()", "inner:push(b)", "inner:push(c)", "other:push(c)" }));
        EXPECT_EQ(inner.path, (std::vector<std::string> { "b" }));
        EXPECT_EQ(other.path, (std::vector<std::string> { "c" }));
        EXPECT_TRUE(pending_nav_segments().empty());
        EXPECT_EQ(current_route(), "a/b/c");
    }

    TEST_F(Navigation, SegmentsNobodyTakesWaitForALaterStack)
    {
        FakeStack top { .name = "top", .routes = { "a" } };
        register_nav_stack(top.entry());
        EXPECT_TRUE(navigate("a/later"));
        EXPECT_EQ(top.path, (std::vector<std::string> { "a" }));
        EXPECT_EQ(pending_nav_segments(), (std::vector<std::string> { "later" }));

        FakeStack page {
            .name = "page", .routes = { "later" }, .depth = 1, .path = { "stale" }, .log = &log
        };
        register_nav_stack(page.entry());
        EXPECT_EQ(log, (std::vector<std::string> { "page:show()", "page:push(later)" }));
        EXPECT_EQ(page.path, (std::vector<std::string> { "later" }));
        EXPECT_TRUE(pending_nav_segments().empty());

        // The next navigate discards whatever is still pending.
        EXPECT_TRUE(navigate("a/none"));
        EXPECT_TRUE(navigate("a"));
        EXPECT_TRUE(pending_nav_segments().empty());
    }

    TEST_F(Navigation, DeepRouteFirstSegmentGoesToTheFirstStackThatTakesItEvenInactive)
    {
        FakeStack first { .name = "first", .routes = { "a" }, .active = false };
        FakeStack second { .name = "second", .routes = { "a" } };
        register_nav_stack(first.entry());
        register_nav_stack(second.entry());
        EXPECT_TRUE(navigate("a/b"));
        EXPECT_EQ(first.path, (std::vector<std::string> { "a" }));
        EXPECT_TRUE(second.path.empty());
    }

    TEST_F(Navigation, UnknownRouteLeavesThePageInPlace)
    {
        FakeStack top { .name = "top", .routes = { "home", "a" }, .path = { "home" } };
        FakeStack inner { .name = "inner", .routes = { "b" }, .depth = 1, .path = { "b" } };
        register_nav_stack(top.entry());
        register_nav_stack(inner.entry());
        for (const char* route : { "nowhere", "nowhere/b", "nowhere?k=v" }) {
            EXPECT_FALSE(navigate(route)) << route;
            EXPECT_EQ(top.path, (std::vector<std::string> { "home" })) << route;
            EXPECT_EQ(inner.path, (std::vector<std::string> { "b" })) << route;
            EXPECT_TRUE(pending_nav_segments().empty()) << route;
        }
        // The query is replaced even though nothing took the route.
        EXPECT_EQ(query_param("k"), "v");
    }

    TEST_F(Navigation, RouteHandlersAreAskedWhenNoStackTakesTheRoute)
    {
        FakeStack stack { .name = "stack", .routes = { "page" } };
        FakeStack settings { .name = "settings", .routes = { "settings", "language" } };
        FakeStack idle { .name = "idle", .routes = { "settings" }, .active = false };
        register_nav_stack(stack.entry());
        register_route_handler(idle.entry());
        register_route_handler(settings.entry());
        EXPECT_TRUE(navigate("settings/language"));
        EXPECT_EQ(settings.path, (std::vector<std::string> { "settings", "language" }));
        EXPECT_TRUE(idle.path.empty());
        // Route handlers take no part in the current route.
        EXPECT_EQ(current_route(), "");
    }

    TEST_F(Navigation, QueryParamsFollowTheLatestNavigate)
    {
        FakeStack page { .name = "page", .routes = { "page" } };
        register_nav_stack(page.entry());
        navigate("page?k=1&k=2");
        EXPECT_EQ(query_param("k"), "1");
        EXPECT_FALSE(query_param("K"));
        navigate("page");
        EXPECT_FALSE(query_param("k"));
        navigate("page?k=3");
        reset_navigation();
        EXPECT_FALSE(query_param("k"));
    }

    TEST_F(Navigation, RequestRouteSkipsTheShownRouteAndWarnsWhenNothingMatches)
    {
        FakeStack page { .name = "page", .routes = { "page" }, .path = { "page" }, .log = &log };
        register_nav_stack(page.entry());
        zub::testing::StderrCapture captured;
        request_route("page");
        EXPECT_TRUE(log.empty());
        request_route("elsewhere");
        captured.restore();
        EXPECT_EQ(captured.count("requested route page did not match"), 0u);
        EXPECT_EQ(captured.count("requested route elsewhere did not match"), 1u);
        EXPECT_EQ(page.path, (std::vector<std::string> { "page" }));
    }

    TEST_F(Navigation, ObserverSeesOnlyChanges)
    {
        FakeStack page { .name = "page", .routes = { "a", "b" }, .path = { "a" } };
        register_nav_stack(page.entry());
        observe();
        publish_current_route();
        EXPECT_TRUE(observed.empty());
        navigate("b");
        navigate("b");
        notify_nav_change("b", "ignored");
        notify_nav_change("c", "row text");
        ASSERT_EQ(observed.size(), 2u);
        EXPECT_EQ(observed[0], (std::pair<std::string, std::optional<std::string>> { "b", std::nullopt }));
        EXPECT_EQ(observed[1], (std::pair<std::string, std::optional<std::string>> { "c", "row text" }));
    }

    TEST_F(Navigation, IdsAreSharedAndUnregisteringRemovesOnlyThatId)
    {
        FakeStack a { .name = "a", .routes = { "x" } };
        FakeStack b { .name = "b", .routes = { "x" } };
        uint64_t first = register_nav_stack(a.entry());
        uint64_t second = register_route_handler(b.entry());
        uint64_t third = register_back_handler({});
        EXPECT_EQ((std::vector<uint64_t> { first, second, third }), (std::vector<uint64_t> { 1, 2, 3 }));
        unregister_navigation(99);
        EXPECT_TRUE(navigate("x"));
        EXPECT_EQ(a.path, (std::vector<std::string> { "x" }));
        unregister_navigation(first);
        EXPECT_TRUE(navigate("x"));
        EXPECT_EQ(b.path, (std::vector<std::string> { "x" }));
        EXPECT_FALSE(current_route());
        reset_navigation();
        EXPECT_EQ(register_nav_stack(a.entry()), 1u);
    }

    TEST_F(Navigation, EntriesMayRegisterWhileAWalkRuns)
    {
        FakeStack late { .name = "late", .routes = { "y" } };
        std::vector<uint64_t> ids;
        NavStackEntry entry = FakeStack { .name = "x", .routes = { "x" } }.entry();
        auto shared = std::make_shared<FakeStack>(FakeStack { .name = "x", .routes = { "x" } });
        entry = shared->entry();
        entry.show = [&, shared](std::string_view segment) {
            ids.push_back(register_nav_stack(late.entry()));
            shared->path = { std::string(segment) };
            return !segment.empty();
        };
        register_nav_stack(std::move(entry));
        EXPECT_TRUE(navigate("x"));
        EXPECT_EQ(ids.size(), 1u);
        EXPECT_TRUE(navigate("y"));
        EXPECT_EQ(late.path, (std::vector<std::string> { "y" }));
    }

    TEST_F(Navigation, BackGoesToStacksThenRouteHandlersThenBackHandlers)
    {
        FakeStack stack { .name = "stack", .routes = { "a" }, .path = { "a" } };
        FakeStack handler { .name = "handler", .routes = { "s" }, .path = { "s" } };
        int acted = 0;
        register_nav_stack(stack.entry());
        register_route_handler(handler.entry());
        register_back_handler(
            { .node = tree->root(), .enabled = [] { return true; }, .action = [&] { ++acted; } });
        EXPECT_TRUE(navigate_back());
        EXPECT_TRUE(stack.path.empty());
        EXPECT_TRUE(navigate_back());
        EXPECT_TRUE(handler.path.empty());
        EXPECT_EQ(acted, 0);
        EXPECT_TRUE(navigate_back());
        EXPECT_EQ(acted, 1);
    }

    // Back handlers.
    class BackHandlers : public Navigation {
    public:
        std::vector<std::string> acted {};
        uint64_t add(std::string name, NodeId node, uint64_t activation, bool active, bool enabled)
        {
            return register_back_handler({ .node = node,
                .activation = [activation] { return activation; },
                .is_active = [active] { return active; },
                .enabled = [enabled] { return enabled; },
                .action = [this, name] { acted.push_back(name); } });
        }
        std::vector<uint64_t> captures()
        {
            std::vector<uint64_t> out;
            for (const ToolkitCall& call : toolkit->calls)
                if (call.hook == "set_back_capture")
                    out.push_back(call.node_key);
            return out;
        }
        NodeId child_of(NodeId parent)
        {
            NodeId node = make("zub.stack", false);
            tree->append_child(parent, node);
            return node;
        }
    };

    TEST_F(BackHandlers, TheMostRelevantEnabledHandlerActs)
    {
        NodeId shallow = child_of(tree->root());
        NodeId deep = child_of(shallow);
        struct Case {
            const char* name;
            std::function<void(BackHandlers&)> add {};
            std::string expected {};
        };
        const Case cases[] = {
            { "equal activation: deeper node",
                [&](BackHandlers& t) {
                    t.add("deep", deep, 1, true, true);
                    t.add("shallow", shallow, 1, true, true);
                },
                "deep" },
            { "equal activation and depth: registered last",
                [&](BackHandlers& t) {
                    t.add("older", deep, 1, true, true);
                    t.add("newer", deep, 1, true, true);
                },
                "newer" },
            { "more recent activation beats depth",
                [&](BackHandlers& t) {
                    t.add("deep", deep, 1, true, true);
                    t.add("recent", shallow, 2, true, true);
                },
                "recent" },
            { "inactive skipped even if enabled",
                [&](BackHandlers& t) {
                    t.add("active", shallow, 1, true, true);
                    t.add("inactive", deep, 1, false, true);
                },
                "active" },
            { "disabled skipped",
                [&](BackHandlers& t) {
                    t.add("enabled", shallow, 1, true, true);
                    t.add("disabled", deep, 1, true, false);
                },
                "enabled" },
        };
        for (const Case& c : cases) {
            reset_navigation();
            acted.clear();
            c.add(*this);
            EXPECT_TRUE(dispatch_back_handlers()) << c.name;
            EXPECT_EQ(acted, (std::vector<std::string> { c.expected })) << c.name;
        }
    }

    TEST_F(BackHandlers, SystemBackWithoutAnEnabledHandlerReleasesTheCapture)
    {
        add("off", tree->root(), 0, true, false);
        zub::log::set_max_level(zub::log::Level::Debug);
        zub::testing::StderrCapture captured;
        system_back();
        captured.restore();
        EXPECT_TRUE(acted.empty());
        EXPECT_EQ(captured.count("zub: system back with no enabled handler; releasing it"), 1u);
        EXPECT_EQ(captures(), (std::vector<uint64_t> { 0 }));
        EXPECT_FALSE(back_capture());
    }

    TEST_F(BackHandlers, CaptureFollowsTheEnabledHandlers)
    {
        uint64_t first = add("first", tree->root(), 0, true, true);
        EXPECT_EQ(captures(), (std::vector<uint64_t> { 1 }));
        uint64_t second = add("second", tree->root(), 0, true, true);
        EXPECT_EQ(captures(), (std::vector<uint64_t> { 1 }));
        unregister_navigation(first);
        EXPECT_EQ(captures(), (std::vector<uint64_t> { 1 }));
        unregister_navigation(second);
        EXPECT_EQ(captures(), (std::vector<uint64_t> { 1, 0 }));
        EXPECT_FALSE(back_capture());
    }

    TEST_F(BackHandlers, SyncWhileATreeOperationRunsReportsAfterIt)
    {
        size_t inside = 99;
        with_tree([&](NativeTree&) {
            add("handler", tree->root(), 0, true, true);
            inside = captures().size();
        });
        EXPECT_EQ(inside, 0u);
        EXPECT_EQ(captures(), (std::vector<uint64_t> { 1 }));
        EXPECT_TRUE(back_capture());
    }

    TEST_F(BackHandlers, TheWindowsBackRequestReachesTheHandlersThroughThePump)
    {
        add("window", tree->root(), 0, true, true);
        post_event(WINDOW_ROOT_KEY, NativeEvent { EventKind::SystemBack, payload::None {} });
        pump_events();
        EXPECT_EQ(acted, (std::vector<std::string> { "window" }));
        // A back request addressed to a node goes to that node's handlers instead.
        NodeId node = child_of(tree->root());
        post_event(node.key(), NativeEvent { EventKind::SystemBack, payload::None {} });
        pump_events();
        EXPECT_EQ(acted.size(), 1u);
    }

    TEST_F(Navigation, ThePumpPublishesRouteChanges)
    {
        FakeStack page { .name = "page", .routes = { "a" }, .path = { "a" } };
        register_nav_stack(page.entry());
        observe();
        page.path = { "b" };
        post_event(WINDOW_ROOT_KEY, NativeEvent::tap());
        pump_events();
        EXPECT_EQ(observed,
            (std::vector<std::pair<std::string, std::optional<std::string>>> { { "b", std::nullopt } }));
    }

    TEST_F(BackHandlers, WithoutATreeTheCaptureKeepsItsValue)
    {
        install_tree(nullptr);
        add("handler", NodeId { 0, 0 }, 0, true, true);
        EXPECT_FALSE(back_capture());
        EXPECT_TRUE(dispatch_back_handlers());
        EXPECT_EQ(acted, (std::vector<std::string> { "handler" }));
    }

    // Navigation state.
    struct MemoryStore final : NavStateStore {
        std::map<std::string, std::string, std::less<>> saved;
        std::optional<std::string> load(std::string_view key) override
        {
            auto it = saved.find(key);
            return it == saved.end() ? std::nullopt : std::optional<std::string>(it->second);
        }
        void save(std::string_view key, std::string_view route) override { saved[std::string(key)] = route; }
    };

    TEST_F(Navigation, StateGoesThroughTheInstalledStoreOnly)
    {
        install_nav_store(nullptr);
        EXPECT_FALSE(nav_store_installed());
        save_nav_state("main", "a/b");
        EXPECT_FALSE(load_nav_state("main"));
        auto store = std::make_shared<MemoryStore>();
        install_nav_store(store);
        EXPECT_TRUE(nav_store_installed());
        save_nav_state("main", "a/b");
        EXPECT_EQ(load_nav_state("main"), "a/b");
        // The store survives a reset.
        reset_navigation();
        EXPECT_EQ(load_nav_state("main"), "a/b");
        install_nav_store(nullptr);
    }

    class SearchHosts : public testing::TreeTest { };

    TEST_F(SearchHosts, EachWindowListsItsHostsOnceInRegistrationOrderUntilTheyLeave)
    {
        NodeId main = tree->root();
        NodeId a = make("zub.nav", true);
        NodeId b = make("zub.nav", true);
        NodeId other_window { 77, 1 };
        NodeId c = make("zub.nav", true);

        register_search_host(a);
        register_search_host(b);
        register_search_host(a); // already there
        // A host built for another window's content goes to that window's list.
        with_toolbar_context(c, other_window, nullptr, 0, [&] { register_search_host(c); });
        EXPECT_EQ(search_hosts(main), (std::vector<NodeId> { a, b }));
        EXPECT_EQ(search_hosts(other_window), std::vector<NodeId> { c });

        unregister_search_host(a);
        unregister_search_host(NodeId { 999, 3 }); // never registered
        EXPECT_EQ(search_hosts(main), std::vector<NodeId> { b });
        unregister_search_host(c);
        EXPECT_TRUE(search_hosts(other_window).empty());

        // A new tree starts without hosts.
        install_tree(make_headless_tree(400, 300));
        EXPECT_TRUE(search_hosts(main).empty());
    }

}
}
