#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include <zub/core/environment/ambient.hpp>
#include <zub/core/menus/toolbar.hpp>
#include <zub/core/navigation/nav_registry.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/pieces/nav_container.hpp>
#include <zub/pieces/nav_search.hpp>
#include <zub/pieces/row_store.hpp>
#include <zub/pieces/sidebar_navigation.hpp>
#include <zub/pieces/toolbar.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/spec/nav_search.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces {

// The items of the tests: page names; the empty name is "nothing selected".
template <> struct SidebarItemTraits<std::string> {
    static std::string key(const std::string& item) { return item; }
    static std::optional<std::string> none() { return std::string(); }
};

// The routes of a container inside a page: names.
struct Step {
    std::string name;
    bool operator==(const Step&) const = default;
};
template <> struct NavRouteTraits<Step> {
    static std::string key(const Step& step) { return step.name; }
    static std::optional<Step> from_key(std::string_view text) { return Step { std::string(text) }; }
    static std::string title(const Step& step) { return step.name; }
};

namespace testing {
    namespace {

        using zub::core::Cap;
        using zub::core::NativeEvent;
        using zub::core::Support;
        using zub::reactive::Scope;
        using zub::reactive::Signal;
        using zub::spec::NavHostChange;
        using zub::spec::NavMenuChange;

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

        class SidebarNavigations : public PieceTest {
        protected:
            void SetUp() override
            {
                PieceTest::SetUp();
                zub::core::reset_navigation();
                // A backend with every navigation form, so that each mode is the configured one.
                for (Cap cap : { Cap::NavSplit, Cap::NavTabs, Cap::NavTabsAdaptive, Cap::NavRepresent,
                         Cap::NavContentList })
                    toolkit->support.emplace_back(cap, Support::Native);
                toolkit->on_update = [this](HeadlessWidget&, const PropsValue& props) {
                    if (const auto* change = props.get<NavHostChange>()) {
                        switch (change->tag) {
                        case NavHostChange::Tag::Push:
                            log.push_back("Push(" + change->title + ")");
                            break;
                        case NavHostChange::Tag::Pop:
                            log.push_back("Pop");
                            break;
                        case NavHostChange::Tag::Select:
                            log.push_back("Select " + std::to_string(change->index));
                            break;
                        case NavHostChange::Tag::Order: {
                            std::string order = "Order";
                            for (uint64_t position : change->order)
                                order += " " + std::to_string(position);
                            log.push_back(order);
                            break;
                        }
                        case NavHostChange::Tag::MiddlePane:
                            log.push_back(std::string("Trailing ") + (change->flag ? "shown" : "hidden"));
                            break;
                        case NavHostChange::Tag::ShowDetail:
                            log.push_back(std::string("ShowDetail ") + (change->flag ? "true" : "false"));
                            break;
                        case NavHostChange::Tag::Gated:
                            log.push_back(std::string("Gated ") + (change->flag ? "true" : "false"));
                            break;
                        case NavHostChange::Tag::BackGated:
                            log.push_back(std::string("BackGated ") + (change->flag ? "true" : "false"));
                            break;
                        case NavHostChange::Tag::BackBlocked:
                            log.push_back(std::string("SetBackBlocked ") + (change->flag ? "true" : "false"));
                            break;
                        default:
                            log.push_back("other");
                        }
                    }
                    if (const auto* change = props.get<NavMenuChange>()) {
                        if (change->tag == NavMenuChange::Tag::Select)
                            log.push_back(
                                "row " + (change->selected ? std::to_string(*change->selected) : "none"));
                        if (change->tag == NavMenuChange::Tag::Progress) {
                            std::string progress = "progress";
                            for (const zub::spec::NavRowProgress& entry : change->progress) {
                                char value[16];
                                std::snprintf(value, sizeof value, "%.2f", entry.value);
                                progress
                                    += " " + std::to_string(entry.row) + (entry.shown ? "=" : "~") + value;
                            }
                            log.push_back(progress);
                        }
                        if (change->tag == NavMenuChange::Tag::Items) {
                            std::string changed = "rows";
                            for (uint32_t row : change->changed.value_or(std::vector<uint32_t> {}))
                                changed += " " + std::to_string(row);
                            log.push_back(changed);
                        }
                    }
                };
            }
            void TearDown() override
            {
                zub::core::install_nav_store(nullptr);
                PieceTest::TearDown();
                zub::core::reset_navigation();
            }
            void settle()
            {
                zub::reactive::drain_effects();
                Jobs::run(Jobs::main());
                zub::reactive::drain_effects();
            }
            // A backend that shows a content list, where the page gate is in force; without
            // adaptive tabs, so that a narrow window stacks the columns.
            void gate_backend()
            {
                toolkit->support.insert(toolkit->support.begin(),
                    { { Cap::NavContentList, Support::Emulated },
                        { Cap::NavTabsAdaptive, Support::Unsupported } });
            }
            void native_back(NodeId nav)
            {
                post(nav,
                    NativeEvent {
                        zub::core::EventKind::SystemBack, zub::core::payload::Byte { uint8_t(1) } });
                settle();
            }
            std::vector<std::string> take() { return std::exchange(log, {}); }

            SidebarRow<std::string> row(std::string name, std::optional<std::string> section = std::nullopt)
            {
                SidebarRow<std::string> out { TextSource(name.empty() ? "none" : "Page " + name), name };
                if (section)
                    out.section = SidebarSection { *section, TextSource(*section) };
                out.page = std::make_shared<const std::function<BoxedPiece()>>([this, name] {
                    return make_piece([this, name](NodeId parent) {
                        log.push_back("build " + name);
                        Scope::on_cleanup(zub::reactive::current_scope(),
                            [this, name] { log.push_back("dispose " + name); });
                        return leaf(parent, "zub.label");
                    });
                });
                return out;
            }
            std::vector<SidebarSource<std::string>> rows(std::initializer_list<const char*> names)
            {
                std::vector<SidebarSource<std::string>> out;
                for (const char* name : names)
                    out.push_back(row(name));
                return out;
            }
            NodeId build(SidebarNavigation<std::string> view)
            {
                NodeId nav = build_piece(boxed(std::move(view)), root());
                settle();
                return nav;
            }
            NodeId menu_of(NodeId nav) { return tree->node(tree->node(nav)->children.at(0))->children.at(0); }
            void pick(NodeId menu, int64_t index)
            {
                post(menu, NativeEvent::selected(index));
                settle();
            }
            // The view's own route hooks: the outermost registered stack (its item pages register
            // theirs inside it).
            zub::core::NavStackRef last_stack()
            {
                auto stacks = zub::core::nav_registry().stacks.borrow();
                zub::core::NavStackRef outermost;
                for (const auto& entry : *stacks)
                    if (!outermost || entry.second->depth < outermost->depth)
                        outermost = entry.second;
                return outermost;
            }
            size_t children(NodeId node) { return tree->node(node)->children.size(); }
            // The back blocks sent since the last call; everything else is dropped.
            std::vector<std::string> take_blocks()
            {
                std::vector<std::string> out;
                for (std::string& entry : take())
                    if (entry.rfind("SetBackBlocked", 0) == 0)
                        out.push_back(std::move(entry));
                return out;
            }

            Signal<std::string> selection = Signal<std::string>::create(std::string());
            std::vector<std::string> log;
        };

        TEST_F(SidebarNavigations, APickShowsItsPageAfterTheShownPageWentAndAnUnknownPathKeepsIt)
        {
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b", "c" }))
                                   .column_mode(ColumnMode::Split));
            EXPECT_EQ(tree->node(nav)->kind, "zub.nav");
            NodeId menu = menu_of(nav);
            EXPECT_EQ(tree->node(menu)->kind, "zub.nav_menu");
            // Nothing selected: the first row is, and its page is shown.
            EXPECT_EQ(selection.get_untracked(), "a");
            EXPECT_EQ(take(), (std::vector<std::string> { "Push(Page a)", "build a", "row 0" }));
            EXPECT_EQ(children(nav), 2u) << "the sidebar page and a's page";

            pick(menu, 1);
            EXPECT_EQ(selection.get_untracked(), "b");
            EXPECT_EQ(take(),
                (std::vector<std::string> { "dispose a", "Pop", "Push(Page b)", "build b", "row 1" }));
            EXPECT_EQ(children(nav), 2u);

            // Re-selecting the shown item, a pick out of range and an unknown item do nothing.
            pick(menu, 1);
            pick(menu, 7);
            selection.set("zzz");
            settle();
            EXPECT_TRUE(take().empty());
            EXPECT_EQ(children(nav), 2u) << "b's page stays";
            zub::core::NavStackRef hooks = last_stack();
            ASSERT_TRUE(hooks);
            EXPECT_FALSE(hooks->push("nowhere"));
            EXPECT_FALSE(hooks->show("nowhere"));
            settle();
            EXPECT_TRUE(take().empty());

            // The route hooks: one level, the selected item; the root clears it.
            EXPECT_TRUE(hooks->show("c"));
            settle();
            EXPECT_EQ(hooks->current(), "c");
            EXPECT_EQ(hooks->path(), (std::vector<std::string> { "c" }));
            take();
            EXPECT_TRUE(hooks->show(""));
            settle();
            EXPECT_EQ(take(), (std::vector<std::string> { "dispose c", "Pop", "row none" }));
            EXPECT_EQ(hooks->current(), "");
            EXPECT_TRUE(hooks->path().empty());
            EXPECT_FALSE(hooks->back()) << "nothing selected: nothing to leave";
            EXPECT_TRUE(hooks->push("a"));
            settle();
            EXPECT_TRUE(hooks->back());
            settle();
            EXPECT_EQ(selection.get_untracked(), "");
        }

        TEST_F(SidebarNavigations, APickTellsTheNavigationLayerFirstAndTheNodeCarriesTheSelectedRow)
        {
            using Told = std::vector<std::pair<std::string, std::optional<std::string>>>;
            struct Case {
                const char* name;
                ColumnMode mode;
            };
            for (const Case& c : { Case { "side by side", ColumnMode::Split },
                     Case { "a page per item", ColumnMode::Overlay } }) {
                SCOPED_TRACE(c.name);
                zub::core::reset_navigation();
                Signal<std::string> chosen = Signal<std::string>::create(std::string());
                NodeId nav = build(
                    SidebarNavigation<std::string>(chosen, rows({ "a", "b", "c" })).column_mode(c.mode));
                auto index = [&] { return tree->piece_props(nav)->selected_index; };
                EXPECT_EQ(index(), 0) << "the first row is selected by default";
                Told told;
                std::vector<std::string> seen_selection;
                zub::core::set_nav_observer(
                    [&](const std::string& route, const std::optional<std::string>& title) {
                        told.emplace_back(route, title);
                        seen_selection.push_back(chosen.get_untracked());
                    });
                NodeId menu = menu_of(nav);
                pick(menu, 2);
                EXPECT_EQ(told, (Told { { "c", "Page c" } }));
                EXPECT_EQ(seen_selection, std::vector<std::string> { "a" })
                    << "told before the selection moves";
                EXPECT_EQ(chosen.get_untracked(), "c");
                EXPECT_EQ(index(), 2);
                pick(menu, 2);
                pick(menu, 9);
                EXPECT_EQ(told.size(), 1u) << "the same route again, and a row out of range, tell nothing";
                chosen.set("b");
                settle();
                EXPECT_EQ(index(), 1) << "a selection the application writes moves it too";
                chosen.set("");
                settle();
                EXPECT_EQ(index(), -1) << "nothing selected";
                zub::core::set_nav_observer(std::nullopt);
            }
        }

        TEST_F(SidebarNavigations, APickInAViewOutsideTheRoutingTellsTheRouteObserverNothing)
        {
            using Told = std::vector<std::string>;
            for (bool beside_a_routed_view : { false, true }) {
                SCOPED_TRACE(beside_a_routed_view ? "beside a routed view" : "alone");
                zub::core::reset_navigation();
                Signal<std::string> outer = Signal<std::string>::create(std::string());
                NodeId routed;
                if (beside_a_routed_view)
                    routed = build(SidebarNavigation<std::string>(outer, rows({ "x", "y" }))
                                       .column_mode(ColumnMode::Split));
                Signal<std::string> chosen = Signal<std::string>::create(std::string());
                NodeId nav = build(SidebarNavigation<std::string>(chosen, rows({ "a", "b" }))
                                       .column_mode(ColumnMode::Split)
                                       .register_navigation(false));
                Told told;
                zub::core::set_nav_observer([&](const std::string& route, const std::optional<std::string>&) {
                    told.push_back(route);
                });
                pick(menu_of(nav), 1);
                EXPECT_EQ(chosen.get_untracked(), "b");
                EXPECT_EQ(told, Told {}) << "the window's route did not change";
                if (beside_a_routed_view) {
                    pick(menu_of(routed), 1);
                    EXPECT_EQ(told, Told { "y" }) << "a pick in the routed view is told once";
                }
                zub::core::set_nav_observer(std::nullopt);
            }
        }

        TEST_F(SidebarNavigations, InTheOverlayFormEveryPageIsKeptAndSelectedAgain)
        {
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b" }))
                                   .column_mode(ColumnMode::Overlay));
            // Every item's page is built at once; the selected one is shown.
            EXPECT_EQ(take(),
                (std::vector<std::string> {
                    "build a", "Select 0", "row 0", "build b", "Select 1", "row 1", "Select 0", "row 0" }));
            selection.set("b");
            settle();
            EXPECT_EQ(take(), (std::vector<std::string> { "Select 1", "row 1" }));
            selection.set("a");
            settle();
            EXPECT_EQ(take(), (std::vector<std::string> { "Select 0", "row 0" })) << "no second page for a";
            EXPECT_EQ(children(nav), 3u);
        }

        TEST_F(SidebarNavigations, AWindowChangeOfFormBuildsEveryPageAndBackKeepsTheCurrentOne)
        {
            using zub::core::WindowSizeClass;
            zub::core::ambient_size_class(root(), WindowSizeClass::Expanded, WindowSizeClass::Medium);
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b", "c" }))
                                   .adaptive_policy(AdaptivePolicy::ThreeStep));
            EXPECT_EQ(take(), (std::vector<std::string> { "Push(Page a)", "build a", "row 0" }))
                << "side by side";

            // Narrow: the sidebar over the content, one page per item.
            zub::core::ambient_size_class(root(), WindowSizeClass::Compact, WindowSizeClass::Medium);
            settle();
            EXPECT_EQ(take(),
                (std::vector<std::string> { "other", "dispose a", "Pop", "build a", "Select 0", "row 0",
                    "build b", "Select 1", "row 1", "build c", "Select 2", "row 2", "Select 0", "row 0" }));
            EXPECT_EQ(children(nav), 4u);
            selection.set("c");
            settle();
            EXPECT_EQ(take(), (std::vector<std::string> { "Select 2", "row 2" }));

            // Wide again: only the current page stays, pushed on the node.
            zub::core::ambient_size_class(root(), WindowSizeClass::Expanded, WindowSizeClass::Medium);
            settle();
            EXPECT_EQ(take(),
                (std::vector<std::string> {
                    "other", "dispose a", "dispose b", "Push(Page c)", "dispose c", "build c" }))
                << "the kept page, a stack of its own while narrow, is built in place again";
            EXPECT_EQ(children(nav), 2u);
            selection.set("b");
            settle();
            EXPECT_EQ(take(),
                (std::vector<std::string> { "dispose c", "Pop", "Push(Page b)", "build b", "row 1" }));
        }

        TEST_F(SidebarNavigations, ACollapsedViewSideBySideLocksTheNativePopWhileAnAcceptedItemIsSelected)
        {
            using Blocks = std::vector<std::string>;
            Signal<bool> collapsed = Signal<bool>::create(false);
            auto when = [collapsed] { return collapsed.get(); };
            build(SidebarNavigation<std::string>(selection, rows({ "a", "b", "c" }))
                      .column_mode(ColumnMode::Split)
                      .collapse_when(when)
                      .lock_native_pop());
            EXPECT_EQ(take_blocks(), Blocks {}) << "not collapsed";
            collapsed.set(true);
            settle();
            EXPECT_EQ(take_blocks(), Blocks { "SetBackBlocked true" });
            selection.set("b");
            settle();
            EXPECT_EQ(take_blocks(), Blocks {}) << "still locked, no second lock";
            selection.set("");
            settle();
            EXPECT_EQ(take_blocks(), Blocks { "SetBackBlocked false" }) << "nothing selected";
            selection.set("c");
            settle();
            EXPECT_EQ(take_blocks(), Blocks { "SetBackBlocked true" });
            collapsed.set(false);
            settle();
            EXPECT_EQ(take_blocks(), Blocks { "SetBackBlocked false" });
        }

        TEST_F(SidebarNavigations, TheNativePopLockFollowsItsPredicateAndTheFormAndNeedsBothSettings)
        {
            using Blocks = std::vector<std::string>;
            Signal<bool> collapsed = Signal<bool>::create(true);
            auto when = [collapsed] { return collapsed.get(); };
            {
                SCOPED_TRACE("a predicate that accepts b alone");
                build(SidebarNavigation<std::string>(selection, rows({ "a", "b" }))
                          .column_mode(ColumnMode::Split)
                          .collapse_when(when)
                          .lock_native_pop([](const std::string& item) { return item == "b"; }));
                EXPECT_EQ(take_blocks(), Blocks {}) << "a is selected";
                selection.set("b");
                settle();
                EXPECT_EQ(take_blocks(), Blocks { "SetBackBlocked true" });
                selection.set("a");
                settle();
                EXPECT_EQ(take_blocks(), Blocks { "SetBackBlocked false" });
            }
            {
                SCOPED_TRACE("one column at a time");
                Signal<std::string> other = Signal<std::string>::create(std::string("a"));
                build(SidebarNavigation<std::string>(other, rows({ "a", "b" }))
                          .column_mode(ColumnMode::Stacked)
                          .collapse_when(when)
                          .lock_native_pop()
                          .register_navigation(false));
                other.set("b");
                settle();
                EXPECT_EQ(take_blocks(), Blocks {});
            }
            {
                SCOPED_TRACE("a collapse condition without the lock");
                Signal<std::string> other = Signal<std::string>::create(std::string("a"));
                build(SidebarNavigation<std::string>(other, rows({ "a", "b" }))
                          .column_mode(ColumnMode::Split)
                          .collapse_when(when)
                          .register_navigation(false));
                other.set("b");
                settle();
                EXPECT_EQ(take_blocks(), Blocks {});
            }
        }

        TEST_F(SidebarNavigations, TheNativePopLockIsTakenBackWhenTheWindowChangesTheFormAndTakenAgain)
        {
            using Blocks = std::vector<std::string>;
            using zub::core::WindowSizeClass;
            zub::core::ambient_size_class(root(), WindowSizeClass::Expanded, WindowSizeClass::Medium);
            Signal<bool> collapsed = Signal<bool>::create(true);
            build(SidebarNavigation<std::string>(selection, rows({ "a", "b" }))
                      .adaptive_policy(AdaptivePolicy::ThreeStep)
                      .collapse_when([collapsed] { return collapsed.get(); })
                      .lock_native_pop());
            EXPECT_EQ(take_blocks(), Blocks { "SetBackBlocked true" }) << "side by side, a selected";
            zub::core::ambient_size_class(root(), WindowSizeClass::Compact, WindowSizeClass::Medium);
            settle();
            EXPECT_EQ(take_blocks(), Blocks { "SetBackBlocked false" }) << "the sidebar over the content";
            zub::core::ambient_size_class(root(), WindowSizeClass::Expanded, WindowSizeClass::Medium);
            settle();
            EXPECT_EQ(take_blocks(), Blocks { "SetBackBlocked true" });
        }

        TEST_F(SidebarNavigations, AContainerInAPageKeptPerItemMakesItsOwnNodeAndOneShownOverTheViewJoinsIt)
        {
            using zub::core::WindowSizeClass;
            // In a narrow window a page kept per item is a stack of its own, which the container
            // joins: its steps go there, not onto the view's node.
            struct Case {
                const char* name;
                ColumnMode mode;
                bool joins;
                WindowSizeClass width { WindowSizeClass::Expanded };
                bool joins_item_stack { false };
            };
            for (const Case& c : { Case { "side by side", ColumnMode::Split, false },
                     Case { "one column at a time", ColumnMode::Stacked, true },
                     Case { "a page per item", ColumnMode::Overlay, false },
                     Case { "a page per item, medium", ColumnMode::OverlayMedium, false },
                     Case { "a page per item, narrow", ColumnMode::Overlay, false, WindowSizeClass::Compact,
                         true } }) {
                zub::core::ambient_size_class(root(), c.width, WindowSizeClass::Medium);
                SCOPED_TRACE(c.name);
                Signal<std::string> chosen = Signal<std::string>::create(std::string("a"));
                Signal<std::vector<Step>> steps = Signal<std::vector<Step>>::create({});
                auto inner = std::make_shared<NodeId>(NodeId::null());
                SidebarRow<std::string> page { TextSource("Page a"), "a" };
                page.page = std::make_shared<const std::function<BoxedPiece()>>([steps, inner] {
                    return make_piece([steps, inner](NodeId parent) {
                        *inner = build_piece(boxed(NavContainer<Step>(steps, empty_page())), parent);
                        return *inner;
                    });
                });
                std::vector<SidebarSource<std::string>> sources;
                sources.push_back(std::move(page));
                sources.push_back(row("b"));
                NodeId nav = build(SidebarNavigation<std::string>(chosen, std::move(sources))
                                       .column_mode(c.mode)
                                       .register_navigation(false));
                ASSERT_FALSE(inner->is_null());
                EXPECT_EQ(tree->node(*inner)->kind == "zub.nav", !c.joins && !c.joins_item_stack);
                size_t before = children(nav);
                take();
                steps.set({ Step { "x" } });
                settle();
                EXPECT_EQ(children(nav), c.joins ? before + 1 : before)
                    << "the step lands on the view's node only when the container joined it";
                EXPECT_EQ(take(), std::vector<std::string> { "Push(x)" });
                if (!c.joins && !c.joins_item_stack) {
                    EXPECT_EQ(children(*inner), 2u)
                        << "the root page and the step on the container's own node";
                }
            }
        }

        TEST_F(SidebarNavigations, APageKeptPerItemIsBuiltWithItsOwnHostOnTopAndAPageShownAloneWithNone)
        {
            struct Case {
                const char* name;
                ColumnMode mode;
                bool hosted;
            };
            for (const Case& c : { Case { "side by side", ColumnMode::Split, false },
                     Case { "one column at a time", ColumnMode::Stacked, false },
                     Case { "a page per item", ColumnMode::Overlay, true } }) {
                SCOPED_TRACE(c.name);
                Signal<std::string> chosen = Signal<std::string>::create(std::string("a"));
                // What each page saw of the host stack while it built, and later whether its
                // item is the selected one.
                auto seen = std::make_shared<std::map<std::string, std::string>>();
                auto selected = std::make_shared<std::map<std::string, bool>>();
                std::vector<SidebarSource<std::string>> sources;
                for (std::string name : { "a", "b" }) {
                    SidebarRow<std::string> page { TextSource("Page " + name), name };
                    page.page = std::make_shared<const std::function<BoxedPiece()>>([this, seen, selected,
                                                                                        name] {
                        return make_piece([this, seen, selected, name](NodeId parent) {
                            NavHostRef host = current_nav_host();
                            (*seen)[name] = host ? host->path() + " of " + std::to_string(nav_host_depth())
                                                 : std::string("none");
                            if (host)
                                zub::reactive::Effect::create_in_phase(
                                    [host, selected, name] { (*selected)[name] = host->is_selected(); }, 0);
                            return leaf(parent, "zub.label");
                        });
                    });
                    sources.push_back(std::move(page));
                }
                build(SidebarNavigation<std::string>(chosen, std::move(sources))
                          .column_mode(c.mode)
                          .register_navigation(false));
                chosen.set("b");
                settle();
                EXPECT_EQ(current_nav_host(), nullptr) << "the host goes when its page is built";
                EXPECT_EQ(nav_host_depth(), 0u);
                if (c.hosted) {
                    EXPECT_EQ(
                        *seen, (std::map<std::string, std::string> { { "a", "a of 1" }, { "b", "b of 1" } }));
                    EXPECT_EQ(*selected, (std::map<std::string, bool> { { "a", false }, { "b", true } }))
                        << "each page's host follows the selection";
                    chosen.set("a");
                    settle();
                    EXPECT_EQ(*selected, (std::map<std::string, bool> { { "a", true }, { "b", false } }));
                } else {
                    EXPECT_EQ(
                        *seen, (std::map<std::string, std::string> { { "a", "none" }, { "b", "none" } }));
                }
            }
        }

        TEST_F(SidebarNavigations, ANestedHostIsOnTopWhileItsStepRunsAndTheOuterOneAfterItEvenWhenItThrows)
        {
            auto outer = std::make_shared<const NavHost>("outer", [] { return std::string("inner"); });
            auto inner = std::make_shared<const NavHost>("inner", [] { return std::string("inner"); });
            std::vector<std::string> tops;
            auto top = [&] {
                NavHostRef host = current_nav_host();
                tops.push_back(host ? host->path() : "none");
            };
            NavHost::with_context(outer, [&] {
                top();
                NavHost::with_context(inner, [&] {
                    top();
                    EXPECT_TRUE(current_nav_host()->is_selected());
                });
                top();
                EXPECT_FALSE(current_nav_host()->is_selected());
                EXPECT_THROW(NavHost::with_context(inner, [] { throw std::runtime_error("build failed"); }),
                    std::runtime_error);
                top();
            });
            top();
            EXPECT_EQ(tops, (std::vector<std::string> { "outer", "inner", "outer", "outer", "none" }));
            EXPECT_EQ(outer.use_count(), 1) << "the stack keeps no reference once popped";
            EXPECT_EQ(inner.use_count(), 1);
            EXPECT_FALSE(NavHost("x", nullptr).is_selected()) << "a host without a selection reader";
        }

        TEST_F(SidebarNavigations, InTheStackedFormNothingIsSelectedForTheApplication)
        {
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b" }))
                                   .column_mode(ColumnMode::Stacked));
            EXPECT_EQ(selection.get_untracked(), "") << "the rows stand alone until one is picked";
            EXPECT_EQ(children(nav), 1u);
            EXPECT_EQ(take(), std::vector<std::string> { "row none" });
            pick(menu_of(nav), 1);
            EXPECT_EQ(take(), (std::vector<std::string> { "Push(Page b)", "build b", "row 1" }));
        }

        TEST_F(SidebarNavigations, ANativeStepBackRunsTheBackActionOfTheTopPageOnly)
        {
            auto back = [](bool native) {
                return NativeEvent { zub::core::EventKind::SystemBack,
                    zub::core::payload::Byte { native ? uint8_t(1) : uint8_t(0) } };
            };
            // Nothing shown: a step back does nothing.
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b" }))
                                   .column_mode(ColumnMode::Stacked));
            take();
            post(nav, back(true));
            settle();
            EXPECT_TRUE(take().empty());

            // The shown item's page: the user leaving it clears the selection and the page goes.
            pick(menu_of(nav), 1);
            take();
            post(nav, back(true));
            settle();
            EXPECT_EQ(selection.get_untracked(), "");
            EXPECT_EQ(take(), (std::vector<std::string> { "dispose b", "Pop", "row none" }));
            EXPECT_EQ(children(nav), 1u);

            // A container in the page that pushed a step above it: only the step goes.
            Signal<std::string> chosen = Signal<std::string>::create(std::string("a"));
            Signal<std::vector<Step>> steps = Signal<std::vector<Step>>::create({ Step { "x" } });
            SidebarRow<std::string> page { TextSource("Page a"), "a" };
            page.page = std::make_shared<const std::function<BoxedPiece()>>(
                [steps] { return boxed(NavContainer<Step>(steps, empty_page())); });
            std::vector<SidebarSource<std::string>> sources;
            sources.push_back(std::move(page));
            NodeId joined = build(SidebarNavigation<std::string>(chosen, std::move(sources))
                                      .column_mode(ColumnMode::Stacked)
                                      .register_navigation(false));
            size_t before = children(joined);
            take();
            post(joined, back(true));
            settle();
            EXPECT_TRUE(steps.get_untracked().empty());
            EXPECT_EQ(chosen.get_untracked(), "a") << "the item stays selected";
            EXPECT_EQ(children(joined), before - 1);
            for (const std::string& entry : take())
                EXPECT_NE(entry, "Pop") << "the native view already took the step away";
        }

        TEST_F(SidebarNavigations, TheSelectionIsStoredAndRestoredUnlessADeepLinkIsPending)
        {
            auto store = std::make_shared<MemoryStore>();
            zub::core::install_nav_store(store);
            struct Case {
                const char* name;
                std::optional<std::string> stored;
                bool deep_link;
                std::string selected;
            };
            const Case cases[] = {
                { "nothing stored", std::nullopt, false, "a" },
                { "a stored row", "b", false, "b" },
                { "a row no longer there", "x", false, "a" },
                // The stored empty text clears the selection; the first row then takes its place.
                { "the empty text", "", false, "a" },
                { "a pending deep link wins", "b", true, "a" },
            };
            for (const Case& c : cases) {
                zub::reactive::ScopeKey scope = Scope::new_child();
                store->texts.clear();
                if (c.stored)
                    store->texts["nav.section"] = *c.stored;
                if (c.deep_link)
                    setenv("ZUB_DEEPLINK", "elsewhere", 1);
                Signal<std::string> chosen = Signal<std::string>::create(std::string("c"));
                if (c.stored && c.stored->empty())
                    chosen.set(std::string());
                build_in_scope(scope,
                    boxed(SidebarNavigation<std::string>(chosen, rows({ "a", "b", "c" }))
                              .state_key("nav.section")
                              .column_mode(ColumnMode::Split)),
                    root());
                unsetenv("ZUB_DEEPLINK");
                settle();
                std::string expected = c.selected;
                if (!c.stored || c.deep_link || *c.stored == "x")
                    expected = "c"; // the application's own selection stays
                EXPECT_EQ(chosen.get_untracked(), expected) << c.name;
                EXPECT_EQ(store->texts["nav.section"], expected) << c.name << ": what is shown is saved";
                Scope::dispose(scope);
            }
        }

        // Automation finds every row by its element id and taps it as a user picks it; the ids
        // follow the rows as a group's rows change, and the row nodes lie inside the menu in order.
        TEST_F(SidebarNavigations, EveryRowCarriesItsElementIdAndATapOnItPicksTheRow)
        {
            Signal<std::vector<std::string>> extra = Signal<std::vector<std::string>>::create({ "x y", "z" });
            std::vector<SidebarSource<std::string>> sources = rows({ "a", "drag-drop" });
            sources.push_back(
                std::make_shared<const std::function<std::vector<SidebarRow<std::string>>()>>([this, extra] {
                    std::vector<SidebarRow<std::string>> made;
                    for (const std::string& name : extra.get())
                        made.push_back(row(name, "more"));
                    return made;
                }));
            NodeId nav = build(
                SidebarNavigation<std::string>(selection, std::move(sources)).column_mode(ColumnMode::Split));
            NodeId menu = menu_of(nav);
            tree->flush_layout();
            std::optional<zub::core::Rect> menu_frame = tree->frame(menu);
            ASSERT_TRUE(menu_frame);
            struct Case {
                const char* id;
                const char* picks;
                uint32_t row;
            };
            const Case cases[] = {
                { "sidebar:item%3Adrag-drop", "drag-drop", 1 },
                { "sidebar:item%3Ax%20y", "x y", 2 },
                { "sidebar:item%3Aa", "a", 0 },
                { "sidebar:item%3Az", "z", 3 },
            };
            double last_top = -1;
            for (const char* id : { "sidebar:item%3Aa", "sidebar:item%3Adrag-drop", "sidebar:item%3Ax%20y",
                     "sidebar:item%3Az" }) {
                std::optional<zub::core::Rect> frame = tree->frame(tree->find_by_id(id).value_or(NodeId {}));
                ASSERT_TRUE(frame) << id;
                EXPECT_GT(frame->y, last_top) << id << ": the rows lie in row order";
                last_top = frame->y;
            }
            for (const Case& c : cases) {
                std::optional<NodeId> found = tree->find_by_id(c.id);
                ASSERT_TRUE(found) << c.id;
                EXPECT_EQ(tree->parent(*found), std::optional<NodeId>(menu)) << c.id;
                std::optional<zub::core::Rect> frame = tree->frame(*found);
                ASSERT_TRUE(frame) << c.id;
                EXPECT_GT(frame->width, 0) << c.id;
                EXPECT_GT(frame->height, 0) << c.id;
                EXPECT_LE(frame->y + frame->height, menu_frame->height + 1e-9) << c.id;
                take();
                post(*found, NativeEvent::tap());
                settle();
                EXPECT_EQ(selection.get_untracked(), c.picks) << c.id;
                std::vector<std::string> seen = take();
                EXPECT_NE(std::find(seen.begin(), seen.end(), "row " + std::to_string(c.row)), seen.end())
                    << c.id << ": the menu shows the picked row";
            }
            // A tap of another kind picks nothing.
            post(*tree->find_by_id("sidebar:item%3Aa"), NativeEvent::submitted());
            settle();
            EXPECT_EQ(selection.get_untracked(), "z");

            extra.set({ "w" });
            settle();
            EXPECT_FALSE(tree->find_by_id("sidebar:item%3Ax%20y"));
            EXPECT_FALSE(tree->find_by_id("sidebar:item%3Az"));
            std::optional<NodeId> w = tree->find_by_id("sidebar:item%3Aw");
            ASSERT_TRUE(w);
            EXPECT_EQ(children(menu), 3u) << "one row node per row";
            post(*w, NativeEvent::tap());
            settle();
            EXPECT_EQ(selection.get_untracked(), "w");
        }

        TEST_F(SidebarNavigations, ARowChangeSendsTheChangedRowsAndARemovedSelectionTakesItsPageAlong)
        {
            Signal<std::string> title = Signal<std::string>::create(std::string("B"));
            Signal<std::vector<std::string>> extra = Signal<std::vector<std::string>>::create({ "x" });
            std::vector<SidebarSource<std::string>> sources = rows({ "a" });
            SidebarRow<std::string> b = row("b");
            b.title = TextSource::from_signal(title);
            sources.push_back(b);
            sources.push_back(
                std::make_shared<const std::function<std::vector<SidebarRow<std::string>>()>>([this, extra] {
                    std::vector<SidebarRow<std::string>> made;
                    for (const std::string& name : extra.get())
                        made.push_back(row(name, "more"));
                    return made;
                }));
            NodeId nav = build(
                SidebarNavigation<std::string>(selection, std::move(sources)).column_mode(ColumnMode::Split));
            take();
            title.set("B2");
            settle();
            EXPECT_EQ(take(), (std::vector<std::string> { "rows 1" })) << "only the changed row";

            // A group's page is reachable once the group yields it.
            selection.set("x");
            settle();
            EXPECT_EQ(take(),
                (std::vector<std::string> { "dispose a", "Pop", "Push(Page x)", "build x", "row 2" }));
            extra.set({});
            settle();
            EXPECT_EQ(take(),
                (std::vector<std::string> {
                    "dispose x", "Pop", "rows", "Push(Page a)", "build a", "row 0" }));
            EXPECT_EQ(selection.get_untracked(), "a");
            EXPECT_EQ(children(nav), 2u);
        }

        TEST_F(SidebarNavigations, WithAPagePerItemNewRowsGetPagesAndThePagesFollowTheRowOrder)
        {
            Signal<std::vector<std::string>> names
                = Signal<std::vector<std::string>>::create({ "c", "a", "b" });
            std::vector<SidebarSource<std::string>> sources;
            sources.push_back(
                std::make_shared<const std::function<std::vector<SidebarRow<std::string>>()>>([this, names] {
                    std::vector<SidebarRow<std::string>> made;
                    for (const std::string& name : names.get())
                        made.push_back(row(name));
                    return made;
                }));
            NodeId nav = build(SidebarNavigation<std::string>(selection, std::move(sources))
                                   .column_mode(ColumnMode::Overlay));
            EXPECT_EQ(selection.get_untracked(), "c");
            take();
            struct Case {
                const char* name;
                std::vector<std::string> rows;
                std::vector<std::string> commands;
                std::string selected;
            };
            const Case cases[] = {
                { "pages mounted [c, a, b] for rows [a, b, c]", { "a", "b", "c" },
                    { "rows", "Order 1 2 0", "Select 2", "row 2" }, "c" },
                { "a row goes and a new one comes", { "a", "d", "c" },
                    { "dispose b", "rows", "build d", "Select 2", "row 1", "Order 0 2 1", "Select 2",
                        "row 2" },
                    "c" },
                { "the selected row goes", { "a", "d" }, { "dispose c", "rows", "Select 0", "row 0" }, "a" },
                { "the same rows again", { "a", "d" }, {}, "a" },
            };
            for (const Case& c : cases) {
                names.set(c.rows);
                settle();
                EXPECT_EQ(take(), c.commands) << c.name;
                EXPECT_EQ(selection.get_untracked(), c.selected) << c.name;
                // A Select names a page by its place in row order, so the reorder is what makes
                // "Select 2" reach c above.
                EXPECT_EQ(children(nav), c.rows.size() + 1) << c.name << ": the sidebar and a page per row";
            }
        }

        TEST_F(SidebarNavigations, OneColumnAtATimeTheGateHoldsTheFilteredPagesAndLeavingOneClosesIt)
        {
            gate_backend();
            Signal<bool> open = Signal<bool>::create(false);
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b", "c" }))
                                   .column_mode(ColumnMode::Stacked)
                                   .gate(Binding<bool>::from_signal(open))
                                   .gate_in_stack(true)
                                   .gate_filter([](const std::string& item) { return item != "b"; })
                                   .title_override(TextSource("Locked")));
            NodeId menu = menu_of(nav);
            take();
            using Log = std::vector<std::string>;
            pick(menu, 0);
            EXPECT_EQ(take(), (Log { "ShowDetail true", "row 0" })) << "closed: the detail and no page";
            EXPECT_EQ(children(nav), 1u);
            EXPECT_EQ(selection.get_untracked(), "a");

            open.set(true);
            pick(menu, 2);
            EXPECT_EQ(take(), (Log { "Push(Locked)", "build c", "BackGated true", "row 2" }))
                << "open: the page, under the override, behind the gate";
            EXPECT_EQ(children(nav), 2u);
            native_back(nav);
            EXPECT_FALSE(open.get_untracked()) << "leaving a page the gate let through closes it";
            EXPECT_EQ(selection.get_untracked(), "c");

            pick(menu, 1);
            EXPECT_EQ(take(),
                (Log { "dispose c", "Pop", "Gated false", "ShowDetail false", "Push(Page b)", "build b",
                    "BackGated false", "row 1" }))
                << "an item the filter refuses is no detail and no gated page";
            native_back(nav);
            EXPECT_EQ(selection.get_untracked(), "") << "its page's step back clears the selection";
            EXPECT_EQ(take(), (Log { "dispose b", "Pop", "row none" }));

            // The node hears a verdict only when it changes.
            pick(menu, 0);
            pick(menu, 2);
            pick(menu, 1);
            int gated = 0;
            for (const std::string& entry : take())
                gated += entry.rfind("Gated", 0) == 0 ? 1 : 0;
            EXPECT_EQ(gated, 2) << "true for a, nothing for c, false for b";
        }

        TEST_F(SidebarNavigations, AFormChangeToOneColumnPutsTheShownPageBehindTheGateAndSideBySideReleasesIt)
        {
            using zub::core::WindowSizeClass;
            using Log = std::vector<std::string>;
            gate_backend();
            zub::core::ambient_size_class(root(), WindowSizeClass::Expanded, WindowSizeClass::Medium);
            Signal<bool> open = Signal<bool>::create(false);
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b", "c" }))
                                   .adaptive_policy(AdaptivePolicy::ThreeStep)
                                   .gate(Binding<bool>::from_signal(open))
                                   .gate_in_stack(true));
            EXPECT_EQ(take(), (Log { "Push(Page a)", "build a", "row 0" })) << "side by side, no gate";
            struct Step {
                const char* name;
                WindowSizeClass width;
                bool open;
                Log commands;
                size_t children;
            };
            const Step steps[] = {
                { "one column, the gate closed: a's page goes", WindowSizeClass::Compact, false,
                    { "other", "BackGated true", "dispose a", "Pop", "ShowDetail true" }, 1 },
                { "a page per item: no gate", WindowSizeClass::Medium, false,
                    { "other", "build a", "Select 0", "row 0", "build b", "Select 1", "row 1", "build c",
                        "Select 2", "row 2", "Select 0", "row 0" },
                    4 },
                { "one column again: behind the gate already, told nothing", WindowSizeClass::Compact, false,
                    { "other", "dispose b", "dispose c", "Push(Page a)", "dispose a", "Pop" }, 1 },
                { "side by side: released, a's page again", WindowSizeClass::Expanded, false,
                    { "other", "ShowDetail false", "Push(Page a)", "build a", "row 0" }, 2 },
                { "one column after the release: told again", WindowSizeClass::Compact, false,
                    { "other", "BackGated true", "dispose a", "Pop", "ShowDetail true" }, 1 },
                { "side by side with the gate open", WindowSizeClass::Expanded, true,
                    { "other", "ShowDetail false", "Push(Page a)", "build a", "row 0" }, 2 },
                { "one column, the gate open: the page stays", WindowSizeClass::Compact, true,
                    { "other", "BackGated true" }, 2 },
            };
            for (const Step& step : steps) {
                open.set(step.open);
                zub::core::ambient_size_class(root(), step.width, WindowSizeClass::Medium);
                settle();
                EXPECT_EQ(take(), step.commands) << step.name;
                EXPECT_EQ(children(nav), step.children) << step.name;
            }
            native_back(nav);
            EXPECT_FALSE(open.get_untracked()) << "the shown page's step back closes the gate";
            EXPECT_EQ(selection.get_untracked(), "a");
        }

        TEST_F(SidebarNavigations, GoAndOpenLinkTakeOnlyTheRowsAndCanLeaveStopsAtTheFirstRefusal)
        {
            struct Case {
                const char* name;
                std::initializer_list<const char*> rows;
                bool open_link_empty;
            };
            for (const Case& c : { Case { "every row has a route", { "a", "b" }, false },
                     Case { "a row without a route", { "a", "" }, true } }) {
                SCOPED_TRACE(c.name);
                zub::reactive::ScopeKey scope = Scope::new_child();
                Signal<std::string> chosen = Signal<std::string>::create(std::string("b"));
                build_in_scope(scope,
                    boxed(
                        SidebarNavigation<std::string>(chosen, rows(c.rows)).column_mode(ColumnMode::Split)),
                    root());
                settle();
                zub::core::NavStackRef hooks = last_stack();
                ASSERT_TRUE(hooks);
                EXPECT_TRUE(hooks->show("")) << "go with the empty text clears the selection";
                EXPECT_EQ(chosen.get_untracked(), "");
                chosen.set("a");
                EXPECT_EQ(hooks->push(""), c.open_link_empty)
                    << "a link to the empty text needs a row without a route";
                EXPECT_EQ(chosen.get_untracked(), c.open_link_empty ? "" : "a");
                chosen.set("a");
                EXPECT_FALSE(hooks->show("c")) << "a page without a row";
                EXPECT_FALSE(hooks->push("c"));
                EXPECT_EQ(chosen.get_untracked(), "a");
                Scope::dispose(scope);
            }

            std::vector<int> asked;
            auto check = [&](int id, bool answer) {
                return std::make_shared<const std::function<bool()>>([&asked, id, answer] {
                    asked.push_back(id);
                    return answer;
                });
            };
            with_active_check(check(1, true), [&] {
                with_active_check(check(2, false), [&] {
                    with_active_check(check(3, true), [&] {
                        build(SidebarNavigation<std::string>(selection, rows({ "a" }))
                                  .column_mode(ColumnMode::Split));
                    });
                });
            });
            EXPECT_FALSE(last_stack()->is_active());
            EXPECT_EQ(asked, (std::vector<int> { 1, 2 })) << "the third guard is not asked";
        }

        TEST_F(SidebarNavigations, AnOutlineSidebarOpensItsSectionsFromTheStoreAndAPickedRowShowsItsPage)
        {
            using Ids = std::unordered_set<std::string>;
            Jobs::install(); // the outline's selection is applied by a posted job
            toolkit->support.emplace_back(Cap::Tree, Support::Native);
            toolkit->support.emplace_back(Cap::TreeSections, Support::Native);
            Signal<Ids> collapsed = Signal<Ids>::create(Ids { "s2" });
            std::vector<std::pair<std::string, bool>> told;
            std::vector<SidebarSource<std::string>> sources;
            sources.push_back(row("a", "s1"));
            sources.push_back(row("b"));
            sources.push_back(row("c", "s2"));
            NodeId nav = build(
                SidebarNavigation<std::string>(selection, std::move(sources))
                    .column_mode(ColumnMode::Split)
                    .outline(Binding<Ids>::from_signal(collapsed),
                        [&](const std::string& section, bool open) { told.emplace_back(section, open); }));
            NodeId outline = menu_of(nav);
            ASSERT_EQ(tree->node(outline)->kind, "zub.tree") << "an outline in place of the menu";
            EXPECT_EQ(selection.get_untracked(), "a");
            HeadlessWidget* widget = &zub::core::HeadlessToolkit::widget(tree->node(outline)->native_view);
            ASSERT_TRUE(widget->tree_binding);
            auto key = [](const char* text) { return row_key(std::string_view(text)); };
            EXPECT_TRUE(widget->tree_binding->is_expanded(key("header:s1")));
            EXPECT_FALSE(widget->tree_binding->is_expanded(key("header:s2")))
                << "its section is in the store";
            EXPECT_EQ(widget->tree_binding->child_at(key("header:s1"), 1), key("item:b"));
            take();

            // A selection naming a header and a row picks the row; headers alone pick nothing.
            post(outline,
                { zub::core::EventKind::SelectionChanged,
                    zub::core::payload::Rows { { key("header:s1"), key("item:c") } } });
            settle();
            EXPECT_EQ(selection.get_untracked(), "c");
            EXPECT_EQ(take(), (std::vector<std::string> { "dispose a", "Pop", "Push(Page c)", "build c" }));
            post(outline,
                { zub::core::EventKind::SelectionChanged,
                    zub::core::payload::Rows { { key("header:s2") } } });
            settle();
            EXPECT_EQ(selection.get_untracked(), "c");

            // Opening and closing sections write the store and tell the application.
            auto toggle = [&](const char* header, bool open) {
                post(outline,
                    { zub::core::EventKind::TreeRowExpanded,
                        zub::core::payload::RowExpanded { key(header), open } });
                settle();
            };
            toggle("header:s2", true);
            toggle("header:s1", false);
            EXPECT_EQ(collapsed.get_untracked(), Ids { "s1" });
            EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>> { { "s2", true }, { "s1", false } }));
            EXPECT_FALSE(widget->tree_binding->is_expanded(key("header:s1")));
            EXPECT_TRUE(widget->tree_binding->is_expanded(key("header:s2")));
        }

        TEST_F(SidebarNavigations, AListSidebarTakesNoHeaderPickAndMovesRowsOnlyAsTheRulesAllow)
        {
            Jobs::install(); // the list's selection is applied by a posted job
            toolkit->support.insert(toolkit->support.begin(), { Cap::NavReorder, Support::Emulated });
            auto sources = [this] {
                std::vector<SidebarSource<std::string>> made;
                made.push_back(row("a", "s1"));
                made.push_back(row("b"));
                made.push_back(row("c", "s2"));
                made.push_back(row("d"));
                return made;
            };
            std::vector<std::string> moves;
            auto move = [&](NodeId list, uint64_t from, uint64_t to) {
                post(list,
                    NativeEvent { zub::core::EventKind::ListMove,
                        zub::core::payload::Pair { from, to, std::nullopt } });
                settle();
            };
            {
                SCOPED_TRACE("reorder");
                ReorderCallbacks<std::string> callbacks {
                    std::make_shared<const std::function<bool(const std::string&)>>(
                        [](const std::string& item) { return item != "d"; }),
                    std::make_shared<const std::function<void(const std::string&, const std::string&)>>(
                        [&](const std::string& moved, const std::string& target) {
                            moves.push_back(moved + ">" + target);
                        }),
                };
                NodeId nav = build(SidebarNavigation<std::string>(selection, sources())
                                       .column_mode(ColumnMode::Split)
                                       .reorder(callbacks)
                                       .register_navigation(false));
                NodeId list = menu_of(nav);
                ASSERT_EQ(tree->node(list)->kind, "zub.list") << "a list in place of the menu";
                EXPECT_EQ(selection.get_untracked(), "a");
                take();
                // Rows: 0 header:s1, 1 a, 2 b, 3 header:s2, 4 c, 5 d.
                post(list,
                    NativeEvent { zub::core::EventKind::Activated, zub::core::payload::Unsigned { 3 } });
                settle();
                EXPECT_EQ(selection.get_untracked(), "a") << "a header changes no selection";
                EXPECT_EQ(take(), std::vector<std::string> {});
                post(list,
                    NativeEvent { zub::core::EventKind::Activated, zub::core::payload::Unsigned { 4 } });
                settle();
                EXPECT_EQ(selection.get_untracked(), "c");
                EXPECT_EQ(
                    take(), (std::vector<std::string> { "dispose a", "Pop", "Push(Page c)", "build c" }));

                move(list, 1, 2);
                move(list, 2, 4); // across the s2 header
                move(list, 4, 5); // onto the fixed row
                move(list, 3, 4); // a header
                EXPECT_EQ(moves, std::vector<std::string> { "a>b" }) << "only the move within the run";
            }
            {
                SCOPED_TRACE("regroup");
                std::vector<Regroup<std::string>> regroups;
                RegroupCallbacks<std::string> callbacks { nullptr,
                    std::make_shared<const std::function<void(const Regroup<std::string>&)>>(
                        [&](const Regroup<std::string>& regroup) { regroups.push_back(regroup); }) };
                Signal<std::string> chosen = Signal<std::string>::create(std::string("a"));
                NodeId nav = build(SidebarNavigation<std::string>(chosen, sources())
                                       .column_mode(ColumnMode::Split)
                                       .regroup(callbacks)
                                       .register_navigation(false));
                NodeId list = menu_of(nav);
                move(list, 4, 1); // c up into s1, before a
                move(list, 4, 0); // above the first header
                EXPECT_EQ(regroups, (std::vector<Regroup<std::string>> { { "s1", "c", "a" } }));
            }
        }

        TEST_F(SidebarNavigations, ATrailingColumnFollowsTheSelectionWhereItsPredicateAccepts)
        {
            auto content = [this](const std::string& item) {
                return make_piece([this, item](NodeId parent) {
                    log.push_back("trailing " + item);
                    Scope::on_cleanup(
                        zub::reactive::current_scope(), [this, item] { log.push_back("gone " + item); });
                    return leaf(parent, "zub.label");
                });
            };
            auto accepts = [](const std::string& item) { return item != "b"; };
            std::optional<zub::spec::NavProps> created;
            std::vector<uint8_t> panes;
            toolkit->on_create_props = [&](HeadlessWidget&, const PropsValue& props) {
                if (const auto* nav_props = props.get<zub::spec::NavProps>())
                    created = *nav_props;
                if (const auto* page = props.get<zub::spec::NavPageProps>())
                    panes.push_back(page->pane);
            };
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b", "c" }))
                                   .column_mode(ColumnMode::Split)
                                   .trailing(content, accepts, 280.0));
            ASSERT_TRUE(created);
            EXPECT_EQ(created->middle_width, 280.0);
            EXPECT_TRUE(created->show_middle);
            EXPECT_EQ(panes, (std::vector<uint8_t> { 0, 1, 2 })) << "sidebar, trailing and a's page";
            NodeId trailing_page = tree->node(nav)->children.at(1);
            EXPECT_EQ(children(trailing_page), 1u);
            EXPECT_EQ(take(), (std::vector<std::string> { "trailing a", "Push(Page a)", "build a", "row 0" }))
                << "the trailing content is built with the view, before the selected page";

            struct Step {
                const char* item;
                std::vector<std::string> log;
                size_t contents;
            };
            const Step steps[] = {
                { "b", { "Trailing hidden", "gone a" }, 0 },
                { "c", { "Trailing shown", "trailing c" }, 1 },
                { "a", { "gone c", "trailing a" }, 1 },
            };
            for (const Step& step : steps) {
                selection.set(step.item);
                settle();
                std::vector<std::string> trailing;
                for (std::string& entry : take())
                    if (entry.rfind("Trailing", 0) == 0 || entry.rfind("trailing", 0) == 0
                        || entry.rfind("gone", 0) == 0)
                        trailing.push_back(entry);
                EXPECT_EQ(trailing, step.log) << step.item;
                EXPECT_EQ(children(trailing_page), step.contents) << step.item;
            }

            // One column at a time, a trailing column makes the first row selected.
            Signal<std::string> chosen = Signal<std::string>::create(std::string());
            build(SidebarNavigation<std::string>(chosen, rows({ "a", "b" }))
                      .column_mode(ColumnMode::Stacked)
                      .trailing(content)
                      .register_navigation(false));
            EXPECT_EQ(chosen.get_untracked(), "a");
        }
        TEST_F(SidebarNavigations, AStepBackTakesTheDetailFlagDownFirstWhereTheTrailingColumnShowsForTheItem)
        {
            auto content = [](const std::string&) { return empty_page(); };
            auto not_b = [](const std::string& item) { return item != "b"; };
            struct Case {
                const char* name;
                const char* item;
                bool with_trailing;
                bool up;
                bool lowers;
            };
            for (const Case& c : {
                     Case { "the trailing column shows for a", "a", true, true, true },
                     Case { "the trailing column does not show for b", "b", true, true, false },
                     Case { "the flag is down", "a", true, false, false },
                     Case { "no trailing column", "a", false, true, false },
                 }) {
                SCOPED_TRACE(c.name);
                zub::core::reset_navigation();
                Signal<std::string> chosen = Signal<std::string>::create(std::string(c.item));
                Signal<bool> detail = Signal<bool>::create(c.up);
                SidebarNavigation<std::string> view(chosen, rows({ "a", "b" }));
                if (c.with_trailing)
                    build(std::move(view)
                              .column_mode(ColumnMode::Split)
                              .detail_flag(detail)
                              .trailing(content, not_b));
                else
                    build(std::move(view).column_mode(ColumnMode::Split).detail_flag(detail));
                zub::core::NavStackRef hooks = last_stack();
                ASSERT_TRUE(hooks);
                EXPECT_TRUE(hooks->back());
                settle();
                if (c.lowers) {
                    EXPECT_FALSE(detail.get_untracked()) << "the flag goes down";
                    EXPECT_EQ(chosen.get_untracked(), c.item) << "the item stays";
                    EXPECT_TRUE(hooks->back()) << "then the item is left";
                    settle();
                }
                EXPECT_EQ(chosen.get_untracked(), "");
                EXPECT_EQ(detail.get_untracked(), c.up && !c.lowers);
                EXPECT_FALSE(hooks->back()) << "nothing selected";
            }
        }

        TEST_F(SidebarNavigations, OneColumnAtATimeWithAContentListAPageWaitsForTheDetailFlag)
        {
            using Log = std::vector<std::string>;
            gate_backend();
            Signal<bool> detail = Signal<bool>::create(false);
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b" }))
                                   .column_mode(ColumnMode::Stacked)
                                   .detail_flag(detail));
            NodeId menu = menu_of(nav);
            take();
            pick(menu, 1);
            EXPECT_EQ(take(), (Log { "ShowDetail true", "row 1" })) << "down: the detail, no page";
            EXPECT_EQ(children(nav), 1u);

            detail.set(true);
            settle();
            EXPECT_EQ(take(), (Log { "Push(Page b)", "build b", "row 1" })) << "up: the page is built";
            EXPECT_EQ(children(nav), 2u);
            detail.set(false);
            settle();
            EXPECT_EQ(take(), (Log { "dispose b", "Pop" })) << "down: the page goes, the row stays";
            EXPECT_EQ(children(nav), 1u);
            EXPECT_EQ(selection.get_untracked(), "b");
            detail.set(true);
            settle();
            EXPECT_EQ(take(), (Log { "Push(Page b)", "build b", "row 1" })) << "its page comes back";

            // The page's native step back takes the flag down and keeps the detail.
            native_back(nav);
            EXPECT_FALSE(detail.get_untracked());
            EXPECT_EQ(selection.get_untracked(), "b");
            EXPECT_EQ(take(), (Log { "dispose b", "Pop" }));
            native_back(nav);
            EXPECT_EQ(selection.get_untracked(), "") << "the detail's own step back leaves the item";
            EXPECT_EQ(take(), (Log { "ShowDetail false", "row none" }));
            detail.set(true);
            settle();
            EXPECT_TRUE(take().empty()) << "nothing waits";

            // With the flag up a pick builds its page at once.
            pick(menu, 0);
            EXPECT_EQ(take(), (Log { "ShowDetail true", "Push(Page a)", "build a", "row 0" }));
        }

        TEST_F(SidebarNavigations, AWaitingPageIsBuiltWhenTheWindowGoesSideBySide)
        {
            using zub::core::WindowSizeClass;
            using Log = std::vector<std::string>;
            gate_backend();
            zub::core::ambient_size_class(root(), WindowSizeClass::Compact, WindowSizeClass::Medium);
            Signal<bool> detail = Signal<bool>::create(false);
            NodeId nav
                = build(SidebarNavigation<std::string>(selection, rows({ "a", "b" })).detail_flag(detail));
            pick(menu_of(nav), 0);
            take();
            EXPECT_EQ(children(nav), 1u) << "one column at a time, a waits";
            zub::core::ambient_size_class(root(), WindowSizeClass::Expanded, WindowSizeClass::Medium);
            settle();
            EXPECT_EQ(take(), (Log { "other", "ShowDetail false", "Push(Page a)", "build a", "row 0" }));
            EXPECT_EQ(children(nav), 2u);
            detail.set(true);
            detail.set(false);
            settle();
            EXPECT_EQ(children(nav), 2u) << "side by side the flag builds and takes down nothing";
        }

        TEST_F(SidebarNavigations, OneColumnAtATimeUnderTheDetailFlagCollapsingBuildsTheWaitingPage)
        {
            using Log = std::vector<std::string>;
            gate_backend();
            Signal<bool> detail = Signal<bool>::create(true);
            Signal<bool> collapsed = Signal<bool>::create(true);
            // Read with the condition, so that the view's effect runs again with it unchanged.
            Signal<int> tick = Signal<int>::create(0);
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b" }))
                                   .column_mode(ColumnMode::Stacked)
                                   .collapse_when([collapsed, tick] {
                                       tick.get();
                                       return collapsed.get();
                                   })
                                   .detail_flag(detail));
            NodeId menu = menu_of(nav);
            take();
            pick(menu, 1);
            EXPECT_EQ(take(), (Log { "ShowDetail true", "Push(Page b)", "build b", "row 1" }));

            collapsed.set(false);
            settle();
            EXPECT_EQ(take(), (Log { "dispose b", "Pop" })) << "no longer collapsed: the page goes";
            EXPECT_EQ(children(nav), 1u);
            EXPECT_EQ(selection.get_untracked(), "b");
            tick.set(1);
            settle();
            EXPECT_TRUE(take().empty()) << "the same condition again changes nothing";

            collapsed.set(true);
            settle();
            EXPECT_EQ(take(), (Log { "Push(Page b)", "build b", "row 1" }))
                << "collapsed: the page comes back";
            EXPECT_EQ(children(nav), 2u);
            tick.set(2);
            settle();
            EXPECT_TRUE(take().empty()) << "a shown page is not built twice";

            // A page that waits for the flag waits for it still: collapsing does not build it.
            collapsed.set(false);
            detail.set(false);
            settle();
            take();
            pick(menu, 0);
            EXPECT_EQ(take(), (Log { "row 0" })) << "a waits for the flag";
            collapsed.set(true);
            settle();
            EXPECT_TRUE(take().empty()) << "the flag is down";
            EXPECT_EQ(children(nav), 1u);
            detail.set(true);
            settle();
            EXPECT_EQ(take(), (Log { "Push(Page a)", "build a", "row 0" })) << "the flag builds it";
        }

        TEST_F(SidebarNavigations, TheCollapseConditionTakesNoPageDownOutsideItsFormAndStillCounts)
        {
            using Log = std::vector<std::string>;
            struct Case {
                const char* name;
                bool content_list;
                ColumnMode mode;
                bool flag;
                // Whether the page of b is shown once b is picked.
                bool shown;
            };
            const Case cases[] = {
                { "without a content list", false, ColumnMode::Stacked, true, true },
                { "side by side", true, ColumnMode::Split, true, true },
                { "the detail flag down", true, ColumnMode::Stacked, false, false },
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                if (c.content_list)
                    gate_backend();
                else
                    toolkit->support.insert(
                        toolkit->support.begin(), { Cap::NavContentList, Support::Native });
                Signal<std::string> picked = Signal<std::string>::create(std::string());
                Signal<bool> detail = Signal<bool>::create(c.flag);
                Signal<bool> collapsed = Signal<bool>::create(true);
                NodeId nav = build(SidebarNavigation<std::string>(picked, rows({ "a", "b" }))
                                       .column_mode(c.mode)
                                       .collapse_when([collapsed] { return collapsed.get(); })
                                       .detail_flag(detail));
                pick(menu_of(nav), 1);
                size_t pages = children(nav);
                take();
                collapsed.set(false);
                settle();
                collapsed.set(true);
                settle();
                EXPECT_EQ(children(nav), pages);
                for (const std::string& entry : take())
                    EXPECT_TRUE(
                        entry.rfind("build", 0) != 0 && entry.rfind("dispose", 0) != 0 && entry != "Pop")
                        << entry;
                if (!c.shown)
                    continue;
                // The condition was counted: one column at a time with the flag up, the view
                // leaving the collapsed state takes the page down only where the content list is.
                collapsed.set(false);
                settle();
                EXPECT_EQ(take().empty(), !c.content_list || c.mode != ColumnMode::Stacked);
                EXPECT_EQ(children(nav), pages);
            }
            {
                SCOPED_TRACE("a condition counted while the flag was down");
                gate_backend();
                Signal<bool> detail = Signal<bool>::create(false);
                Signal<bool> collapsed = Signal<bool>::create(false);
                NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b" }))
                                       .column_mode(ColumnMode::Stacked)
                                       .collapse_when([collapsed] { return collapsed.get(); })
                                       .detail_flag(detail));
                pick(menu_of(nav), 1);
                collapsed.set(true);
                settle();
                detail.set(true);
                settle();
                EXPECT_EQ(children(nav), 2u) << "the flag built b";
                take();
                collapsed.set(false);
                settle();
                EXPECT_EQ(take(), (Log { "dispose b", "Pop" })) << "judged against the counted true";
            }
        }

        TEST_F(SidebarNavigations, WithoutATrailingColumnTheDetailFlagLocksTheNativePopSideBySide)
        {
            using Blocks = std::vector<std::string>;
            // A backend without a trailing column.
            toolkit->support.insert(toolkit->support.begin(), { Cap::NavContentList, Support::Unsupported });
            Signal<bool> detail = Signal<bool>::create(false);
            auto content = [](const std::string&) { return empty_page(); };
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b", "c" }))
                                   .column_mode(ColumnMode::Split)
                                   .trailing(content, [](const std::string& item) { return item != "c"; })
                                   .detail_flag(detail));
            EXPECT_EQ(children(nav), 2u) << "no trailing page";
            EXPECT_EQ(take_blocks(), Blocks {});
            struct Step {
                const char* name;
                std::optional<bool> flag;
                std::optional<std::string> item;
                Blocks blocks;
            };
            const Step steps[] = {
                { "the flag goes up", true, std::nullopt, { "SetBackBlocked true" } },
                { "another accepted item", std::nullopt, "b", {} },
                { "an item the column does not show for", std::nullopt, "c", { "SetBackBlocked false" } },
                { "back to an accepted one", std::nullopt, "a", { "SetBackBlocked true" } },
                { "nothing selected", std::nullopt, "", { "SetBackBlocked false" } },
                { "selected again", std::nullopt, "b", { "SetBackBlocked true" } },
                { "the flag goes down", false, std::nullopt, { "SetBackBlocked false" } },
            };
            for (const Step& step : steps) {
                if (step.flag)
                    detail.set(*step.flag);
                if (step.item)
                    selection.set(*step.item);
                settle();
                EXPECT_EQ(take_blocks(), step.blocks) << step.name;
            }
        }

        TEST_F(SidebarNavigations, TheDetailFlagLocksNothingOneColumnAtATime)
        {
            toolkit->support.insert(toolkit->support.begin(), { Cap::NavContentList, Support::Unsupported });
            Signal<bool> detail = Signal<bool>::create(true);
            auto content = [](const std::string&) { return empty_page(); };
            build(SidebarNavigation<std::string>(selection, rows({ "a", "b" }))
                      .column_mode(ColumnMode::Stacked)
                      .trailing(content)
                      .detail_flag(detail));
            selection.set("b");
            settle();
            EXPECT_EQ(take_blocks(), std::vector<std::string> {});
        }
        // The ids of the toolbar items shown in the window's bar.
        std::string bar_ids()
        {
            std::string out;
            for (const zub::core::BarItem& item : zub::core::toolbar_items_snapshot())
                out += (out.empty() ? "" : " ") + item.id;
            return out;
        }

        TEST_F(SidebarNavigations, AKeptPagesToolbarItemsShowOnlyWhileItsItemIsSelected)
        {
            auto tooled = [this](const char* name) {
                SidebarRow<std::string> out = row(name);
                out.page = std::make_shared<const std::function<BoxedPiece()>>([name] {
                    return boxed(Decorated(boxed(Label(TextSource(std::string("body ") + name))))
                                     .toolbar({ ToolbarItem(
                                         std::string("tool-") + name, toolbar_kind::Separator {}) }));
                });
                return out;
            };
            std::vector<SidebarSource<std::string>> sources;
            for (const char* name : { "a", "b", "c" })
                sources.push_back(tooled(name));
            NodeId nav = build(SidebarNavigation<std::string>(selection, std::move(sources))
                                   .column_mode(ColumnMode::Overlay));
            EXPECT_EQ(children(nav), 4u) << "a page per item";
            EXPECT_EQ(bar_ids(), "tool-a");
            for (const char* name : { "c", "b" }) {
                selection.set(name);
                settle();
                EXPECT_EQ(bar_ids(), std::string("tool-") + name);
            }
            selection.set("");
            settle();
            EXPECT_EQ(bar_ids(), "") << "nothing selected: no page's items";
        }

        TEST_F(SidebarNavigations, TheClosedGatesPageIsInFrontWhileTheGateAppliesAndIsClosedOneColumnAtATime)
        {
            using Log = std::vector<std::string>;
            gate_backend();
            Signal<bool> open = Signal<bool>::create(false);
            auto tooled = [this](const char* name) {
                SidebarRow<std::string> out = row(name);
                out.page = std::make_shared<const std::function<BoxedPiece()>>([this, name] {
                    return boxed(Decorated(make_piece([this, name](NodeId parent) {
                        log.push_back(std::string("build ") + name);
                        Scope::on_cleanup(zub::reactive::current_scope(),
                            [this, name] { log.push_back(std::string("dispose ") + name); });
                        return leaf(parent, "zub.label");
                    })).toolbar({ ToolbarItem(std::string("tool-") + name, toolbar_kind::Separator {}) }));
                });
                return out;
            };
            std::vector<SidebarSource<std::string>> sources;
            for (const char* name : { "a", "b", "c" })
                sources.push_back(tooled(name));
            NodeId nav = build(
                SidebarNavigation<std::string>(selection, std::move(sources))
                    .column_mode(ColumnMode::Stacked)
                    .gate(Binding<bool>::from_signal(open))
                    .gate_in_stack(true)
                    .gate_filter([](const std::string& item) { return item != "b"; })
                    .gate_page([] {
                        return boxed(Decorated(boxed(Label(TextSource("Locked"))))
                                         .toolbar({ ToolbarItem("tool-gate", toolbar_kind::Separator {}) }));
                    }));
            EXPECT_EQ(children(nav), 2u) << "the sidebar and the closed gate's page";
            NodeId gate_page = tree->node(nav)->children.at(1);
            EXPECT_EQ(tree->node(gate_page)->kind, "zub.nav_page");
            EXPECT_EQ(children(gate_page), 1u);
            NodeId menu = menu_of(nav);
            take();

            struct Step {
                const char* name;
                std::optional<int64_t> pick;
                std::optional<bool> gate;
                Log log;
                const char* bar;
            };
            const Step steps[] = {
                { "a gated item, the gate closed", 0, std::nullopt, { "ShowDetail true", "row 0" },
                    "tool-gate" },
                { "the gate opens", std::nullopt, true, {}, "" },
                { "a gated item through the open gate", 2, std::nullopt,
                    { "Push(Page c)", "build c", "BackGated true", "row 2" }, "tool-c" },
                { "the gate closes over it: its content goes", std::nullopt, false, { "dispose c" },
                    "tool-gate" },
                { "an item the gate does not apply to", 1, std::nullopt,
                    { "Pop", "Gated false", "ShowDetail false", "Push(Page b)", "build b", "BackGated false",
                        "row 1" },
                    "tool-b" },
                { "the gate opens and closes beside it", std::nullopt, true, {}, "tool-b" },
            };
            for (const Step& step : steps) {
                if (step.pick)
                    pick(menu, *step.pick);
                if (step.gate) {
                    open.set(*step.gate);
                    settle();
                }
                EXPECT_EQ(take(), step.log) << step.name;
                EXPECT_EQ(bar_ids(), step.bar) << step.name;
            }
            open.set(false);
            settle();
            EXPECT_EQ(take(), Log {}) << "b's page keeps its content";
        }

        TEST_F(SidebarNavigations, SideBySideTheClosedGatesPageIsInFrontWheneverTheGateAppliesToTheItem)
        {
            gate_backend();
            Signal<bool> open = Signal<bool>::create(false);
            build(SidebarNavigation<std::string>(selection, rows({ "a", "b" }))
                      .column_mode(ColumnMode::Split)
                      .gate(Binding<bool>::from_signal(open))
                      .gate_in_stack(true)
                      .gate_filter([](const std::string& item) { return item != "b"; })
                      .gate_page([] {
                          return boxed(
                              Decorated(boxed(Label(TextSource("Locked"))))
                                  .toolbar({ ToolbarItem("tool-gate", toolbar_kind::Separator {}) }));
                      }));
            EXPECT_EQ(selection.get_untracked(), "a");
            EXPECT_EQ(take(), (std::vector<std::string> { "Push(Page a)", "build a", "row 0" }))
                << "side by side the gate holds no page, and a's content stands with the gate closed";
            EXPECT_EQ(bar_ids(), "tool-gate");
            open.set(true);
            settle();
            EXPECT_EQ(bar_ids(), "tool-gate") << "whatever the gate";
            selection.set("b");
            settle();
            EXPECT_EQ(bar_ids(), "") << "the gate does not apply to b";
        }
        TEST_F(SidebarNavigations, TheNodeCallbackHearsEveryEventOfTheNodeAndTheHeaderReachesItsProps)
        {
            std::optional<zub::spec::NavProps> created;
            toolkit->on_create_props = [&](HeadlessWidget&, const PropsValue& props) {
                if (const auto* nav_props = props.get<zub::spec::NavProps>())
                    created = *nav_props;
            };
            std::vector<zub::core::EventKind> heard;
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b" }))
                                   .column_mode(ColumnMode::Split)
                                   .header("Mail", "3 unread", 5)
                                   .on_event([&](const NativeEvent& event) { heard.push_back(event.kind); }));
            ASSERT_TRUE(created);
            EXPECT_EQ(created->header, (zub::spec::NavHeader { "Mail", "3 unread", 5 }));
            post(nav, NativeEvent { zub::core::EventKind::Tap, zub::core::payload::None {} });
            native_back(nav);
            EXPECT_EQ(heard,
                (std::vector<zub::core::EventKind> {
                    zub::core::EventKind::Tap, zub::core::EventKind::SystemBack }));
            EXPECT_EQ(selection.get_untracked(), "") << "the step back still ran";

            created.reset();
            Signal<std::string> other = Signal<std::string>::create(std::string());
            build(SidebarNavigation<std::string>(other, rows({ "a" })).register_navigation(false));
            ASSERT_TRUE(created);
            EXPECT_FALSE(created->header);
        }

        TEST_F(SidebarNavigations, TheMenuHearsTheProgressOnItsRowsAsItChangesAndAgainWhenTheRowsChange)
        {
            using Progress = std::vector<SidebarProgress<std::string>>;
            using Log = std::vector<std::string>;
            const double nan = std::numeric_limits<double>::quiet_NaN();
            const double infinity = std::numeric_limits<double>::infinity();
            Signal<Progress> progress = Signal<Progress>::create(Progress { { "b", true, 0.5 } });
            Signal<std::string> title = Signal<std::string>::create(std::string("B"));
            Signal<std::vector<std::string>> more = Signal<std::vector<std::string>>::create({});
            std::vector<SidebarSource<std::string>> sources = rows({ "a" });
            SidebarRow<std::string> b = row("b");
            b.title = TextSource::from_signal(title);
            sources.push_back(b);
            sources.push_back(
                std::make_shared<const std::function<std::vector<SidebarRow<std::string>>()>>([this, more] {
                    std::vector<SidebarRow<std::string>> made;
                    for (const std::string& name : more.get())
                        made.push_back(row(name));
                    return made;
                }));
            build(SidebarNavigation<std::string>(selection, std::move(sources))
                      .column_mode(ColumnMode::Split)
                      .row_progress([progress] { return progress.get(); }));
            auto sent = [this] {
                Log out;
                for (std::string& entry : take())
                    if (entry.rfind("progress", 0) == 0 || entry.rfind("rows", 0) == 0)
                        out.push_back(std::move(entry));
                return out;
            };
            EXPECT_EQ(sent(), Log { "progress 1=0.50" });

            struct Step {
                const char* name;
                std::optional<Progress> progress;
                std::optional<std::string> title;
                std::optional<std::vector<std::string>> more;
                Log log;
            };
            const Step steps[] = {
                { "the same progress", Progress { { "b", true, 0.5 } }, {}, {}, {} },
                { "clamped, not finite and without a row",
                    Progress { { "b", true, 1.7 }, { "a", true, -0.2 }, { "x", true, 0.3 },
                        { "a", true, nan }, { "b", true, infinity } },
                    {}, {}, { "progress 1=1.00 0=0.00 0~nan 1~inf" } },
                { "values that are not shown compare alike",
                    Progress {
                        { "b", true, 1.2 }, { "a", true, -1.0 }, { "a", false, 0.7 }, { "b", true, nan } },
                    {}, {}, {} },
                { "a row's title changes: the rows' progress again", {}, "B2", {},
                    { "rows 1", "progress 1=1.00 0=0.00 0~0.70 1~nan" } },
                { "a row arrives", {}, {}, std::vector<std::string> { "x" },
                    { "rows", "progress 1=1.00 0=0.00 0~0.70 1~nan" } },
                { "the progress names it", Progress { { "x", true, 0.25 } }, {}, {}, { "progress 2=0.25" } },
                { "the rows stay", {}, {}, std::vector<std::string> { "x" }, {} },
                { "that row goes", {}, {}, std::vector<std::string> {}, { "rows", "progress" } },
            };
            for (const Step& step : steps) {
                if (step.progress)
                    progress.set(*step.progress);
                if (step.title)
                    title.set(*step.title);
                if (step.more)
                    more.set(*step.more);
                settle();
                EXPECT_EQ(sent(), step.log) << step.name;
            }
        }

        TEST_F(SidebarNavigations, WithoutAMenuTheRowsProgressIsSentNowhere)
        {
            Signal<std::vector<SidebarProgress<std::string>>> progress
                = Signal<std::vector<SidebarProgress<std::string>>>::create({ { "a", true, 0.5 } });
            Signal<std::unordered_set<std::string>> collapsed
                = Signal<std::unordered_set<std::string>>::create({});
            build(SidebarNavigation<std::string>(selection, rows({ "a", "b" }))
                      .column_mode(ColumnMode::Split)
                      .outline(Binding<std::unordered_set<std::string>>::from_signal(collapsed))
                      .row_progress([progress] { return progress.get(); }));
            progress.set({ { "b", true, 0.75 } });
            settle();
            for (const std::string& entry : take())
                EXPECT_NE(entry.rfind("progress", 0), 0u) << entry;
        }

        TEST_F(
            SidebarNavigations, WhereTheBackendArrangesTheColumnsItselfItsModeReachesThePagesAndNotTheWindow)
        {
            using zub::core::WindowSizeClass;
            using Log = std::vector<std::string>;
            toolkit->support.insert(toolkit->support.begin(), { Cap::NavRepresent, Support::Emulated });
            zub::core::ambient_size_class(root(), WindowSizeClass::Expanded, WindowSizeClass::Medium);
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b" })));
            take();
            zub::core::ambient_size_class(root(), WindowSizeClass::Compact, WindowSizeClass::Medium);
            settle();
            EXPECT_EQ(take(), Log {}) << "the window's size classes decide nothing";

            auto fold = [&](uint8_t mode) {
                post(nav, NativeEvent { zub::core::EventKind::NavFold, zub::core::payload::Byte { mode } });
                settle();
            };
            fold(2);
            EXPECT_EQ(take(),
                (Log { "dispose a", "Pop", "build a", "Select 0", "row 0", "build b", "Select 1", "row 1",
                    "Select 0", "row 0" }))
                << "a page per item, and the node is not told its own mode";
            fold(2);
            fold(9);
            EXPECT_EQ(take(), Log {}) << "the same mode, and no mode";
            fold(0);
            EXPECT_EQ(take(), (Log { "dispose b", "Push(Page a)", "dispose a", "build a" }))
                << "the kept page goes back over the node and is built in place again";
        }

        TEST_F(SidebarNavigations, EscapeClosesTheDetailThatHoldsTheNativePopFirstAndARouteLinkNavigates)
        {
            using zub::core::payload::Byte;
            // A backend without a trailing column: side by side the detail stands in its place.
            toolkit->support.insert(toolkit->support.begin(), { Cap::NavContentList, Support::Unsupported });
            Signal<bool> detail = Signal<bool>::create(true);
            auto content = [](const std::string&) { return empty_page(); };
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a", "b", "c" }))
                                   .column_mode(ColumnMode::Split)
                                   .trailing(content, [](const std::string& item) { return item != "c"; })
                                   .detail_flag(detail));
            auto back = [&](uint8_t popped) {
                post(nav, NativeEvent { zub::core::EventKind::SystemBack, Byte { popped } });
                settle();
            };
            back(0);
            EXPECT_FALSE(detail.get_untracked()) << "Escape closes the detail";
            EXPECT_EQ(selection.get_untracked(), "a");
            back(0);
            EXPECT_EQ(selection.get_untracked(), "") << "then it leaves the item";

            struct Case {
                const char* name;
                const char* item;
                uint8_t popped;
            };
            for (const Case& c :
                { Case { "a native pop", "a", 1 }, Case { "an item without the detail", "c", 0 } }) {
                SCOPED_TRACE(c.name);
                selection.set(c.item);
                detail.set(true);
                settle();
                back(c.popped);
                EXPECT_TRUE(detail.get_untracked());
                EXPECT_EQ(selection.get_untracked(), "") << "the top page's step back";
            }

            post(nav, NativeEvent { zub::core::EventKind::HostRoute, zub::core::payload::Text { "b" } });
            settle();
            EXPECT_EQ(selection.get_untracked(), "b");
        }

        TEST_F(SidebarNavigations, EscapeStepsBackWhereTheDetailHoldsNoNativePop)
        {
            using zub::core::payload::Byte;
            struct Case {
                const char* name;
                Support trailing_column;
                ColumnMode mode;
            };
            const Case cases[] = {
                { "beside a trailing column", Support::Native, ColumnMode::Split },
                { "one column at a time", Support::Unsupported, ColumnMode::Stacked },
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                toolkit->support.insert(toolkit->support.begin(), { Cap::NavContentList, c.trailing_column });
                Signal<std::string> picked = Signal<std::string>::create(std::string("a"));
                Signal<bool> detail = Signal<bool>::create(true);
                auto content = [](const std::string&) { return empty_page(); };
                NodeId nav = build(SidebarNavigation<std::string>(picked, rows({ "a", "b" }))
                                       .column_mode(c.mode)
                                       .register_navigation(false)
                                       .trailing(content)
                                       .detail_flag(detail));
                post(nav, NativeEvent { zub::core::EventKind::SystemBack, Byte { 0 } });
                settle();
                EXPECT_TRUE(detail.get_untracked()) << "the flag stays up";
                EXPECT_EQ(picked.get_untracked(), "") << "the shown page's step back ran";
            }
        }

        TEST_F(SidebarNavigations, TheSearchInTheNodeTakesWhatTheUserTypesAndSubmits)
        {
            Signal<std::string> query = Signal<std::string>::create(std::string("in"));
            std::vector<std::string> submitted;
            int texts_sent = 0;
            NavSearch search;
            search.query = Binding<std::string>::from_signal(query);
            search.on_submit = [&](const std::string& text) { submitted.push_back(text); };
            search.placement = NavSearchPlacement::InNode;
            NodeId nav = build(SidebarNavigation<std::string>(selection, rows({ "a" }))
                                   .column_mode(ColumnMode::Split)
                                   .search(std::move(search)));
            auto previous = toolkit->on_update;
            toolkit->on_update = [&](HeadlessWidget& widget, const PropsValue& props) {
                if (props.get<zub::spec::NavUpdate>())
                    ++texts_sent;
                previous(widget, props);
            };
            post(nav,
                NativeEvent { zub::core::EventKind::SearchChanged, zub::core::payload::Text { "inbox" } });
            settle();
            EXPECT_EQ(query.get_untracked(), "inbox");
            EXPECT_EQ(texts_sent, 0) << "what the user typed is not sent back";
            query.set("drafts");
            settle();
            EXPECT_EQ(texts_sent, 1) << "the application's text is";
            post(nav,
                NativeEvent { zub::core::EventKind::SearchSubmitted, zub::core::payload::Text { "drafts" } });
            settle();
            EXPECT_EQ(submitted, std::vector<std::string> { "drafts" });
        }
    }
}
}
