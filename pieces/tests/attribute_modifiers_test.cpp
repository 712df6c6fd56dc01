#include <string>
#include <vector>

#include <zub/core/input/gesture.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing::attribute_modifiers_test {
namespace {

    using zub::core::Cursor;
    using zub::core::CursorShape;
    using zub::core::LayoutDirection;
    using zub::core::NativeEvent;
    using zub::reactive::Signal;

    class AttributeModifiers : public PieceTest {
    protected:
        zub::core::HeadlessWidget& widget(NodeId node)
        {
            return zub::core::HeadlessToolkit::widget(tree->node(node)->native_view);
        }
        void deliver(NodeId node, NativeEvent event)
        {
            post(node, std::move(event));
            zub::core::pump_events();
            zub::reactive::drain_effects();
        }
    };

    TEST_F(AttributeModifiers, AttributeModifiersMakeNoNodeOfTheirOwn)
    {
        NodeSlot slot = NodeSlot::create();
        Signal<bool> flag = Signal<bool>::create(false);
        struct Case {
            const char* name;
            std::function<Decorated(BoxedPiece)> decorate;
        };
        const Case cases[] = {
            { "selectable", [](BoxedPiece p) { return Decorated(std::move(p)).selectable(); } },
            { "cursor",
                [](BoxedPiece p) {
                    return Decorated(std::move(p)).cursor(Cursor::named(CursorShape::Pointer));
                } },
            { "layout direction",
                [](BoxedPiece p) {
                    return Decorated(std::move(p)).layout_direction(LayoutDirection::RightToLeft);
                } },
            { "node slot", [&](BoxedPiece p) { return Decorated(std::move(p)).node_slot(slot); } },
            { "interaction state",
                [&](BoxedPiece p) {
                    return Decorated(std::move(p)).interaction_state({ flag, flag, flag });
                } },
            { "element id wrapper",
                [](BoxedPiece p) { return Decorated(std::move(p)).element_id(ElementKey::fixed("x")); } },
        };
        for (const Case& c : cases) {
            NodeId label;
            NodeId node = c.decorate(leaf_piece("zub.label", &label)).build(root());
            EXPECT_EQ(node, label) << c.name;
        }
    }

    TEST_F(AttributeModifiers, InteractionStateFollowsHoverPressAndFocusWhileItsScopeLives)
    {
        InteractionSignals signals { Signal<bool>::create(false), Signal<bool>::create(false),
            Signal<bool>::create(false) };
        zub::reactive::ScopeKey owner = zub::reactive::Scope::new_child();
        NodeId node = zub::reactive::with_scope(owner,
            [&] { return Decorated(leaf_piece("zub.label")).interaction_state(signals).build(root()); });
        std::vector<zub::core::GestureKind> kinds = tree->gesture_registrations(node);
        EXPECT_EQ(kinds,
            (std::vector<zub::core::GestureKind> {
                zub::core::GestureKind::Hover, zub::core::GestureKind::Press }));
        struct Step {
            const char* name;
            NativeEvent event;
            bool hovered, pressed, focused;
        };
        Step steps[] = {
            { "enter", NativeEvent::hover(1, 1, 0), true, false, false },
            { "leave", NativeEvent::hover(1, 1, 2), false, false, false },
            { "move", NativeEvent::hover(2, 2, 1), true, false, false },
            { "press", NativeEvent::press(2, 2, true), true, true, false },
            { "release", NativeEvent::press(2, 2, false), true, false, false },
            { "focus", NativeEvent::focus(true), true, false, true },
            { "blur", NativeEvent::focus(false), true, false, false },
        };
        for (Step& step : steps) {
            deliver(node, std::move(step.event));
            EXPECT_EQ(signals.hovered.get_untracked(), step.hovered) << step.name;
            EXPECT_EQ(signals.pressed.get_untracked(), step.pressed) << step.name;
            EXPECT_EQ(signals.focused.get_untracked(), step.focused) << step.name;
        }
        zub::reactive::Scope::dispose(owner);
        deliver(node, NativeEvent::press(2, 2, true));
        EXPECT_FALSE(signals.pressed.get_untracked()) << "nothing once the building scope is gone";
    }

    TEST_F(AttributeModifiers, DirectionAndCursorFollowTheirSourcesOnlyOnChange)
    {
        Signal<LayoutDirection> direction = Signal<LayoutDirection>::create(LayoutDirection::LeftToRight);
        NodeId node = Decorated(leaf_piece("zub.label"))
                          .layout_direction(ValueSource<LayoutDirection>::from_signal(direction))
                          .build(root());
        EXPECT_FALSE(tree->layout_direction(node));
        direction.set(LayoutDirection::RightToLeft);
        zub::reactive::drain_effects();
        EXPECT_TRUE(tree->layout_direction(node));
        EXPECT_EQ(widget(node).right_to_left, true);
        direction.set(LayoutDirection::Inherit);
        zub::reactive::drain_effects();
        EXPECT_FALSE(tree->layout_direction(node)) << "Inherit drops the node's own direction";

        Signal<Cursor> cursor = Signal<Cursor>::create(Cursor::named(CursorShape::Pointer));
        NodeId pointed = Decorated(leaf_piece("zub.label"))
                             .cursor(ValueSource<Cursor>::from_signal(cursor))
                             .build(root());
        EXPECT_EQ(widget(pointed).cursor, Cursor::named(CursorShape::Pointer));
        cursor.set(Cursor::custom("zoom-in"));
        zub::reactive::drain_effects();
        EXPECT_EQ(widget(pointed).cursor, Cursor::custom("zoom-in"));
    }

}
}
