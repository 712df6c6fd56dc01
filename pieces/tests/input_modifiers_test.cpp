#include <string>
#include <vector>

#include <zub/core/input/gesture.hpp>
#include <zub/core/layout/modifier_layouts.hpp>
#include <zub/pieces/gestures.hpp>
#include <zub/pieces/modifiers.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::DragAxis;
    using zub::core::EventKind;
    using zub::core::GestureKind;
    using zub::core::NativeEvent;
    using zub::reactive::Signal;

    class InputModifiers : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            Jobs::install();
            Jobs::main().clear();
        }
        HeadlessWidget& widget_of(NodeId node)
        {
            return zub::core::HeadlessToolkit::widget(tree->node(node)->native_view);
        }
        // A label whose hover handler (pushed first, so inner) counts the leaves the node hears.
        Decorated counted_label(NodeId* node, int* leaves)
        {
            return Decorated(leaf_piece("zub.label", node))
                .on_hover([leaves](double, double, HoverPhase phase) {
                    if (phase == HoverPhase::Left)
                        ++*leaves;
                });
        }
        void turn()
        {
            zub::reactive::drain_effects();
            zub::core::pump_events();
            Jobs::run(Jobs::main());
        }
    };

    TEST_F(InputModifiers, EnabledDisablesAndPostsALeaveOnlyForFalse)
    {
        struct Case {
            const char* name;
            std::function<BoolSource(Signal<bool>)> source;
            bool disabled;
            int leaves;
        };
        const Case cases[] = {
            { "fixed true does nothing", [](Signal<bool>) { return BoolSource(true); }, false, 0 },
            { "fixed false disables once and posts one leave", [](Signal<bool>) { return BoolSource(false); },
                true, 1 },
            { "a closure false at build applies twice",
                [](Signal<bool> on) { return BoolSource::from_signal(on); }, true, 2 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Signal<bool> on = Signal<bool>::create(false);
            NodeId node;
            int leaves = 0;
            toolkit->clear_calls();
            NodeId built = counted_label(&node, &leaves).enabled(c.source(on)).build(root());
            turn();
            EXPECT_EQ(built, node);
            EXPECT_EQ(tree->is_disabled(node), c.disabled);
            EXPECT_EQ(widget_of(node).sensitive, !c.disabled);
            EXPECT_EQ(leaves, c.leaves);
            EXPECT_EQ(toolkit->count("set_widget_sensitive"), c.disabled ? 1u : 0u);
        }
    }

    TEST_F(InputModifiers, AComputedEnabledFollowsAndEnablingPostsNothing)
    {
        Signal<bool> on = Signal<bool>::create(false);
        NodeId node;
        int leaves = 0;
        counted_label(&node, &leaves).enabled(BoolSource::from_signal(on)).build(root());
        turn();
        ASSERT_EQ(leaves, 2);
        on.set(true);
        turn();
        EXPECT_FALSE(tree->is_disabled(node));
        EXPECT_TRUE(widget_of(node).sensitive);
        EXPECT_EQ(leaves, 2) << "enabling posts no leave";
        on.set(false);
        turn();
        EXPECT_TRUE(tree->is_disabled(node));
        EXPECT_EQ(leaves, 3);
    }

    TEST_F(InputModifiers, FocusTrueAtBuildIsOneJobOnTheNextTurnAndTheUsersMoveIsWrittenBack)
    {
        Signal<bool> wanted = Signal<bool>::create(true);
        NodeId node;
        Decorated(leaf_piece("zub.label", &node)).focused_signal(wanted).build(root());
        zub::reactive::drain_effects();
        EXPECT_EQ(toolkit->count("focus_widget"), 0u) << "not inside the build's drain";
        ASSERT_EQ(Jobs::main().size(), 1u);
        Jobs::run(Jobs::main());
        EXPECT_EQ(toolkit->count("focus_widget"), 1u);
        EXPECT_TRUE(widget_of(node).wants_focus);

        // The native side reports the focus it took, then the user moves it away.
        post(node, NativeEvent::focus(true));
        turn();
        EXPECT_TRUE(zub::reactive::untrack([&] { return wanted.get(); }));
        post(node, NativeEvent::focus(false));
        turn();
        EXPECT_FALSE(zub::reactive::untrack([&] { return wanted.get(); }));
        EXPECT_EQ(toolkit->count("focus_widget"), 1u) << "the echo of the user's move posts no job";

        // The application asks again.
        wanted.set(true);
        turn();
        EXPECT_EQ(toolkit->count("focus_widget"), 2u);
    }

    TEST_F(InputModifiers, FocusFalseAtBuildTakesNothingAndAGoneScopeHearsNothing)
    {
        Signal<bool> wanted = Signal<bool>::create(false);
        NodeId node;
        zub::reactive::ScopeKey owner = zub::reactive::Scope::new_child();
        zub::reactive::with_scope(
            owner, [&] { Decorated(leaf_piece("zub.label", &node)).focused_signal(wanted).build(root()); });
        turn();
        EXPECT_TRUE(Jobs::main().empty());
        EXPECT_EQ(toolkit->count("focus_widget"), 0u);

        zub::reactive::Scope::dispose(owner);
        post(node, NativeEvent::focus(true));
        turn();
        EXPECT_FALSE(zub::reactive::untrack([&] { return wanted.get(); }));
    }

    TEST_F(InputModifiers, TwoFocusedPiecesSwappedInOneBatchLeaveTheSecondFocused)
    {
        Signal<bool> first = Signal<bool>::create(true);
        Signal<bool> second = Signal<bool>::create(false);
        NodeId a;
        NodeId b;
        Decorated(leaf_piece("zub.label", &a)).focused_signal(first).build(root());
        Decorated(leaf_piece("zub.label", &b)).focused_signal(second).build(root());
        turn();
        post(a, NativeEvent::focus(true));
        turn();
        zub::reactive::batch([&] {
            first.set(false);
            second.set(true);
        });
        turn();
        EXPECT_FALSE(widget_of(a).wants_focus);
        EXPECT_TRUE(widget_of(b).wants_focus);
    }

    TEST_F(InputModifiers, TextInputMarksTheNodeAndTheNodeOfItsWidget)
    {
        using Marks = zub::core::HeadlessToolkit::KeyMarks;
        NodeId label;
        NodeId built = Decorated(leaf_piece("zub.label", &label))
                           .padding(4.0)
                           .on_key([](const zub::core::payload::Key&) {})
                           .text_input()
                           .build(root());
        ASSERT_NE(built, label);
        EXPECT_TRUE(tree->takes_text_input(built));
        EXPECT_TRUE(tree->takes_text_input(label));
        EXPECT_EQ(toolkit->key_marks[label.key()], (Marks { true, true }));

        NodeId plain;
        Decorated(leaf_piece("zub.label", &plain))
            .on_key([](const zub::core::payload::Key&) {})
            .text_input()
            .build(root());
        EXPECT_TRUE(tree->takes_text_input(plain));
    }

    TEST_F(InputModifiers, HitSlopAndFocusableReachTheWidgetUnderTheNode)
    {
        NodeId label;
        NodeId built = Decorated(leaf_piece("zub.label", &label))
                           .padding(2.0)
                           .hit_slop(12.0)
                           .focusable()
                           .build(root());
        EXPECT_EQ(widget_of(label).hit_slop.top, 12.0);
        EXPECT_EQ(widget_of(label).hit_slop.trailing, 12.0);
        EXPECT_TRUE(widget_of(label).focusable);
        EXPECT_EQ(tree->hit_slop_insets(built).leading, 12.0);

        // Without a widget below, the node keeps its own bounds.
        NodeId bare = Decorated(make_piece([](NodeId parent) {
            return zub::core::append_new_layout_node(parent, std::make_shared<zub::core::FillLayout>());
        }))
                          .hit_slop(EdgeInsets { 1, 2, 3, 4 })
                          .build(root());
        EXPECT_EQ(toolkit->count("set_widget_hit_slop"), 1u);
        EXPECT_EQ(tree->hit_slop_insets(bare).bottom, 3.0);
    }

    TEST_F(InputModifiers, ADragAlongAnAxisRecordsItAndAFreeDragRecordsNone)
    {
        NodeId along;
        NodeId free;
        Decorated(leaf_piece("zub.canvas", &along))
            .on_drag_along(DragAxis::Horizontal, [](const DragValue&) {})
            .build(root());
        Decorated(leaf_piece("zub.canvas", &free)).on_drag([](const DragValue&) {}).build(root());
        EXPECT_EQ(widget_of(along).drag_axis, DragAxis::Horizontal);
        EXPECT_EQ(toolkit->count("set_widget_drag_axis"), 1u) << "a free drag leaves the axis alone";
        EXPECT_EQ(tree->gesture_registrations(free), (std::vector<GestureKind> { GestureKind::Drag }));
    }

}
}
