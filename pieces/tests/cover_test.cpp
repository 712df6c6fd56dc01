#include <zub/core/input/shield.hpp>
#include <zub/core/navigation/navigation.hpp>
#include <zub/core/windows/cover_hold.hpp>
#include <zub/pieces/cover.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::reactive::Scope;
    using zub::reactive::ScopeKey;
    using zub::reactive::Signal;
    using Key = std::optional<std::string>;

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

}
}
