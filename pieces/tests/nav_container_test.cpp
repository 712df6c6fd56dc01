#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/navigation/nav_registry.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/pieces/nav_context.hpp>
#include <zub/pieces/nav_scopes.hpp>
#include <zub/pieces/toolbar.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/host_props.hpp>

#include <zub/testing/piece_fixture.hpp>

#include "toolbar_probe.hpp"

namespace zub::pieces {

// A route of the tests: a tab name. Names starting with "-" are refused; the title reads the
// suffix signal, as a localized title reads the locale.
struct Tab {
    std::string name;
    bool operator==(const Tab&) const = default;
};

inline std::optional<zub::reactive::Signal<std::string>>& tab_suffix()
{
    static std::optional<zub::reactive::Signal<std::string>> suffix;
    return suffix;
}

template <> struct NavRouteTraits<Tab> {
    static std::string key(const Tab& tab) { return tab.name; }
    static std::optional<Tab> from_key(std::string_view text)
    {
        if (text.empty() || text.front() == '-')
            return std::nullopt;
        return Tab { std::string(text) };
    }
    static std::string title(const Tab& tab) { return tab.name + (tab_suffix() ? tab_suffix()->get() : ""); }
};

namespace testing {
    namespace {

        using zub::core::NativeEvent;
        using zub::reactive::Scope;
        using zub::reactive::Signal;
        using zub::spec::NavHostChange;
        using Tabs = std::vector<Tab>;

        Tabs tabs(std::initializer_list<const char*> names)
        {
            Tabs out;
            for (const char* name : names)
                out.push_back(Tab { name });
            return out;
        }

        struct MemoryStore final : zub::core::NavStateStore {
            std::map<std::string, std::string> texts;
            std::optional<std::string> load(std::string_view key) override
            {
                auto found = texts.find(std::string(key));
                if (found == texts.end())
                    return std::nullopt;
                return found->second;
            }
            void save(std::string_view key, std::string_view route) override
            {
                texts[std::string(key)] = std::string(route);
            }
        };

        NativeEvent back_event(bool native_pop)
        {
            return NativeEvent { zub::core::EventKind::SystemBack,
                zub::core::payload::Byte { uint8_t(native_pop) } };
        }

        class NavContainers : public PieceTest {
        protected:
            void SetUp() override
            {
                PieceTest::SetUp();
                zub::core::reset_navigation();
                toolkit->on_update = [this](HeadlessWidget& widget, const PropsValue& props) {
                    if (const auto* change = props.get<NavHostChange>()) {
                        switch (change->tag) {
                        case NavHostChange::Tag::Push:
                            commands.push_back("Push(" + change->title + ")");
                            break;
                        case NavHostChange::Tag::Pop:
                            commands.push_back("Pop");
                            break;
                        case NavHostChange::Tag::BackBlocked:
                            commands.push_back(
                                std::string("SetBackBlocked ") + (change->flag ? "true" : "false"));
                            break;
                        default:
                            commands.push_back("other");
                        }
                        command_nodes.push_back(widget.node_key);
                    }
                    if (const auto* title = props.get<zub::spec::NavPageChange>())
                        titles.push_back(std::to_string(widget.node_key) + " " + title->title);
                };
            }
            void TearDown() override
            {
                tab_suffix().reset();
                zub::core::install_nav_store(nullptr);
                PieceTest::TearDown();
                zub::core::reset_navigation();
            }
            void settle() { zub::reactive::drain_effects(); }
            std::vector<std::string> take_commands()
            {
                command_nodes.clear();
                return std::exchange(commands, {});
            }
            size_t children(NodeId node) { return tree->node(node)->children.size(); }
            NodeId child(NodeId node, size_t index) { return tree->node(node)->children.at(index); }
            // The container's page content: a label that logs its scope's disposal.
            std::function<BoxedPiece(const Tab&)> pages()
            {
                return [this](const Tab& tab) {
                    return make_piece([this, name = tab.name](NodeId parent) {
                        Scope::on_cleanup(zub::reactive::current_scope(),
                            [this, name] { log.push_back("dispose " + name); });
                        return leaf(parent, "zub.label");
                    });
                };
            }
            NodeId build(NavContainer<Tab> container)
            {
                return build_piece(boxed(std::move(container)), root());
            }
            void set(Signal<Tabs> signal, Tabs value)
            {
                signal.set(std::move(value));
                settle();
            }
            std::vector<std::string> bar_ids() { return window_bar_ids(root()); }
            bool owns(NodeId owner, const std::string& id) { return owns_toolbar_item(owner, id); }
            // The last registered stack's hooks.
            zub::core::NavStackRef last_stack()
            {
                auto stacks = zub::core::nav_registry().stacks.borrow();
                return stacks->empty() ? nullptr : stacks->back().second;
            }

            Signal<Tabs> routes = Signal<Tabs>::create({});
            std::vector<std::string> commands;
            std::vector<uint64_t> command_nodes;
            std::vector<std::string> titles;
            std::vector<std::string> log;
        };

        TEST_F(NavContainers, RouteListChangesReachTheNodeByTheirCommonPrefix)
        {
            NodeId nav = build(NavContainer<Tab>(routes, empty_page()).page(pages()));
            EXPECT_EQ(tree->node(nav)->kind, "zub.nav");
            EXPECT_EQ(children(nav), 1u) << "the root page alone";
            EXPECT_TRUE(take_commands().empty());
            struct Step {
                const char* name;
                Tabs routes;
                std::vector<std::string> commands;
                std::vector<std::string> disposed;
            };
            const Step steps[] = {
                { "first route", tabs({ "a" }), { "Push(a)" }, {} },
                { "one more", tabs({ "a", "b" }), { "Push(b)" }, {} },
                { "replaced whole", tabs({ "c" }), { "Pop", "Pop", "Push(c)" },
                    { "dispose b", "dispose a" } },
                { "an equal new list", tabs({ "c" }), {}, {} },
                { "last replaced", tabs({ "c", "d" }), { "Push(d)" }, {} },
                { "last replaced", tabs({ "c", "e" }), { "Pop", "Push(e)" }, { "dispose d" } },
                { "back to the root", {}, { "Pop", "Pop" }, { "dispose e", "dispose c" } },
            };
            for (const Step& step : steps) {
                log.clear();
                set(routes, step.routes);
                EXPECT_EQ(take_commands(), step.commands) << step.name;
                EXPECT_EQ(log, step.disposed) << step.name;
                EXPECT_EQ(children(nav), step.routes.size() + 1) << step.name << ": the root page stays";
            }
        }

        TEST_F(NavContainers, NativePopsRemoveTheirPagesWithoutAPop)
        {
            NodeId nav = build(NavContainer<Tab>(routes, empty_page()).page(pages()));
            set(routes, tabs({ "a", "b", "c", "d" }));
            take_commands();

            post(nav, back_event(true));
            settle();
            EXPECT_EQ(routes.get_untracked(), tabs({ "a", "b", "c" }));
            EXPECT_TRUE(take_commands().empty()) << "the native view removed the page itself";
            EXPECT_EQ(children(nav), 4u);

            // Two native pops in one turn.
            post(nav, back_event(true));
            post(nav, back_event(true));
            settle();
            EXPECT_EQ(routes.get_untracked(), tabs({ "a" }));
            EXPECT_TRUE(take_commands().empty());
            EXPECT_EQ(children(nav), 2u);

            // A native pop pending while the application shortens the list further: the newest
            // page takes the pending pop, the older ones are popped by command.
            set(routes, tabs({ "a", "b", "c" }));
            take_commands();
            post(nav, back_event(true));
            routes.set({});
            settle();
            EXPECT_EQ(take_commands(), (std::vector<std::string> { "Pop", "Pop" }));
            EXPECT_EQ(children(nav), 1u);

            // A back request (not a native pop) is a gated back: popped by command.
            set(routes, tabs({ "a" }));
            take_commands();
            post(nav, back_event(false));
            settle();
            EXPECT_EQ(take_commands(), std::vector<std::string> { "Pop" });
            post(nav, back_event(false));
            settle();
            EXPECT_TRUE(take_commands().empty()) << "no page: nothing";
            EXPECT_EQ(children(nav), 1u) << "the root page is never popped";
        }

        TEST_F(NavContainers, ALeaveGateBlocksTheNativeBackOncePerZeroCrossing)
        {
            Signal<Tabs> inner = Signal<Tabs>::create({});
            LeaveGate open_gate
                = std::make_shared<const std::function<bool(PopOne)>>([](PopOne) { return false; });
            NodeId nav = build(
                NavContainer<Tab>(routes, boxed(NavContainer<Tab>(inner, empty_page()).leave_gate(open_gate)))
                    .leave_gate(open_gate));
            struct Step {
                const char* name;
                Signal<Tabs> signal;
                Tabs routes;
                std::vector<std::string> commands;
            };
            const Step steps[] = {
                { "outer pushes", routes, tabs({ "a" }), { "Push(a)", "SetBackBlocked true" } },
                { "outer pushes more", routes, tabs({ "a", "b" }), { "Push(b)" } },
                { "the guest pushes on the same node", inner, tabs({ "g" }), { "Push(g)" } },
                { "the guest empties", inner, {}, { "Pop" } },
                { "outer back to the root", routes, {}, { "Pop", "Pop", "SetBackBlocked false" } },
                { "guest alone", inner, tabs({ "g" }), { "Push(g)", "SetBackBlocked true" } },
                { "both", routes, tabs({ "a" }), { "Push(a)" } },
                { "guest leaves", inner, {}, { "Pop" } },
                { "outer leaves", routes, {}, { "Pop", "SetBackBlocked false" } },
            };
            for (const Step& step : steps) {
                set(step.signal, step.routes);
                EXPECT_EQ(take_commands(), step.commands) << step.name;
                for (uint64_t node : command_nodes)
                    EXPECT_EQ(node, nav.key()) << step.name << ": every command goes to the one node";
            }
        }

        TEST_F(NavContainers, AGuestPushesOntoTheEnclosingNodeAndTakesOnlyItsOwnPagesAlong)
        {
            Signal<Tabs> inner = Signal<Tabs>::create({});
            zub::reactive::ScopeKey guest_scope = Scope::new_child();
            NodeId guest_root = NodeId::null();
            NodeId nav = build(NavContainer<Tab>(routes, make_piece([&](NodeId parent) {
                return build_in_scope(guest_scope,
                    boxed(NavContainer<Tab>(inner, leaf_piece("zub.label", &guest_root)).page(pages())),
                    parent);
            })).page(pages()));
            EXPECT_EQ(tree->node(guest_root)->kind, "zub.label") << "a guest answers its root's node";
            set(routes, tabs({ "a" }));
            set(inner, tabs({ "g", "h" }));
            EXPECT_EQ(children(nav), 4u) << "the guest's pages after the outer's";
            take_commands();
            Scope::dispose(guest_scope);
            settle();
            EXPECT_EQ(take_commands(), (std::vector<std::string> { "Pop", "Pop" }));
            EXPECT_EQ(children(nav), 2u) << "the outer page stays";
            set(routes, {});
            EXPECT_EQ(take_commands(), std::vector<std::string> { "Pop" });

            // Inside a sealed context a container makes its own node.
            NavContext sealed = NavContext::fresh(nav);
            *sealed.sealed = true;
            NodeId own
                = with_nav_context(sealed, [&] { return build(NavContainer<Tab>(inner, empty_page())); });
            EXPECT_EQ(tree->node(own)->kind, "zub.nav");
            EXPECT_EQ(nav_context_depth(), 0u);
        }

        TEST_F(NavContainers, SystemBackGoesToTheHandlerOfTheTopPageOnly)
        {
            Signal<Tabs> inner = Signal<Tabs>::create({});
            NodeId nav = build(NavContainer<Tab>(routes, boxed(NavContainer<Tab>(inner, empty_page()))));
            post(nav, back_event(false));
            settle();
            EXPECT_TRUE(take_commands().empty()) << "no handler: nothing";
            set(routes, tabs({ "a" }));
            set(inner, tabs({ "g" }));
            take_commands();
            post(nav, back_event(false));
            settle();
            EXPECT_EQ(inner.get_untracked(), Tabs {}) << "the top page's container went back";
            EXPECT_EQ(routes.get_untracked(), tabs({ "a" })) << "the other did not";
            EXPECT_EQ(take_commands(), std::vector<std::string> { "Pop" });
        }

        TEST_F(NavContainers, TheRouteListIsStoredUnderItsIdAndRestoredUnlessADeepLinkIsPending)
        {
            auto store = std::make_shared<MemoryStore>();
            zub::core::install_nav_store(store);
            struct Case {
                const char* name;
                const char* stored;
                bool deep_link;
                Tabs restored;
            };
            const Case cases[] = {
                { "nothing stored", nullptr, false, {} },
                { "two segments", "item-3/7", false, tabs({ "item-3", "7" }) },
                { "a segment refused", "item-3/-x", false, {} },
                { "escaped segment", "a%2Fb", false, tabs({ "a/b" }) },
                { "a pending deep link wins", "item-3/7", true, {} },
            };
            for (const Case& c : cases) {
                zub::reactive::ScopeKey scope = Scope::new_child();
                store->texts.clear();
                if (c.stored)
                    store->texts["stack"] = c.stored;
                if (c.deep_link)
                    setenv("ZUB_DEEPLINK", "elsewhere", 1);
                Signal<Tabs> list = Signal<Tabs>::create({});
                NodeId nav
                    = build_in_scope(scope, boxed(NavContainer<Tab>(list, empty_page()).id("stack")), root());
                unsetenv("ZUB_DEEPLINK");
                settle();
                EXPECT_EQ(list.get_untracked(), c.restored) << c.name;
                EXPECT_EQ(children(nav), c.restored.size() + 1) << c.name;
                std::string saved = c.restored.empty() ? "" : c.stored;
                EXPECT_EQ(store->texts["stack"], saved) << c.name << ": the first run saves what is shown";
                Scope::dispose(scope);
            }
            // Every change is saved, an unchanged one not again.
            Signal<Tabs> list = Signal<Tabs>::create({});
            build(NavContainer<Tab>(list, empty_page()).id("tabs"));
            store->texts.clear();
            set(list, tabs({ "x", "y/z" }));
            EXPECT_EQ(store->texts["tabs"], "x/y%2Fz");
            store->texts.clear();
            set(list, tabs({ "x", "y/z" }));
            EXPECT_TRUE(store->texts.empty());
        }

        TEST_F(NavContainers, TheRouteHooksMoveTheListAndBackReportsWhatHappened)
        {
            int gate_calls = 0;
            bool hold = false;
            std::optional<PopOne> held;
            LeaveGate gate = std::make_shared<const std::function<bool(PopOne)>>([&](PopOne pop) {
                ++gate_calls;
                if (hold)
                    held = pop;
                return hold;
            });
            NodeId nav = build(NavContainer<Tab>(routes, empty_page()).leave_gate(gate));
            zub::core::NavStackRef hooks = last_stack();
            ASSERT_TRUE(hooks);

            EXPECT_FALSE(hooks->show("")) << "already at the root";
            EXPECT_EQ(hooks->current(), "");
            EXPECT_TRUE(hooks->path().empty());
            EXPECT_FALSE(hooks->back());
            EXPECT_FALSE(zub::core::navigate_back());
            EXPECT_EQ(gate_calls, 0) << "an empty stack runs no back action";

            EXPECT_TRUE(hooks->push("a"));
            EXPECT_TRUE(hooks->push("b"));
            EXPECT_FALSE(hooks->push("-c"));
            EXPECT_FALSE(hooks->show("a")) << "only the root can be shown";
            settle();
            EXPECT_EQ(routes.get_untracked(), tabs({ "a", "b" }));
            EXPECT_EQ(hooks->current(), "b");
            EXPECT_EQ(hooks->path(), (std::vector<std::string> { "a", "b" }));
            EXPECT_EQ(children(nav), 3u);

            EXPECT_TRUE(zub::core::navigate_back()) << "the gate lets the page go";
            EXPECT_EQ(routes.get_untracked(), tabs({ "a" }));
            hold = true;
            EXPECT_FALSE(zub::core::navigate_back()) << "a held back is a refusal";
            EXPECT_FALSE(hooks->back());
            EXPECT_EQ(routes.get_untracked(), tabs({ "a" }));
            ASSERT_TRUE(held);
            (**held)();
            EXPECT_EQ(routes.get_untracked(), Tabs {}) << "the gate pops later";
            EXPECT_EQ(gate_calls, 3);

            EXPECT_TRUE(hooks->push("x"));
            EXPECT_TRUE(hooks->show(""));
            EXPECT_EQ(routes.get_untracked(), Tabs {});
            EXPECT_EQ(zub::core::current_route(), std::optional<std::string>(""));
        }

        TEST_F(NavContainers, ActivityStopsAtTheFirstFalseCheck)
        {
            std::vector<int> asked;
            auto check = [&](int id, bool answer) {
                return std::make_shared<const std::function<bool()>>([&asked, id, answer] {
                    asked.push_back(id);
                    return answer;
                });
            };
            EXPECT_TRUE(nav_is_active({})());
            EXPECT_FALSE(nav_is_active({ check(1, true), check(2, false), check(3, true) })());
            EXPECT_EQ(asked, (std::vector<int> { 1, 2 }));

            // A container built inside two branches registers both checks, outermost first.
            asked.clear();
            with_active_check(check(1, true), [&] {
                with_active_check(check(2, true), [&] { build(NavContainer<Tab>(routes, empty_page())); });
            });
            EXPECT_TRUE(active_checks_snapshot().empty());
            EXPECT_TRUE(last_stack()->is_active());
            EXPECT_EQ(asked, (std::vector<int> { 1, 2 }));
        }

        TEST_F(NavContainers, ATitleComputedUnderAnotherPageIsSentOnceTheContainersPageIsOnTopAgain)
        {
            tab_suffix() = Signal<std::string>::create("");
            Signal<Tabs> inner = Signal<Tabs>::create({});
            std::function<BoxedPiece(const Tab&)> page_with_guest
                = [&](const Tab&) { return boxed(NavContainer<Tab>(inner, empty_page())); };
            NodeId nav = build(NavContainer<Tab>(routes, empty_page()).page(page_with_guest));
            set(routes, tabs({ "a" }));
            NodeId page_a = child(nav, 1);
            EXPECT_EQ(titles, std::vector<std::string> { std::to_string(page_a.key()) + " a" });
            set(inner, tabs({ "g" }));
            ASSERT_EQ(children(nav), 3u) << "the guest in the page pushes onto the node";
            NodeId page_g = child(nav, 2);
            titles.clear();

            tab_suffix()->set("!");
            settle();
            EXPECT_EQ(titles, std::vector<std::string> { std::to_string(page_g.key()) + " g!" })
                << "only the container of the top page sends its title";
            titles.clear();
            set(inner, {});
            EXPECT_EQ(titles, std::vector<std::string> { std::to_string(page_a.key()) + " a!" })
                << "the outer container's title follows once its page is on top again";
            titles.clear();
            set(inner, tabs({ "g" }));
            NodeId again = child(nav, 2);
            set(inner, {});
            EXPECT_EQ(titles, std::vector<std::string> { std::to_string(again.key()) + " g!" })
                << "nothing stale is sent twice";
        }

        TEST_F(NavContainers, PagesAreBuiltInTheirOwnToolbarScopeAndContext)
        {
            struct Seen {
                zub::core::ToolbarOwner owner;
                zub::core::ToolbarPredicate current;
                uint64_t depth;
                ToolbarPlacement placement;
            };
            std::map<std::string, Seen> seen;
            auto recorder = [&](std::string name) {
                return make_piece([&, name](NodeId parent) {
                    seen[name]
                        = Seen { zub::core::current_toolbar_owner(), zub::core::current_active_predicate(),
                              nav_context_depth(), ToolbarPlacement(zub::core::current_toolbar_area()) };
                    return leaf(parent, "zub.label");
                });
            };
            NodeId nav = build(NavContainer<Tab>(routes, recorder("root")).page([&](const Tab& tab) {
                return recorder(tab.name);
            }));
            set(routes, tabs({ "a" }));
            EXPECT_EQ(nav_context_depth(), 0u) << "the stack is empty after every build";
            EXPECT_EQ(seen["root"].owner, (zub::core::ToolbarOwner { true, child(nav, 0) }));
            EXPECT_EQ(seen["a"].owner, (zub::core::ToolbarOwner { true, child(nav, 1) }));
            EXPECT_EQ(seen["a"].depth, 1u);
            EXPECT_EQ(seen["a"].placement, ToolbarPlacement::Pushed);
            ASSERT_TRUE(seen["root"].current && seen["a"].current);
            EXPECT_FALSE((*seen["root"].current)()) << "the root page is not current under a pushed page";
            EXPECT_TRUE((*seen["a"].current)());
            set(routes, {});
            EXPECT_TRUE((*seen["root"].current)());
        }

        TEST_F(NavContainers, NestedScopedBuildsComeOffInReverseOrder)
        {
            NodeId outer_owner = leaf(root(), "zub.nav_page");
            NodeId inner_owner = leaf(root(), "zub.nav_page");
            std::vector<std::string> owners;
            auto note = [&](const char* where) {
                zub::core::ToolbarOwner owner = zub::core::current_toolbar_owner();
                owners.push_back(std::string(where) + " "
                    + (!owner.in_context                ? "window"
                            : owner.node == outer_owner ? "outer"
                                                        : "inner")
                    + " " + std::to_string(nav_context_depth()));
            };
            NavContext outer_context = NavContext::fresh(outer_owner);
            with_nav_context(outer_context, [&] {
                build_route_page(
                    outer_owner, root(), ToolbarPlacement::Content, nullptr, make_piece([&](NodeId parent) {
                        note("before");
                        with_nav_context(NavContext {}, [&] {
                            build_pushed_page(inner_owner, parent, ToolbarPlacement::Pushed, root(), nullptr,
                                make_piece([&](NodeId p) {
                                    note("inner");
                                    return leaf(p, "zub.label");
                                }));
                        });
                        note("after");
                        return leaf(parent, "zub.label");
                    }));
            });
            note("outside");
            EXPECT_EQ(owners,
                (std::vector<std::string> {
                    "before outer 1", "inner inner 2", "after outer 1", "outside window 0" }));

            // A recorded scope: pages built later mount in it; nothing recorded, or recorded
            // outside every scope, builds unscoped.
            owners.clear();
            auto cell = std::make_shared<std::optional<PageScope>>();
            build_piece(std::make_unique<ScopedPage>(cell, make_piece([&](NodeId p) {
                note("empty cell");
                return leaf(p, "zub.label");
            })),
                root());
            build_piece(std::make_unique<ScopeCapture>(cell, leaf_piece("zub.label")), root());
            build_piece(std::make_unique<ScopedPage>(cell, make_piece([&](NodeId p) {
                note("recorded outside");
                return leaf(p, "zub.label");
            })),
                root());
            build_route_page(inner_owner, root(), ToolbarPlacement::Content, nullptr,
                std::make_unique<ScopeCapture>(cell, leaf_piece("zub.label")));
            build_piece(std::make_unique<ScopedPage>(cell, make_piece([&](NodeId p) {
                note("recorded");
                return leaf(p, "zub.label");
            })),
                root());
            EXPECT_EQ(owners,
                (std::vector<std::string> {
                    "empty cell window 0", "recorded outside window 0", "recorded inner 0" }));
            ASSERT_TRUE(*cell);
            EXPECT_EQ((*cell)->placement, ToolbarPlacement::Content);
        }

        TEST_F(NavContainers, TheRootTitleFollowsItsSourceWhileNoRouteIsPushedAndTheRootOwnsItsItems)
        {
            Signal<std::string> name = Signal<std::string>::create("Library");
            NodeId nav = build(NavContainer<Tab>(routes, empty_page())
                                   .title(TextSource::from_signal(name))
                                   .toolbar_items({ ToolbarItem::button("add", "Add") }));
            NodeId root_page = child(nav, 0);
            std::string root_key = std::to_string(root_page.key());
            EXPECT_EQ(bar_ids(), std::vector<std::string> { "add" });
            EXPECT_TRUE(owns(root_page, "add")) << "the root page owns the container's toolbar items";
            titles.clear();
            name.set("Books");
            settle();
            EXPECT_EQ(titles, std::vector<std::string> { root_key + " Books" });
            titles.clear();
            set(routes, tabs({ "a" }));
            name.set("Shelves");
            settle();
            for (const std::string& title : titles)
                EXPECT_NE(title, root_key + " Shelves") << "not while a route is pushed";
            titles.clear();
            set(routes, {});
            EXPECT_EQ(titles, std::vector<std::string> { root_key + " Shelves" })
                << "applied once the list empties";
        }

        TEST_F(NavContainers, TheSidebarsItemsAreMountedForItsNodeTheToggleOnlyWhereTheToolbarIsSupported)
        {
            using zub::core::Cap;
            using zub::core::Support;
            struct Case {
                const char* name;
                Support toolbar;
                bool toggle;
                bool second_group_absent;
                std::vector<std::string> ids;
            };
            const Case cases[] = {
                { "toggle and groups", Support::Native, true, false,
                    { "zub::sidebar_toggle", "one", "two" } },
                { "no toolbar: no toggle", Support::Unsupported, true, false, { "one", "two" } },
                { "no toggle asked", Support::Native, false, false, { "one", "two" } },
                { "the groups end at the first absent one", Support::Emulated, true, true,
                    { "zub::sidebar_toggle", "one" } },
            };
            for (const Case& c : cases) {
                zub::reactive::ScopeKey sidebar_scope = Scope::new_child();
                toolkit->support = { { Cap::Toolbar, c.toolbar } };
                NodeId sidebar = leaf(root(), "zub.container");
                std::vector<std::optional<ToolbarItems>> groups;
                groups.push_back(
                    ToolbarItems(std::vector<ToolbarItem> { ToolbarItem::button("one", "One") }));
                if (c.second_group_absent)
                    groups.push_back(std::nullopt);
                groups.push_back(
                    ToolbarItems(std::vector<ToolbarItem> { ToolbarItem::button("two", "Two") }));
                zub::reactive::with_scope(sidebar_scope, [&] {
                    mount_sidebar_toolbar(sidebar, ToolbarPlacement::Sidebar, root(), nullptr, c.toggle,
                        root(), std::move(groups));
                });
                EXPECT_EQ(bar_ids(), c.ids) << c.name;
                EXPECT_TRUE(owns(sidebar, "one")) << c.name << ": the items belong to the sidebar's node";
                Scope::dispose(sidebar_scope);
                EXPECT_TRUE(bar_ids().empty()) << c.name << ": and go with its scope";
            }
        }

        // Counts the placements of one page's content by its route name.
        class CountedPlacement final : public zub::core::Layout {
        public:
            CountedPlacement(std::shared_ptr<std::map<std::string, int>> counts, std::string name)
                : m_counts(std::move(counts))
                , m_name(std::move(name))
            {
            }
            zub::core::Size measure(zub::core::LayoutHost&, const std::vector<NodeId>&,
                const zub::core::SizeProposal& proposal) override
            {
                return zub::core::Size { proposal.width.value_or(0.0), proposal.height.value_or(0.0) };
            }
            void place(zub::core::LayoutHost&, const std::vector<NodeId>&, const zub::core::Rect&) override
            {
                ++(*m_counts)[m_name];
            }

        private:
            std::shared_ptr<std::map<std::string, int>> m_counts;
            std::string m_name;
        };

        TEST_F(NavContainers, AChangeOfTheLastOfManyRoutesLaysOutOnlyThePagesItTouches)
        {
            auto counts = std::make_shared<std::map<std::string, int>>();
            auto counted_pages = [counts](const Tab& tab) {
                return make_piece([counts, name = tab.name](NodeId parent) {
                    zub::core::NewNode node;
                    node.kind = "zub.layout";
                    node.layout = std::make_shared<CountedPlacement>(counts, name);
                    return zub::core::append_new_node(parent, std::move(node));
                });
            };
            NodeId nav = build(NavContainer<Tab>(routes, empty_page()).page(counted_pages));
            Tabs deep;
            for (int i = 0; i < 40; ++i)
                deep.push_back(Tab { "t" + std::to_string(i) });
            set(routes, deep);
            tree->flush_layout();
            for (const Tab& tab : deep)
                ASSERT_GE((*counts)[tab.name], 1) << tab.name << " is laid out once pushed";

            struct Step {
                const char* name;
                std::function<void()> change;
                std::map<std::string, int> placed; // the pages laid out again, by name
            };
            const Step steps[] = {
                { "the last route replaced",
                    [&] {
                        deep.back() = Tab { "x" };
                        set(routes, deep);
                    },
                    { { "x", 1 } } },
                { "one more route",
                    [&] {
                        deep.push_back(Tab { "y" });
                        set(routes, deep);
                    },
                    { { "y", 1 } } },
                { "the last route popped",
                    [&] {
                        deep.pop_back();
                        set(routes, deep);
                    },
                    {} },
                { "a page deep in the stack reports a new size",
                    [&] {
                        post(child(nav, 11), NativeEvent::resized(300, 200));
                        zub::core::pump_events();
                        settle();
                    },
                    { { "t10", 1 } } },
            };
            for (const Step& step : steps) {
                SCOPED_TRACE(step.name);
                counts->clear();
                step.change();
                tree->flush_layout();
                EXPECT_EQ(*counts, step.placed);
            }
            const std::optional<zub::core::Rect>& resized = tree->node(child(nav, 11))->frame;
            ASSERT_TRUE(resized);
            EXPECT_EQ(resized->width, 300.0);
            EXPECT_EQ(resized->height, 200.0);
        }

        TEST_F(NavContainers, AnEmptyViewIsOneLayoutNodeWithoutChildren)
        {
            NodeId empty = build_piece(std::make_unique<EmptyView>(), root());
            EXPECT_EQ(children(empty), 0u);
            EXPECT_FALSE(tree->node(empty)->traits.is_spacer) << "it does not take the free room";
            NodeId nav = build(NavContainer<Tab>(routes, empty_page()));
            set(routes, tabs({ "a" }));
            NodeId page = child(nav, 1);
            ASSERT_EQ(children(page), 1u) << "a default page is an empty view";
            EXPECT_EQ(children(child(page, 0)), 0u);
            EXPECT_EQ(last_stack()->current(), "a");
        }

    }
}
}
