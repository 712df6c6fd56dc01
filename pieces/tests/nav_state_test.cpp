#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/pieces/cover.hpp>
#include <zub/pieces/nav_context.hpp>
#include <zub/pieces/nav_driver.hpp>
#include <zub/pieces/nav_page.hpp>
#include <zub/pieces/nav_state.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;
    using Key = std::optional<std::string>;

    class Navigation : public PieceTest {
    protected:
        void settle() { zub::reactive::drain_effects(); }
    };

    TEST_F(Navigation, EachPresentationOfACoverHasANewGenerationAndItsContentSeesIt)
    {
        Signal<Key> presented = Signal<Key>::create(std::nullopt);
        struct Seen {
            std::string key;
            std::shared_ptr<const uint64_t> generation;
            uint64_t at_build;
            uint64_t level;
        };
        std::vector<Seen> seen;
        Cover cover(presented, [&] {
            return make_piece([&](NodeId parent) {
                std::optional<nav::NavContext> context = nav::current_context();
                EXPECT_TRUE(context.has_value());
                if (context)
                    seen.push_back({ presented.get_untracked().value_or("?"), context->generation,
                        *context->generation, context->level });
                return leaf(parent, "zub.label");
            });
        });
        EXPECT_FALSE(nav::current_context().has_value()) << "nothing presents the test's scope";
        build_piece(boxed(std::move(cover)), root());

        presented.set("a");
        settle();
        presented.set("a");
        settle();
        ASSERT_EQ(seen.size(), 1u) << "the same key again builds nothing";
        EXPECT_EQ(seen[0].level, 1u);
        uint64_t first = seen[0].at_build;
        EXPECT_GT(first, 0u) << "0 means no presentation";

        presented.set("b");
        settle();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_GT(seen[1].at_build, first) << "a new presentation, a larger number";
        EXPECT_EQ(*seen[0].generation, seen[1].at_build) << "the earlier content can tell it was replaced";

        presented.set(std::nullopt);
        settle();
        EXPECT_EQ(*seen[1].generation, 0u) << "dismissed";

        presented.set("c");
        settle();
        ASSERT_EQ(seen.size(), 3u) << "presented again while the dismissal is under way";
        EXPECT_GT(seen[2].at_build, seen[1].at_build);
    }

    TEST_F(Navigation, ACoverInsideAPresentationIsOneLevelDeeper)
    {
        Signal<Key> outer_key = Signal<Key>::create(std::string("outer"));
        Signal<Key> inner_key = Signal<Key>::create(std::string("inner"));
        std::vector<uint64_t> levels;
        Cover outer(outer_key, [&] {
            return make_piece([&](NodeId parent) {
                levels.push_back(nav::current_context()->level);
                Cover inner(inner_key, [&] {
                    return make_piece([&](NodeId at) {
                        levels.push_back(nav::current_context()->level);
                        return leaf(at, "zub.label");
                    });
                });
                return build_piece(boxed(std::move(inner)), parent);
            });
        });
        build_piece(boxed(std::move(outer)), root());
        settle();
        EXPECT_EQ(levels, (std::vector<uint64_t> { 1, 2 }));
    }

    TEST_F(Navigation, APageIdIsRetainedWhileTheScopesThatTookItLive)
    {
        nav::set_current_page(41);
        uint64_t before = nav::page_retain_count(41);
        ScopeKey first = Scope::new_child();
        ScopeKey second = Scope::new_child();
        zub::reactive::with_scope(first, [] { nav::state_signal(); });
        zub::reactive::with_scope(second, [] { nav::state_signal(); });
        nav::set_current_page(42);
        zub::reactive::with_scope(second, [] { nav::state_signal(); });
        EXPECT_EQ(nav::page_retain_count(41), before + 2);
        EXPECT_EQ(nav::page_retain_count(42), 1u);
        EXPECT_EQ(nav::current_page(), 42u);
        Scope::dispose(second);
        EXPECT_EQ(nav::page_retain_count(41), before + 1);
        EXPECT_EQ(nav::page_retain_count(42), 0u);
        Scope::dispose(first);
        EXPECT_EQ(nav::page_retain_count(41), before);
        EXPECT_EQ(nav::page_retain_count(7), 0u) << "an id nobody took";
        nav::set_current_page(0);
    }

    TEST_F(Navigation, APageRelaysItsContentOutOnlyWhenItsReportedSizeChanged)
    {
        std::optional<zub::spec::NavPageProps> created;
        toolkit->on_create_props = [&](HeadlessWidget&, const PropsValue& props) {
            if (const auto* page = props.get<zub::spec::NavPageProps>())
                created = *page;
        };
        auto sizes = std::make_shared<PageSizes>();
        NodeId page = NavPage::build_node(root(), zub::spec::NavPageProps { "Inbox", 2 }, sizes);
        EXPECT_EQ(tree->node(page)->kind, "zub.nav_page");
        EXPECT_TRUE(tree->node(page)->layout_boundary);
        ASSERT_TRUE(created.has_value());
        EXPECT_EQ(created->title, "Inbox");
        // The page's content counts the layout passes that reach it.
        struct Counting final : zub::core::Layout {
            size_t passes { 0 };
            zub::core::Size measure(zub::core::LayoutHost&, const std::vector<NodeId>&,
                const zub::core::SizeProposal& proposal) override
            {
                return { proposal.width.value_or(0.0), proposal.height.value_or(0.0) };
            }
            void place(zub::core::LayoutHost&, const std::vector<NodeId>&, const zub::core::Rect&) override
            {
                ++passes;
            }
        };
        auto counting = std::make_shared<Counting>();
        zub::core::append_new_layout_node(page, counting);
        zub::core::with_tree_invalidate_and_relayout(page);
        auto relayouts = [&] { return counting->passes; };
        struct Step {
            const char* name;
            double width, height;
            bool relaid;
        };
        const Step steps[] = {
            { "first report", 300, 200, true },
            { "same size", 300, 200, false },
            { "wider", 320, 200, true },
            { "taller", 320, 240, true },
            { "same again", 320, 240, false },
            { "a NaN width every time", NaN, 240, true },
            { "and again", NaN, 240, true },
        };
        for (const Step& step : steps) {
            size_t before = relayouts();
            post(page, NativeEvent::resized(step.width, step.height));
            zub::core::pump_events();
            EXPECT_EQ(relayouts() > before, step.relaid) << step.name;
        }
        const zub::core::Size* recorded = sizes->find(page);
        ASSERT_NE(recorded, nullptr);
        EXPECT_EQ(recorded->height, 240);
        EXPECT_TRUE(sizes->find(root()) == nullptr);
    }

    TEST_F(Navigation, ACallbackWrappedInTheBuildContextRunsInsideItLater)
    {
        // Outside every context: the window being built, and the callback comes back as it was.
        nav::BuildContext outside = nav::capture_build_context();
        EXPECT_FALSE(outside.in_context);
        EXPECT_EQ(outside.owner, root());
        EXPECT_EQ(outside.window_root, root());
        int plain_runs = 0;
        std::function<void()> plain = nav::with_context(outside, [&] {
            ++plain_runs;
            EXPECT_FALSE(zub::core::current_toolbar_owner().in_context);
        });
        plain();
        EXPECT_EQ(plain_runs, 1);

        NodeId page = leaf(root(), "zub.nav_page");
        NodeId other_window { 41, 2 };
        auto active = std::make_shared<const std::function<bool()>>([] { return true; });
        nav::BuildContext captured;
        std::function<void()> later;
        std::vector<std::string> seen;
        zub::core::with_toolbar_context(page, other_window, active, 3, [&] {
            captured = nav::capture_build_context();
            later = nav::with_context(captured, [&] {
                zub::core::ToolbarOwner owner = zub::core::current_toolbar_owner();
                seen.push_back(std::string(owner.in_context ? "in " : "out ")
                    + std::to_string(owner.node.index) + " window "
                    + std::to_string(zub::core::top_bar_context_window().value_or(root()).index) + " area "
                    + std::to_string(zub::core::current_toolbar_area())
                    + (zub::core::current_active_predicate() == active ? " same predicate" : ""));
            });
        });
        EXPECT_TRUE(captured.in_context);
        EXPECT_EQ(captured.owner, page);
        EXPECT_EQ(captured.window_root, other_window);
        EXPECT_EQ(captured.area, 3);
        EXPECT_FALSE(zub::core::current_toolbar_owner().in_context) << "the context ended with its build";

        // Run after the build: inside the captured context again, and only while it runs.
        later();
        EXPECT_EQ(seen,
            std::vector<std::string> {
                "in " + std::to_string(page.index) + " window 41 area 3 same predicate" });
        EXPECT_FALSE(zub::core::current_toolbar_owner().in_context);
    }

    class NavDriver : public PieceTest {
    protected:
        // The window's back capture as the backend was told it, in order.
        std::vector<uint64_t> captures()
        {
            std::vector<uint64_t> out;
            for (const zub::core::ToolkitCall& call : toolkit->calls)
                if (call.hook == "set_back_capture")
                    out.push_back(call.node_key);
            return out;
        }
        void settle() { zub::reactive::drain_effects(); }
    };

    TEST_F(NavDriver, TheEntrysEnabledStateKeepsTheBackCaptureInStepUntilItsScopeEnds)
    {
        Signal<bool> unlocked = Signal<bool>::create(true);
        Signal<bool> pushed = Signal<bool>::create(true);
        Signal<bool> enabled = Signal<bool>::create(true);
        int second_asked = 0;
        int backs = 0;
        zub::reactive::ScopeKey inner = zub::reactive::Scope::new_child();
        zub::reactive::with_scope(inner, [&] {
            nav::DriverEntry entry;
            entry.node = leaf(root(), "zub.nav");
            entry.action = [&] { ++backs; };
            entry.conditions = { [&] { return unlocked.get(); },
                [&] {
                    ++second_asked;
                    return pushed.get();
                } };
            entry.enabled = ValueSource<bool>::from_signal(enabled);
            nav::register_driver(std::move(entry));
        });
        EXPECT_EQ(captures(), std::vector<uint64_t> { 1 }) << "registered enabled: back is captured";

        struct Step {
            const char* name;
            std::function<void()> change;
            std::vector<uint64_t> captures;
        };
        const Step steps[] = {
            { "the first condition fails", [&] { unlocked.set(false); }, { 1, 0 } },
            { "the rest no longer matter", [&] { pushed.set(false); }, { 1, 0 } },
            { "the own flag neither", [&] { enabled.set(false); }, { 1, 0 } },
            { "all conditions hold, the flag does not",
                [&] {
                    unlocked.set(true);
                    pushed.set(true);
                },
                { 1, 0 } },
            { "enabled again", [&] { enabled.set(true); }, { 1, 0, 1 } },
        };
        for (const Step& step : steps) {
            step.change();
            settle();
            EXPECT_EQ(captures(), step.captures) << step.name;
        }

        // While enabled, a back request takes the entry's step; disabled, nothing takes it.
        EXPECT_TRUE(zub::core::dispatch_back_handlers());
        EXPECT_EQ(backs, 1);
        unlocked.set(false);
        settle();
        second_asked = 0;
        EXPECT_FALSE(zub::core::dispatch_back_handlers());
        EXPECT_EQ(backs, 1);
        EXPECT_EQ(second_asked, 0) << "the first false condition ends the test";

        unlocked.set(true);
        settle();
        EXPECT_EQ(captures(), (std::vector<uint64_t> { 1, 0, 1, 0, 1 }));
        zub::reactive::Scope::dispose(inner);
        EXPECT_EQ(captures(), (std::vector<uint64_t> { 1, 0, 1, 0, 1, 0 }))
            << "the entry left with its scope";
        unlocked.set(false);
        settle();
        EXPECT_FALSE(zub::core::dispatch_back_handlers());
        EXPECT_EQ(captures().size(), 6u);
    }

    TEST_F(NavDriver, ADestinationTakesBackOnlyWhileTheBranchesAroundItAreShown)
    {
        Signal<bool> outer_shown = Signal<bool>::create(true);
        Signal<bool> inner_shown = Signal<bool>::create(true);
        auto check = [](Signal<bool> shown) {
            return std::make_shared<const std::function<bool()>>([shown] { return shown.get(); });
        };
        std::vector<ScopeKey> ran_in;
        ScopeKey owner = Scope::new_child();
        zub::reactive::with_scope(owner, [&] {
            with_active_check(check(outer_shown), [&] {
                with_active_check(check(inner_shown), [&] {
                    nav::register_destination(leaf(root(), "zub.nav_page"), true,
                        [&] { ran_in.push_back(zub::reactive::current_scope()); });
                });
            });
        });
        EXPECT_TRUE(active_checks_snapshot().empty());
        EXPECT_EQ(captures(), std::vector<uint64_t> { 1 });

        // Each branch hidden and shown again; the capture follows each change once.
        struct Step {
            const char* name;
            std::function<void()> change;
            bool takes_back;
            std::vector<uint64_t> captures;
        };
        const Step steps[] = {
            { "the inner branch hidden", [&] { inner_shown.set(false); }, false, { 1, 0 } },
            { "the inner branch shown", [&] { inner_shown.set(true); }, true, { 1, 0, 1 } },
            { "the outer branch hidden", [&] { outer_shown.set(false); }, false, { 1, 0, 1, 0 } },
            { "the inner one as well", [&] { inner_shown.set(false); }, false, { 1, 0, 1, 0 } },
            { "both shown",
                [&] {
                    outer_shown.set(true);
                    inner_shown.set(true);
                },
                true, { 1, 0, 1, 0, 1 } },
        };
        for (const Step& step : steps) {
            step.change();
            settle();
            EXPECT_EQ(captures(), step.captures) << step.name;
            size_t before = ran_in.size();
            EXPECT_EQ(zub::core::dispatch_back_handlers(), step.takes_back) << step.name;
            EXPECT_EQ(ran_in.size(), before + (step.takes_back ? 1 : 0)) << step.name;
        }
        for (ScopeKey scope : ran_in)
            EXPECT_EQ(scope, owner) << "the step runs in the scope that registered it";
        Scope::dispose(owner);
    }

    TEST_F(NavDriver, ADestinationInsideAPresentationRanksAboveTheOnesBelowIt)
    {
        std::vector<std::string> ran;
        NodeId deep = leaf(leaf(leaf(root(), "zub.container"), "zub.container"), "zub.nav_page");
        auto generation = std::make_shared<uint64_t>(4);
        ScopeKey presented = Scope::new_child();
        nav::provide_context(presented, nav::NavContext { generation, 1 });
        zub::reactive::with_scope(presented, [&] {
            nav::register_destination(
                leaf(root(), "zub.nav_page"), true, [&] { ran.push_back("presented"); });
        });
        // Registered later and deeper in the tree, but outside the presentation.
        ScopeKey below = Scope::new_child();
        zub::reactive::with_scope(
            below, [&] { nav::register_destination(deep, true, [&] { ran.push_back("below"); }); });

        EXPECT_TRUE(zub::core::dispatch_back_handlers());
        // The presentation gone (its generation 0): the deeper entry is the most relevant again.
        *generation = 0;
        EXPECT_TRUE(zub::core::dispatch_back_handlers());
        EXPECT_EQ(ran, (std::vector<std::string> { "presented", "below" }));
        Scope::dispose(presented);
        Scope::dispose(below);
    }

}
}
