#include <string>
#include <vector>

#include <zub/core/motion/frame_clock.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::EventKind;
    using zub::core::NativeEvent;
    using zub::reactive::Scope;
    using zub::reactive::Signal;

    class PopoverHook : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            Jobs::install();
            Jobs::main().clear();
        }
        void settle()
        {
            zub::core::pump_events();
            zub::reactive::drain_effects();
        }

        // An anchor whose popover content is a label whose scope logs its end.
        NodeId anchored(Signal<bool> open)
        {
            return build_piece(boxed(Decorated(leaf_piece("zub.button"))
                                         .popover(open,
                                             [this] {
                                                 ++builds;
                                                 return make_piece([this](NodeId parent) {
                                                     NodeId node = leaf(parent, "zub.label");
                                                     content_node = node;
                                                     Scope::on_cleanup(zub::reactive::current_scope(),
                                                         [this] { ++disposed; });
                                                     return node;
                                                 });
                                             })),
                root());
        }
        size_t presented() { return toolkit->count("present_popover"); }
        size_t dismissed() { return toolkit->count("dismiss_popover"); }
        // The root node the shown content hangs under.
        NodeId popover_root() { return tree->node(content_node)->parent; }

        int builds { 0 };
        int disposed { 0 };
        NodeId content_node;
    };

    TEST_F(PopoverHook, TheFlagPresentsOnceAndItsFallDisposesTheContentBeforeDismissing)
    {
        Signal<bool> open = Signal<bool>::create(false);
        anchored(open);
        EXPECT_EQ(presented(), 0u);
        struct Step {
            const char* name;
            bool value;
            size_t presented;
            size_t dismissed;
            int builds;
            int disposed;
        };
        const Step steps[] = {
            { "true presents", true, 1, 0, 1, 0 },
            { "true again presents nothing more", true, 1, 0, 1, 0 },
            { "false disposes and dismisses", false, 1, 1, 1, 1 },
            { "true again builds afresh", true, 2, 1, 2, 1 },
        };
        for (const Step& step : steps) {
            open.set(step.value);
            settle();
            EXPECT_EQ(presented(), step.presented) << step.name;
            EXPECT_EQ(dismissed(), step.dismissed) << step.name;
            EXPECT_EQ(builds, step.builds) << step.name;
            EXPECT_EQ(disposed, step.disposed) << step.name;
        }
    }

    TEST_F(PopoverHook, ANativeCloseWritesFalseAndEndsTheContentsScope)
    {
        Signal<bool> open = Signal<bool>::create(false);
        anchored(open);
        open.set(true);
        settle();
        ASSERT_EQ(builds, 1);
        post(popover_root(), NativeEvent { EventKind::PopoverClosed, zub::core::payload::None {} });
        settle();
        EXPECT_FALSE(open.get_untracked());
        EXPECT_EQ(disposed, 1);
        EXPECT_FALSE(zub::core::with_tree_call(&zub::core::NativeTree::contains_node, content_node));
        open.set(true);
        settle();
        EXPECT_EQ(builds, 2) << "the flag opens it again";
    }

    TEST_F(PopoverHook, ARefusedPresentationPutsTheFlagBackAfterThePump)
    {
        toolkit->popovers_unavailable = true;
        Signal<bool> open = Signal<bool>::create(false);
        anchored(open);
        open.set(true);
        settle();
        settle();
        EXPECT_FALSE(open.get_untracked());
        EXPECT_EQ(disposed, 1);
    }

    TEST_F(PopoverHook, AFlagSetAtBuildPresentsOnTheWindowsNextFrameAndTheScopesEndTakesItDown)
    {
        // The window's frames come from the headless tree, one per tick.
        zub::core::install_frame_host(zub::core::tree_frame_host());
        Signal<bool> open = Signal<bool>::create(true);
        auto page = Scope::new_child();
        zub::reactive::with_scope(page, [&] { anchored(open); });
        settle();
        EXPECT_EQ(presented(), 0u) << "not while the anchor is being built";
        Jobs::run(Jobs::main());
        settle();
        EXPECT_EQ(presented(), 0u) << "nor on the next turn before the window drew a frame";
        toolkit->tick();
        settle();
        zub::core::install_frame_host(nullptr);
        EXPECT_EQ(presented(), 1u);
        Scope::dispose(page);
        EXPECT_EQ(disposed, 1);
        EXPECT_EQ(dismissed(), 1u);
    }

    TEST_F(PopoverHook, AGoneAnchorPresentsNothing)
    {
        Signal<bool> open = Signal<bool>::create(false);
        NodeId anchor = anchored(open);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, anchor);
        open.set(true);
        settle();
        EXPECT_EQ(builds, 0);
        EXPECT_TRUE(open.get_untracked()) << "the flag stays as the application set it";
    }

}
}
