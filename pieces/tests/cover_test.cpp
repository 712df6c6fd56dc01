#include <limits>

#include <zub/core/environment/ambient.hpp>
#include <zub/core/environment/native_support.hpp>
#include <zub/core/input/shield.hpp>
#include <zub/core/layout/full_window.hpp>
#include <zub/core/navigation/nav_registry.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/runtime/core_state.hpp>
#include <zub/core/windows/cover_hold.hpp>
#include <zub/pieces/cover.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;
    using Key = std::optional<std::string>;

    class EmptyCoverContent final : public Piece {
    public:
        NodeId build(NodeId parent) override
        {
            return zub::core::append_new_layout_node(
                parent, std::make_shared<zub::core::PlainContainerLayout>());
        }
    };

    class Covers : public PieceTest {
    protected:
        void settle() { zub::reactive::drain_effects(); }
        // Content that logs its builds with the key shown and the disposal of its scope.
        std::function<BoxedPiece()> content()
        {
            return [this] {
                std::string key = presented.get_untracked().value_or("?");
                log.push_back("build " + key);
                return make_piece([this, key](NodeId parent) {
                    Scope::on_cleanup(
                        zub::reactive::current_scope(), [this, key] { log.push_back("dispose " + key); });
                    return leaf(parent, "zub.label");
                });
            };
        }
        NodeId build_cover(Cover cover) { return build_piece(boxed(std::move(cover)), root()); }
        size_t children(NodeId node) { return tree->node(node)->children.size(); }
        void set(Key key)
        {
            presented.set(std::move(key));
            settle();
        }

        Signal<Key> presented = Signal<Key>::create(std::nullopt);
        std::vector<std::string> log;
    };

    TEST_F(Covers, TheContentIsBuiltWithTheCoverAsItsWindowAndSeesTheSizeClassesOfTheWindowBelow)
    {
        using zub::core::SizeClasses;
        using C = zub::core::WindowSizeClass;
        zub::core::ambient_size_class(root(), C::Compact, C::Medium);
        NodeId window_inside = NodeId::null();
        std::optional<SizeClasses> classes_inside;
        auto seen = std::make_shared<std::vector<std::optional<SizeClasses>>>();
        ScopeKey page = Scope::new_child();
        NodeId cover = zub::reactive::with_scope(page, [&] {
            return build_cover(Cover(presented, [&, seen] {
                window_inside = zub::core::current_window();
                classes_inside = zub::core::ambient_value();
                return make_piece([this, seen](NodeId parent) {
                    // What a piece of the content follows: the classes of its current window.
                    NodeId its_window = zub::core::current_window();
                    zub::reactive::Effect::create_in_phase(
                        [seen, its_window] { seen->push_back(zub::core::ambient_value_for(its_window)); }, 0);
                    return leaf(parent, "zub.label");
                });
            }));
        });
        NodeId outside = zub::core::current_window();
        set("a");
        EXPECT_EQ(window_inside, cover) << "what the content declares for its window goes to the cover";
        EXPECT_EQ(zub::core::current_window(), outside) << "restored after the build";
        EXPECT_EQ(classes_inside, (SizeClasses { C::Compact, C::Medium }));
        zub::core::ambient_size_class(root(), C::Expanded, C::Medium);
        settle();
        EXPECT_EQ(*seen,
            (std::vector<std::optional<SizeClasses>> {
                SizeClasses { C::Compact, C::Medium }, SizeClasses { C::Expanded, C::Medium } }))
            << "and follows them";
        // Once the cover is gone its node no longer stands for the window.
        Scope::dispose(page);
        EXPECT_FALSE(zub::core::peek_size_classes(cover));
    }

    TEST_F(Covers, ContentLivesFromTheKeyUntilTheBackendConfirmsTheDismissal)
    {
        NodeId cover = build_cover(Cover(presented, content()));
        EXPECT_EQ(tree->node(cover)->kind, "zub.cover");
        EXPECT_EQ(children(cover), 0u);
        EXPECT_TRUE(take_updates().empty()) << "nothing is shown while no key is set";

        struct Step {
            const char* name;
            std::function<void()> act;
            std::vector<std::string> log;
            std::vector<std::string> updates;
            size_t children;
        };
        const Step steps[] = {
            { "key set", [&] { set("a"); }, { "build a" }, { "cover show plain 0" }, 1 },
            { "same key again", [&] { set("a"); }, {}, {}, 1 },
            { "another key replaces the content", [&] { set("b"); }, { "dispose a", "build b" },
                { "cover show plain 0" }, 1 },
            { "key cleared: dismissal asked, content kept", [&] { set(std::nullopt); }, {},
                { "cover dismiss" }, 1 },
            { "backend confirms", [&] { post(cover, NativeEvent::dismissed()); }, { "dispose b" }, {}, 0 },
            { "a second confirmation has nothing to take down",
                [&] { post(cover, NativeEvent::dismissed()); }, {}, {}, 0 },
        };
        for (const Step& step : steps) {
            log.clear();
            step.act();
            EXPECT_EQ(log, step.log) << step.name;
            EXPECT_EQ(take_updates(), step.updates) << step.name;
            EXPECT_EQ(children(cover), step.children) << step.name;
        }
    }

    TEST_F(Covers, KeySetAgainWhileDismissingRebuildsAndALateConfirmationIsIgnored)
    {
        NodeId cover = build_cover(Cover(presented, content()));
        set("a");
        set(std::nullopt);
        log.clear();
        take_updates();
        set("a");
        EXPECT_EQ(log, (std::vector<std::string> { "dispose a", "build a" }));
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "cover show plain 0" }));
        post(cover, NativeEvent::dismissed());
        EXPECT_EQ(children(cover), 1u) << "the new content stays";
        EXPECT_EQ(log.size(), 2u);
    }

    // The show update carries whether an input shield is up, and the content is laid out in the
    // same call: its frame is there when the update has been sent.
    TEST_F(Covers, TheShowCarriesTheShieldStateAndLaysTheContentOut)
    {
        NodeId cover = build_cover(Cover(presented, content()));
        post(cover, NativeEvent::resized(120, 80));
        uint64_t shield = zub::core::shield_register(true);
        set("shielded");
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "cover show plain 120 shielded" }));
        std::optional<zub::core::Rect> frame
            = zub::core::with_tree_call(&zub::core::NativeTree::frame, tree->node(cover)->children.at(0));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 120);
        zub::core::shield_unregister(shield);
        set("open");
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "cover show plain 120" }));
    }

    TEST_F(Covers, SystemBackClearsTheKey)
    {
        NodeId cover = build_cover(Cover(presented, content()));
        post(cover, NativeEvent::system_back());
        EXPECT_EQ(presented.get_untracked(), std::nullopt);
        EXPECT_TRUE(take_updates().empty()) << "nothing shown, nothing to dismiss";
        set("a");
        take_updates();
        post(cover, NativeEvent::system_back());
        settle();
        EXPECT_EQ(presented.get_untracked(), std::nullopt);
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "cover dismiss" }));
    }

    TEST_F(Covers, ContentIsLaidOutAtTheReportedSizeAndTheBackdropSeesIt)
    {
        std::vector<std::string> asked;
        auto backdrop
            = std::make_shared<const std::function<CoverBackdrop(const std::string&, double, double)>>(
                [&](const std::string& key, double width, double height) {
                    asked.push_back(key + " " + number_text(width) + "x" + number_text(height));
                    CoverBackdrop answer;
                    answer.first = 7;
                    return answer;
                });
        NodeId cover = build_cover(Cover(presented, content()).backdrop(backdrop));
        post(cover, NativeEvent::resized(300, 200));
        set("sheet");
        EXPECT_EQ(asked, (std::vector<std::string> { "sheet 300x200" }));
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "cover show with background 7" }));
        NodeId child = tree->node(cover)->children.at(0);
        std::optional<zub::core::Rect> frame
            = zub::core::with_tree_call(&zub::core::NativeTree::frame, child);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 300);
        EXPECT_EQ(frame->height, 200);

        post(cover, NativeEvent::resized(500, 400));
        frame = zub::core::with_tree_call(&zub::core::NativeTree::frame, child);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 500) << "a new size lays the content out again";
    }

    TEST_F(Covers, ACoverAskingForASheetWithoutNativeSheetsFillsTheWindowUnlessItsHeightIsCompact)
    {
        using C = zub::core::WindowSizeClass;
        using zub::core::Cap;
        using zub::core::Support;
        naturals["zub.label"] = zub::core::Size { 100, 20 };
        auto backdrop
            = std::make_shared<const std::function<CoverBackdrop(const std::string&, double, double)>>(
                [](const std::string&, double, double) {
                    CoverBackdrop answer;
                    answer.first = 7;
                    return answer;
                });
        struct Case {
            const char* name;
            Support sheets;
            bool first, sheet, third;
            std::optional<std::pair<C, C>> classes;
            bool full;
        };
        const Case cases[] = {
            { "classes not known yet", Support::Unsupported, true, false, false, std::nullopt, true },
            { "a medium height", Support::Unsupported, true, false, false,
                std::pair { C::Compact, C::Medium }, true },
            { "a compact height", Support::Unsupported, true, false, false,
                std::pair { C::Expanded, C::Compact }, false },
            { "the container's option", Support::Unsupported, true, false, true, std::nullopt, true },
            { "drawn as a sheet", Support::Unsupported, true, true, false, std::nullopt, false },
            { "no sheet style asked", Support::Unsupported, false, false, true, std::nullopt, false },
            { "native sheets", Support::Native, true, false, false, std::nullopt, false },
            { "emulated sheets", Support::Emulated, true, false, false, std::nullopt, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            zub::core::forget_window_ambient(root());
            if (c.classes)
                zub::core::ambient_size_class(root(), c.classes->first, c.classes->second);
            toolkit->support.clear();
            toolkit->support.emplace_back(Cap::CoverSheet, c.sheets);
            std::vector<bool> told;
            ScopeKey page = Scope::new_child();
            NodeId label = NodeId::null();
            NodeId cover = zub::reactive::with_scope(page, [&] {
                return build_cover(Cover(presented, Cover::Content([&](bool full) {
                    told.push_back(full);
                    return leaf_piece("zub.label", &label);
                }))
                                       .options(c.first, c.sheet, c.third)
                                       .backdrop(backdrop));
            });
            post(cover, NativeEvent::resized(300, 200));
            take_updates();
            set("a");
            EXPECT_EQ(told, std::vector<bool> { c.full });
            // Full: nothing is drawn behind the content, whatever the backdrop would answer.
            EXPECT_EQ(take_updates(),
                std::vector<std::string> {
                    c.full ? "cover show plain 300" : "cover show with background 7" });
            ASSERT_EQ(children(cover), 1u);
            NodeId top = tree->node(cover)->children.at(0);
            EXPECT_EQ(top == label, !c.full) << "only filling content sits in a container of its own";
            std::optional<zub::core::Rect> frame
                = zub::core::with_tree_call(&zub::core::NativeTree::frame, label);
            ASSERT_TRUE(frame);
            if (c.full && c.third)
                EXPECT_EQ(*frame, (zub::core::Rect { 100, 90, 100, 20 })) << "centred at its own size";
            else
                EXPECT_EQ(*frame, (zub::core::Rect { 0, 0, 300, 200 })) << "over the whole window";
            Scope::dispose(page);
            zub::core::with_tree_remove_and_relayout(cover);
            presented.set(std::nullopt);
            settle();
        }
    }

    TEST_F(Covers, TheFullWindowContainerCentresItsContentOnlyWithItsOptionAndNeverBeyondTheWindow)
    {
        struct Host final : zub::core::LayoutHost {
            zub::core::Size own;
            std::vector<zub::core::Rect> placed;
            zub::core::Size measure_child(NodeId, const zub::core::SizeProposal&) override { return own; }
            void place_child(NodeId, const zub::core::Rect& rect) override { placed.push_back(rect); }
            void place_child_unmirrored(NodeId, const zub::core::Rect& rect) override
            {
                placed.push_back(rect);
            }
            zub::core::LayoutTraits child_traits(NodeId) override { return {}; }
            std::vector<NodeId> child_children(NodeId) override { return {}; }
            zub::core::Size measure_own_native(const zub::core::SizeProposal&) override { return {}; }
            std::optional<double> child_baseline(NodeId, double, double) override { return std::nullopt; }
            void set_content_size(double, double) override { }
            double scrollbar_thickness(bool) override { return 0; }
            void report_overflow(double) override { }
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        struct Case {
            const char* name;
            bool option;
            zub::core::Size own;
            zub::core::Rect expected;
        };
        const Case cases[] = {
            { "no option: the whole window", false, { 100, 20 }, { 0, 0, 300, 200 } },
            { "centred at its size", true, { 100, 21 }, { 100, 89, 100, 21 } },
            { "larger than the window: cut to it", true, { 500, 400 }, { 0, 0, 300, 200 } },
            { "a NaN length takes the window's", true, { nan, 20 }, { 0, 90, 300, 20 } },
            { "a negative length takes none", true, { -5, 20 }, { 150, 90, 0, 20 } },
        };
        for (const Case& c : cases) {
            zub::core::FullWindowLayout layout(c.option);
            Host host;
            host.own = c.own;
            NodeId child = NodeId::null();
            EXPECT_EQ(layout.measure(host, { child }, { 300.0, 200.0 }), (zub::core::Size { 300, 200 }))
                << c.name;
            layout.place(host, { child }, { 0, 0, 300, 200 });
            EXPECT_EQ(host.placed, std::vector<zub::core::Rect> { c.expected }) << c.name;
        }
    }

    TEST_F(Covers, DisposingTheBuildScopeDisposesTheContentAndStopsTheCover)
    {
        ScopeKey page = Scope::new_child();
        NodeId cover
            = zub::reactive::with_scope(page, [&] { return build_cover(Cover(presented, content())); });
        set("a");
        log.clear();
        Scope::dispose(page);
        EXPECT_EQ(log, (std::vector<std::string> { "dispose a" }));
        take_updates();
        set("b");
        post(cover, NativeEvent::system_back());
        EXPECT_EQ(log.size(), 1u) << "nothing is built once the page is gone";
        EXPECT_EQ(presented.get_untracked(), Key("b")) << "the dormant handler ignores back";
        EXPECT_TRUE(take_updates().empty());
    }

    TEST_F(Covers, AnOwnStackTakesOneBackStepAndThenLeavesBackToTheNavigationBelow)
    {
        // The navigation the cover sits over: counts the back steps that reach it.
        int underlying_backs = 0;
        zub::core::NavStackEntry below;
        below.back = [&] {
            ++underlying_backs;
            return true;
        };
        below.current = [] { return std::string("page"); };
        below.path = [] { return std::vector<std::string> { "page" }; };
        uint64_t below_id = zub::core::register_nav_stack(std::move(below));

        ScopeKey page = Scope::new_child();
        zub::reactive::with_scope(page, [&] { return build_cover(Cover(presented, content()).own_stack()); });
        std::optional<std::string> before = zub::core::current_route();

        set("details");
        EXPECT_NE(zub::core::current_route(), before) << "the shown key is part of the route";
        take_updates();
        EXPECT_TRUE(zub::core::navigate_back());
        settle();
        EXPECT_EQ(presented.get_untracked(), std::nullopt);
        EXPECT_EQ(underlying_backs, 0) << "the cover took the step";
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "cover dismiss" }));
        EXPECT_EQ(zub::core::current_route(), before);

        EXPECT_TRUE(zub::core::navigate_back());
        EXPECT_EQ(underlying_backs, 1) << "nothing shown: the next step goes below";

        // Once the build scope is gone the cover is no stack any more.
        set("again");
        Scope::dispose(page);
        EXPECT_TRUE(zub::core::navigate_back());
        EXPECT_EQ(underlying_backs, 2);
        EXPECT_EQ(presented.get_untracked(), Key("again"));
        zub::core::unregister_navigation(below_id);
    }

    TEST_F(Covers, AnOwnStackIsTheShownKeyInTheRouteAndNothingWhileHidden)
    {
        zub::reactive::with_scope(
            Scope::new_child(), [&] { return build_cover(Cover(presented, content()).own_stack()); });
        EXPECT_EQ(zub::core::current_route(), std::optional<std::string>(zub::core::format_route({})))
            << "nothing shown: an empty path";
        EXPECT_FALSE(zub::core::navigate_back()) << "nothing to dismiss";
        presented.set(std::string("one"));
        settle();
        EXPECT_EQ(zub::core::current_route(), std::optional<std::string>(zub::core::format_route({ "one" })));
        EXPECT_EQ(log, (std::vector<std::string> { "build one" }));
    }

    TEST_F(Covers, AHeldCoverIgnoresBackAndTheShownCoverIsToldOfEachChangeOfTheHold)
    {
        zub::reactive::Signal<bool> hold = zub::core::cover_hold_flag();
        // Later tests start unheld, whatever happens here.
        struct Release {
            ~Release() { zub::core::cover_hold_flag().set(false); }
        } release;
        NodeId cover = build_cover(Cover(presented, content()));
        hold.set(true);
        settle();
        EXPECT_TRUE(take_updates().empty()) << "nothing shown: nothing to tell";

        set("a");
        take_updates();
        post(cover, NativeEvent::system_back());
        settle();
        EXPECT_EQ(presented.get_untracked(), Key("a")) << "held: back is ignored";
        EXPECT_TRUE(take_updates().empty());

        struct Step {
            const char* name;
            bool hold;
            std::vector<std::string> updates;
        };
        const Step steps[] = {
            { "released", false, { "cover hold off" } },
            { "held again", true, { "cover hold on" } },
            { "the same hold again", true, {} },
            { "released for good", false, { "cover hold off" } },
        };
        for (const Step& step : steps) {
            hold.set(step.hold);
            settle();
            EXPECT_EQ(take_updates(), step.updates) << step.name;
        }
        post(cover, NativeEvent::system_back());
        settle();
        EXPECT_EQ(presented.get_untracked(), std::nullopt) << "released: back dismisses";
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "cover dismiss" }));
    }

    // Counts the placements of a leaf: how often the cover's content was laid out.
    class CountingLayout final : public zub::core::Layout {
    public:
        explicit CountingLayout(int& placed)
            : m_placed(placed)
        {
        }
        zub::core::Size measure(
            zub::core::LayoutHost&, const std::vector<NodeId>&, const zub::core::SizeProposal&) override
        {
            return {};
        }
        void place(zub::core::LayoutHost&, const std::vector<NodeId>&, const zub::core::Rect&) override
        {
            ++m_placed;
        }

    private:
        int& m_placed;
    };

    TEST_F(Covers, ARepeatedSizeLaysTheCoverOutOnceANaNEveryTime)
    {
        int placed = 0;
        NodeId cover = build_cover(Cover(presented, [&] {
            return make_piece([&](NodeId parent) {
                zub::core::NewNode node;
                node.kind = "zub.label";
                node.layout = std::make_shared<CountingLayout>(placed);
                node.create_native = true;
                node.layout_boundary = true;
                return zub::core::append_new_node(parent, std::move(node));
            });
        }));
        post(cover, NativeEvent::resized(300, 200));
        set("a");
        struct Step {
            const char* name;
            double width, height;
            bool relaid;
        };
        const Step steps[] = {
            { "the same size", 300, 200, false },
            { "a new width", 310, 200, true },
            { "a new height", 310, 210, true },
            { "the same again", 310, 210, false },
            { "a NaN width", NaN, 210, true },
            { "the NaN again", NaN, 210, true },
        };
        for (const Step& step : steps) {
            placed = 0;
            post(cover, NativeEvent::resized(step.width, step.height));
            EXPECT_EQ(placed > 0, step.relaid) << step.name;
        }
    }

    TEST_F(Covers, AFlagCoverPresentsOnTrueAndIsNamedByItsWordAsAStack)
    {
        Signal<bool> shown = Signal<bool>::create(false);
        int builds = 0;
        ScopeKey page = Scope::new_child();
        NodeId cover = zub::reactive::with_scope(page, [&] {
            return build_cover(Cover(
                shown,
                [&] {
                    ++builds;
                    return leaf_piece("zub.label");
                },
                "options")
                                   .own_stack());
        });
        EXPECT_TRUE(take_updates().empty());
        zub::core::NavStackRef stack;
        {
            auto stacks = zub::core::nav_registry().stacks.borrow();
            ASSERT_FALSE(stacks->empty());
            stack = stacks->back().second;
        }
        EXPECT_EQ(stack->activation(), 0u) << "hidden: rank 0";
        EXPECT_FALSE(stack->push("Options")) << "the word is compared byte for byte";
        EXPECT_FALSE(stack->show(""));
        EXPECT_EQ(stack->current(), "");
        EXPECT_TRUE(stack->push("options"));
        settle();
        EXPECT_TRUE(shown.get_untracked());
        EXPECT_EQ(builds, 1);
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "cover show plain 0" }));
        EXPECT_EQ(stack->current(), "options");
        EXPECT_EQ(stack->path(), std::vector<std::string> { "options" });
        EXPECT_GT(stack->activation(), 0u) << "presented: its presentation number";
        EXPECT_FALSE(stack->show("")) << "the root leaves it presented";
        EXPECT_TRUE(shown.get_untracked());

        // The user's dismissal under an input shield keeps it presented.
        uint64_t shield = zub::core::shield_register(true);
        post(cover, NativeEvent::system_back());
        settle();
        EXPECT_TRUE(shown.get_untracked());
        zub::core::shield_unregister(shield);

        EXPECT_TRUE(stack->back());
        settle();
        EXPECT_FALSE(stack->back()) << "nothing left to dismiss";
        EXPECT_EQ(take_updates(), (std::vector<std::string> { "cover dismiss" }));
        EXPECT_EQ(stack->activation(), 0u);

        // False then true before the dismissal finished: the old content goes at once, and the
        // late confirmation takes nothing down.
        shown.set(true);
        settle();
        EXPECT_EQ(builds, 2);
        shown.set(false);
        settle();
        shown.set(true);
        settle();
        EXPECT_EQ(builds, 3);
        EXPECT_EQ(children(cover), 1u) << "the old content went at once";
        post(cover, NativeEvent::dismissed());
        EXPECT_EQ(children(cover), 1u) << "a late dismissal-finished does nothing";
        Scope::dispose(page);
    }

    TEST_F(Covers, PresentedCoversRankInPresentationOrderAndZeroWhenHidden)
    {
        Signal<bool> first = Signal<bool>::create(false);
        Signal<bool> second = Signal<bool>::create(false);
        auto nothing = [] { return BoxedPiece(std::make_unique<EmptyCoverContent>()); };
        build_cover(Cover(first, nothing, "shown").own_stack());
        build_cover(Cover(second, nothing, "cover").own_stack());
        std::vector<zub::core::NavStackRef> stacks;
        for (const auto& entry : *zub::core::nav_registry().stacks.borrow())
            stacks.push_back(entry.second);
        ASSERT_EQ(stacks.size(), 2u);
        first.set(true);
        settle();
        second.set(true);
        settle();
        uint64_t n = stacks[0]->activation();
        EXPECT_GT(n, 0u);
        EXPECT_EQ(stacks[1]->activation(), n + 1);
        EXPECT_TRUE(zub::core::navigate_back()) << "the latest presented goes first";
        settle();
        EXPECT_FALSE(second.get_untracked());
        EXPECT_TRUE(first.get_untracked());
        first.set(false);
        settle();
        EXPECT_EQ(stacks[0]->activation(), 0u);
        EXPECT_EQ(stacks[1]->activation(), 0u);
    }

}
}
