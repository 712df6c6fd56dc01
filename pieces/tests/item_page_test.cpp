#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/environment/ambient.hpp>
#include <zub/core/navigation/nav_registry.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/pieces/item_page.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/pieces/nav_context.hpp>
#include <zub/pieces/nav_menu.hpp>
#include <zub/pieces/nav_pages.hpp>
#include <zub/pieces/nav_route.hpp>
#include <zub/pieces/nav_scopes.hpp>
#include <zub/pieces/sidebar_navigation.hpp>
#include <zub/pieces/toolbar.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/host_props.hpp>

#include <zub/testing/piece_fixture.hpp>

#include "toolbar_probe.hpp"

namespace zub::pieces {

// The items of these tests: shelves by name; the empty name is none.
struct Shelf {
    std::string name;
    bool operator==(const Shelf&) const = default;
};
template <> struct SidebarItemTraits<Shelf> {
    static std::string key(const Shelf& shelf) { return shelf.name; }
    static std::optional<Shelf> none() { return Shelf {}; }
};

namespace testing {
    namespace {

        using zub::core::NativeEvent;
        using zub::core::WindowSizeClass;
        using zub::reactive::Scope;
        using zub::reactive::Signal;
        using zub::spec::NavHostChange;
        using Log = std::vector<std::string>;

        class ItemPages : public PieceTest {
        protected:
            void SetUp() override
            {
                PieceTest::SetUp();
                zub::core::reset_navigation();
                toolkit->on_update = [this](HeadlessWidget& widget, const PropsValue& props) {
                    if (const auto* change = props.get<NavHostChange>()) {
                        std::string node = std::to_string(widget.node_key);
                        if (change->tag == NavHostChange::Tag::Push)
                            log.push_back("Push(" + change->title + (change->flag ? ", destination" : "")
                                + ") on " + node);
                        else if (change->tag == NavHostChange::Tag::Pop)
                            log.push_back("Pop on " + node);
                    }
                    if (const auto* title = props.get<zub::spec::NavPageChange>())
                        log.push_back("title " + title->title + " on " + std::to_string(widget.node_key));
                };
            }
            void TearDown() override
            {
                PieceTest::TearDown();
                zub::core::reset_navigation();
            }
            void settle() { zub::reactive::drain_effects(); }
            Log take() { return std::exchange(log, {}); }
            NodeId child(NodeId node, size_t index) { return tree->node(node)->children.at(index); }
            size_t children(NodeId node) { return tree->node(node)->children.size(); }
            std::string key(NodeId node) { return std::to_string(node.key()); }
            // A page builder whose page logs its build and its scope's disposal.
            PageBuilder page(std::string name)
            {
                return std::make_shared<const std::function<BoxedPiece()>>([this, name] {
                    return make_piece([this, name](NodeId parent) {
                        log.push_back("build " + name);
                        Scope::on_cleanup(zub::reactive::current_scope(),
                            [this, name] { log.push_back("dispose " + name); });
                        return leaf(parent, "zub.label");
                    });
                });
            }
            // A sidebar model with the rows "a" (routable) and "b" (not), each with its page.
            std::shared_ptr<SidebarModel<Shelf>> model()
            {
                SidebarRow<Shelf> a { TextSource("Page a"), Shelf { "a" } };
                a.page = page("a");
                SidebarRow<Shelf> b { TextSource("Page b"), Shelf { "b" } };
                b.routable = false;
                b.page = page("b");
                std::vector<SidebarSource<Shelf>> rows;
                rows.push_back(std::move(a));
                rows.push_back(std::move(b));
                return std::make_shared<SidebarModel<Shelf>>(std::move(rows));
            }
            ItemContext<Shelf> context(std::string name, NavContext navigation = {})
            {
                ItemContext<Shelf> made;
                made.title = "Shelf " + name;
                made.open_state = Signal<bool>::create(false);
                made.builder = page("content " + name);
                made.sidebar_state = model();
                made.nav_context = std::move(navigation);
                made.item = Shelf { name };
                return made;
            }
            // A navigation node of the page-stack form with its root page, and its context.
            NavContext navigation()
            {
                auto sizes = std::make_shared<PageSizes>();
                NodeId nav = append_nav_stack_node(root(), sizes);
                NavPage::build_node(nav, zub::spec::NavPageProps { "Root", 2 }, sizes);
                return NavContext { nav, sizes, std::make_shared<BackDispatchers>(),
                    std::make_shared<bool>(false), std::make_shared<uint64_t>(0),
                    sidebar_route_pages(model()) };
            }
            std::vector<std::string> bar_ids() { return window_bar_ids(root()); }
            bool owns(NodeId owner, const std::string& id) { return owns_toolbar_item(owner, id); }
            // The route hooks registered last.
            zub::core::NavStackRef last_stack()
            {
                auto stacks = zub::core::nav_registry().stacks.borrow();
                return stacks->empty() ? nullptr : stacks->back().second;
            }

            Log log;
        };

        TEST_F(ItemPages, TheSourceAsksForAStackOfItsOwnOnlyInTheFormsOfAPagePerItemAndANarrowWindow)
        {
            struct Case {
                const char* name;
                uint8_t presentation;
                std::optional<WindowSizeClass> width;
                bool stacked;
            };
            for (const Case& c : {
                     Case { "side by side, no size classes", 0, std::nullopt, false },
                     Case { "one column at a time, compact", 1, WindowSizeClass::Compact, false },
                     Case { "one column at a time, no size classes", 1, std::nullopt, false },
                     Case { "a page per item, no size classes", 2, std::nullopt, true },
                     Case { "a page per item, compact", 2, WindowSizeClass::Compact, true },
                     Case { "a page per item, medium", 2, WindowSizeClass::Medium, false },
                     Case { "overlay medium, compact", 3, WindowSizeClass::Compact, true },
                     Case { "overlay medium, expanded", 3, WindowSizeClass::Expanded, false },
                 }) {
                SCOPED_TRACE(c.name);
                zub::core::forget_window_ambient(root());
                if (c.width)
                    zub::core::ambient_size_class(root(), *c.width, WindowSizeClass::Medium);
                Signal<uint8_t> presentation = Signal<uint8_t>::create(c.presentation);
                std::function<bool()> source
                    = SidebarNavigation<Shelf>::item_page_source(ItemPageHandle { presentation, root() });
                EXPECT_EQ(source(), c.stacked);
            }
        }

        TEST_F(ItemPages, TheSourceOverAPresentationThatIsGoneStopsWithTheDisposedRead)
        {
            zub::reactive::ScopeKey view = Scope::new_child();
            Signal<uint8_t> presentation
                = zub::reactive::with_scope(view, [] { return Signal<uint8_t>::create(2); });
            std::function<bool()> source
                = SidebarNavigation<Shelf>::item_page_source(ItemPageHandle { presentation, root() });
            Scope::dispose(view);
            try {
                (void)source();
                FAIL() << "no panic";
            } catch (const zub::Panic& panic) {
                EXPECT_NE(panic.message().find("read of disposed Signal created at"), std::string::npos);
            }
        }

        TEST_F(ItemPages, TheWrapperBuildsInPlaceOrAsAStackAndRebuildsWhenTheFormChanges)
        {
            zub::core::forget_window_ambient(root());
            zub::core::ambient_size_class(root(), WindowSizeClass::Compact, WindowSizeClass::Medium);
            Signal<uint8_t> presentation = Signal<uint8_t>::create(1);
            NavContext view = navigation();
            NodeId holder = build_piece(SidebarNavigation<Shelf>::item_page(
                                            context("a", view), ItemPageHandle { presentation, root() }),
                root());
            EXPECT_EQ(take(), Log { "build content a" });
            NodeId inner = child(holder, 0);
            EXPECT_NE(tree->node(inner)->kind, "zub.nav") << "in place";

            presentation.set(2);
            settle();
            EXPECT_EQ(take(), (Log { "dispose content a", "build content a" }));
            NodeId stack = child(holder, 0);
            EXPECT_EQ(tree->node(stack)->kind, "zub.nav") << "a stack of its own";
            EXPECT_EQ(children(stack), 1u) << "its root page";
            EXPECT_EQ(tree->node(child(stack, 0))->kind, "zub.nav_page");

            zub::core::ambient_size_class(root(), WindowSizeClass::Expanded, WindowSizeClass::Medium);
            settle();
            EXPECT_EQ(take(), (Log { "dispose content a", "build content a" })) << "wide: in place again";
            EXPECT_NE(tree->node(child(holder, 0))->kind, "zub.nav");
            presentation.set(3);
            settle();
            EXPECT_EQ(take(), Log {}) << "still wide: the same form";
        }

        TEST_F(ItemPages, AStackedPageMountsItsToolbarGroupsUpToTheFirstAbsentOne)
        {
            struct Case {
                const char* name;
                std::vector<std::optional<ToolbarItems>> groups;
                std::vector<std::string> mounted;
            };
            auto group = [](const char* id) {
                return std::optional<ToolbarItems>(std::vector<ToolbarItem> { ToolbarItem::button(id, id) });
            };
            for (Case& c : std::vector<Case> {
                     Case { "no groups", {}, {} },
                     Case { "two groups", { group("one"), group("two") }, { "one", "two" } },
                     Case { "the second absent", { group("one"), std::nullopt, group("three") }, { "one" } },
                     Case { "the first absent", { std::nullopt, group("two") }, {} },
                 }) {
                SCOPED_TRACE(c.name);
                zub::reactive::ScopeKey built = Scope::new_child();
                ItemContext<Shelf> item = context("a");
                item.toolbar_groups = std::move(c.groups);
                NodeId stack = build_in_scope(built,
                    make_piece([&](NodeId parent) { return ItemPage<Shelf>::build_stack(item, parent); }),
                    root());
                EXPECT_EQ(bar_ids(), c.mounted);
                for (const std::string& id : c.mounted)
                    EXPECT_TRUE(owns(child(stack, 0), id)) << id << " belongs to the root page";
                Scope::dispose(built);
                settle();
                take();
            }
        }

        TEST_F(ItemPages, AnInlinePageWithoutAToolbarScopeBelongsToTheWindow)
        {
            ItemContext<Shelf> item = context("a");
            std::optional<zub::core::ToolbarOwner> seen;
            item.builder = std::make_shared<const std::function<BoxedPiece()>>([&] {
                return make_piece([&](NodeId parent) {
                    seen = zub::core::current_toolbar_owner();
                    return leaf(parent, "zub.label");
                });
            });
            build_piece(
                make_piece([&](NodeId parent) { return ItemPage<Shelf>::build_inline(item, parent); }),
                root());
            ASSERT_TRUE(seen);
            EXPECT_EQ(*seen, (zub::core::ToolbarOwner { true, zub::core::base_window_root() }));

            // Inside a page's scope the page owns it, and its items count only while it is not open.
            NodeId page = leaf(root(), "zub.nav_page");
            ItemContext<Shelf> second = context("b");
            Signal<bool> open = second.open_state;
            zub::core::ToolbarPredicate target;
            second.builder = std::make_shared<const std::function<BoxedPiece()>>([&] {
                return make_piece([&](NodeId parent) {
                    seen = zub::core::current_toolbar_owner();
                    target = zub::core::current_active_predicate();
                    return leaf(parent, "zub.label");
                });
            });
            build_route_page(page, root(), ToolbarPlacement::Pushed, nullptr,
                make_piece([&](NodeId parent) { return ItemPage<Shelf>::build_inline(second, parent); }));
            EXPECT_EQ(*seen, (zub::core::ToolbarOwner { true, page }));
            ASSERT_TRUE(target);
            EXPECT_TRUE((*target)());
            open.set(true);
            EXPECT_FALSE((*target)()) << "the item's page is in front of it";
        }

        TEST_F(ItemPages, ALinkEventOnTheStackNavigatesAndPopEventsCallTheNewestBackAction)
        {
            // Another view's destination, which the navigation layer finds.
            std::vector<std::string> shown;
            NavRoute elsewhere;
            elsewhere.show = [&](std::string_view segment) {
                shown.push_back(std::string(segment));
                return true;
            };
            elsewhere.current = [] { return std::string(); };
            elsewhere.push = [&](std::string_view segment) {
                shown.push_back("+" + std::string(segment));
                return true;
            };
            elsewhere.path = [] { return std::vector<std::string> {}; };
            elsewhere.back = [] { return false; };
            register_nav_route(std::move(elsewhere));

            NodeId stack = build_piece(
                make_piece([&](NodeId parent) { return ItemPage<Shelf>::build_stack(context("a"), parent); }),
                root());
            post(
                stack, NativeEvent { zub::core::EventKind::HostRoute, zub::core::payload::Text { "other" } });
            settle();
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& segment) {
                return segment.find("other") != std::string::npos;
            })) << "the link reaches the navigation layer";

            // The stack's newest back action hears both pop events.
            std::vector<std::string> calls;
            auto handler = [&](std::string name) {
                return std::make_shared<const PageBackHandler>(
                    [&calls, name](bool native) { calls.push_back(name + (native ? " native" : "")); },
                    nullptr);
            };
            // The back-action list is the one the stack's pages get: reach it through a piece built
            // on the root page.
            std::shared_ptr<BackDispatchers> list;
            ItemContext<Shelf> probe = context("b");
            probe.builder = std::make_shared<const std::function<BoxedPiece()>>([&] {
                return make_piece([&](NodeId parent) {
                    list = top_nav_context()->back_dispatchers;
                    return leaf(parent, "zub.label");
                });
            });
            NodeId second = build_piece(
                make_piece([&](NodeId parent) { return ItemPage<Shelf>::build_stack(probe, parent); }),
                root());
            ASSERT_TRUE(list);
            post(second, NativeEvent { zub::core::EventKind::SystemBack, zub::core::payload::Byte { 1 } });
            settle();
            EXPECT_TRUE(calls.empty()) << "an empty list: nothing";
            list->push_back(handler("older"));
            list->push_back(handler("newer"));
            post(second, NativeEvent { zub::core::EventKind::SystemBack, zub::core::payload::Byte { 1 } });
            post(second, NativeEvent { zub::core::EventKind::SystemBack, zub::core::payload::Byte { 0 } });
            settle();
            EXPECT_EQ(calls, (std::vector<std::string> { "newer native", "newer" }));
            EXPECT_EQ(list->size(), 2u) << "the entries stay";
        }

        TEST_F(ItemPages, TheTitleIsSentOnlyWhenItDiffersFromTheOneSentLast)
        {
            NodeId page = leaf(root(), "zub.nav_page");
            ItemContext<Shelf> item = context("a");
            Signal<std::string> name = Signal<std::string>::create(std::string("Shelf a"));
            Signal<std::string> open_name = Signal<std::string>::create(std::string("Open a"));
            item.title_source = TextSource::from_signal(name);
            item.open_title = TextSource::from_signal(open_name);
            Signal<bool> open = item.open_state;
            build_route_page(page, root(), ToolbarPlacement::Pushed, nullptr,
                make_piece([&](NodeId parent) { return ItemPage<Shelf>::build_inline(item, parent); }));
            settle();
            std::string at = " on " + key(page);
            EXPECT_EQ(take(), Log { "build content a" }) << "the page was made with this title";
            name.set("Shelf a");
            settle();
            EXPECT_EQ(take(), Log {}) << "the same text";
            name.set("Books");
            settle();
            EXPECT_EQ(take(), Log { "title Books" + at });
            open.set(true);
            settle();
            EXPECT_EQ(take(), Log { "title Open a" + at }) << "open: the open title (nothing to push onto)";
            name.set("Shelves");
            settle();
            EXPECT_EQ(take(), Log {}) << "the open title still stands";
            open.set(false);
            settle();
            EXPECT_EQ(take(), Log { "title Shelves" + at });
        }

        TEST_F(ItemPages, OpeningThePageShowsTheItemsPageOverTheNavigationAndTheRouteHooksCloseIt)
        {
            NavContext view = navigation();
            ItemContext<Shelf> item = context("a", view);
            Signal<bool> open = item.open_state;
            zub::reactive::ScopeKey built = Scope::new_child();
            build_in_scope(built,
                make_piece([&](NodeId parent) { return ItemPage<Shelf>::build_inline(item, parent); }),
                root());
            settle();
            take();
            zub::core::NavStackRef hooks = last_stack();
            ASSERT_TRUE(hooks);
            EXPECT_FALSE(hooks->push("a")) << "no segment of its own";
            EXPECT_EQ(hooks->current(), "");
            EXPECT_TRUE(hooks->path().empty());
            EXPECT_FALSE(hooks->back()) << "closed: nothing to leave";
            EXPECT_FALSE(hooks->show(""));

            open.set(true);
            settle();
            std::string at = " on " + key(view.node);
            EXPECT_EQ(take(), (Log { "build a", "Push(Shelf a, destination)" + at }));
            EXPECT_EQ(children(view.node), 2u);
            EXPECT_EQ(view.back_dispatchers->size(), 1u);
            EXPECT_TRUE(hooks->back());
            settle();
            EXPECT_EQ(take(), (Log { "dispose a", "Pop" + at }));
            EXPECT_EQ(children(view.node), 1u);
            EXPECT_TRUE(view.back_dispatchers->empty());

            // The native view's own pop: the close action counts it, and the pop is not sent.
            open.set(true);
            settle();
            take();
            (*view.back_dispatchers->back())(true);
            settle();
            EXPECT_FALSE(open.get_untracked());
            EXPECT_EQ(take(), Log { "dispose a" });
            EXPECT_EQ(children(view.node), 1u);

            // Brought to its root, the page closes.
            open.set(true);
            settle();
            take();
            EXPECT_FALSE(hooks->show("x"));
            EXPECT_TRUE(hooks->show(""));
            settle();
            EXPECT_EQ(take(), (Log { "dispose a", "Pop" + at }));

            // Going with its scope, the page takes the item's page down.
            open.set(true);
            settle();
            take();
            Scope::dispose(built);
            settle();
            EXPECT_EQ(take(), (Log { "dispose a", "dispose content a", "Pop" + at }));
            EXPECT_EQ(children(view.node), 1u);
            EXPECT_TRUE(view.back_dispatchers->empty());
        }

        TEST_F(ItemPages, AMenuItemPushesItsRoutesPageWhileItsConditionHolds)
        {
            NavContext view = navigation();
            Signal<bool> shown = Signal<bool>::create(false);
            zub::reactive::ScopeKey built = Scope::new_child();
            with_nav_context(view, [&] {
                build_in_scope(built,
                    boxed(NavMenu::item<Shelf>("Label a", Shelf { "a" }, [shown] { return shown.get(); })),
                    root());
            });
            settle();
            std::string at = " on " + key(view.node);
            EXPECT_EQ(take(), Log {}) << "false at first: nothing";

            shown.set(true);
            settle();
            EXPECT_EQ(take(), (Log { "build a", "Push(Label a, destination)" + at }))
                << "the label for a title, and a row leads to the route";
            EXPECT_EQ(children(view.node), 2u);
            EXPECT_EQ(view.back_dispatchers->size(), 1u);
            shown.set(true);
            settle();
            EXPECT_EQ(take(), Log {}) << "true again: nothing";

            shown.set(false);
            settle();
            EXPECT_EQ(take(), (Log { "dispose a", "Pop" + at }));
            EXPECT_EQ(children(view.node), 1u);
            EXPECT_TRUE(view.back_dispatchers->empty());

            // The native view popped the page itself: counted, so the later pop is not sent.
            shown.set(true);
            settle();
            take();
            (*view.back_dispatchers->back())(true);
            settle();
            EXPECT_EQ(children(view.node), 2u) << "the condition still holds";
            shown.set(false);
            settle();
            EXPECT_EQ(take(), Log { "dispose a" });
            EXPECT_EQ(children(view.node), 1u);
            shown.set(true);
            settle();
            shown.set(false);
            settle();
            EXPECT_EQ(take(), (Log { "build a", "Push(Label a, destination)" + at, "dispose a", "Pop" + at }))
                << "the count was used up";

            // Disposed while its page is shown: the page goes with it.
            shown.set(true);
            settle();
            take();
            Scope::dispose(built);
            settle();
            EXPECT_EQ(take(), (Log { "dispose a", "Pop" + at }));
            EXPECT_EQ(children(view.node), 1u);
            EXPECT_TRUE(view.back_dispatchers->empty());
            shown.set(false);
            shown.set(true);
            settle();
            EXPECT_EQ(take(), Log {}) << "gone with its scope";
        }

        TEST_F(ItemPages, AMenuItemsTitleAndFlagFollowItsTitleTheAlternateAndTheRows)
        {
            struct Case {
                const char* name;
                const char* route;
                bool with_title;
                bool alternate_on;
                std::string pushed;
            };
            for (const Case& c : {
                     Case { "the label, a routable row", "a", false, false, "Push(Label, destination)" },
                     Case { "the explicit title", "a", true, false, "Push(Title, destination)" },
                     Case { "the alternate label", "a", false, true, "Push(Alternate, destination)" },
                     Case { "the explicit title over the alternate", "a", true, true,
                         "Push(Title, destination)" },
                     Case { "a row that is not routable", "b", false, false, "Push(Label)" },
                     Case { "no row leads there", "zzz", false, false, "Push(Label)" },
                 }) {
                SCOPED_TRACE(c.name);
                NavContext view = navigation();
                Signal<bool> state = Signal<bool>::create(c.alternate_on);
                auto item
                    = [&] { return NavMenu::item<Shelf>("Label", Shelf { c.route }, [] { return true; }); };
                BoxedPiece piece = c.with_title
                    ? boxed(item().title(TextSource("Title")).alternate(TextSource("Alternate"), state))
                    : boxed(item().alternate(TextSource("Alternate"), state));
                zub::reactive::ScopeKey built = Scope::new_child();
                with_nav_context(view, [&] { build_in_scope(built, std::move(piece), root()); });
                settle();
                Log pushes;
                for (std::string& line : take())
                    if (line.rfind("Push", 0) == 0)
                        pushes.push_back(line.substr(0, line.find(" on ")));
                EXPECT_EQ(pushes, Log { c.pushed });
                Scope::dispose(built);
                settle();
                take();
            }
        }

        TEST_F(ItemPages, AMenuItemOutsideEveryNavigationPushesNothing)
        {
            Signal<bool> shown = Signal<bool>::create(true);
            NodeId place = build_piece(
                boxed(NavMenu::item<Shelf>("Label", Shelf { "a" }, [shown] { return shown.get(); })), root());
            settle();
            EXPECT_EQ(take(), Log {});
            EXPECT_EQ(children(place), 0u);
            shown.set(false);
            settle();
            EXPECT_EQ(take(), Log {});
        }

    }
}
}
