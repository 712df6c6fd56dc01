#include <cmath>
#include <limits>

#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    class UpdateTest : public TreeTest {
    protected:
        void SetUp() override
        {
            TreeTest::SetUp();
            set_enabled_patch_provider([](NodeKind kind, bool enabled) -> std::optional<PropsValue> {
                if (kind == NodeKind::Button)
                    return PropsValue::make(ButtonProps { 11, {}, enabled });
                return std::nullopt;
            });
        }
        void TearDown() override
        {
            set_enabled_patch_provider(nullptr);
            TreeTest::TearDown();
        }
        NodeId attached(std::string_view kind, bool native)
        {
            NodeId id = make(kind, native);
            tree->append_child(tree->root(), id);
            return id;
        }
    };

    TEST_F(UpdateTest, AStaleNodeReleasesThePropsOnceAndChangesNothing)
    {
        NodeId gone = attached("zub.label", true);
        tree->remove_node(gone);
        tree->flush_layout();
        toolkit->clear_calls();
        LabelProps::released = 0;
        with_tree_update_node_forced(gone, LabelProps { 3, "x" });
        EXPECT_EQ(LabelProps::released, 1);
        EXPECT_FALSE(tree->needs_layout());
        EXPECT_TRUE(toolkit->calls.empty());
    }

    TEST_F(UpdateTest, APropsUpdateReachesTheWidgetOnceAndIsReleasedOnce)
    {
        NodeId label = attached("zub.label", true);
        LabelProps::released = 0;
        with_tree_update_node(label, LabelProps { 3, "Hello" });
        EXPECT_EQ(widget_of(label).update_count, 1u);
        EXPECT_EQ(LabelProps::released, 1);
        EXPECT_EQ(tree->piece_props(label)->text, "Hello");
        EXPECT_EQ(widget_of(label).last_props, &detail::props_type_of<LabelProps>());
    }

    TEST_F(UpdateTest, AViewlessNodeKeepsPieceStateAndMarksOnlyWhenAsked)
    {
        NodeId group = attached("zub.layout", false);
        tree->flush_layout();
        with_tree_update_node(group, LabelProps { 6, "quiet" });
        EXPECT_EQ(tree->piece_props(group)->text, "quiet");
        EXPECT_FALSE(tree->needs_layout());
        with_tree_update_node_relayout(group, LabelProps { 3, "loud" }, true);
        EXPECT_EQ(tree->piece_props(group)->text, "loud");
        EXPECT_TRUE(tree->needs_layout());
        EXPECT_EQ(tree->node(group)->needs_measure, 1);
        EXPECT_EQ(tree->node(tree->root())->needs_placement, 1);
    }

    TEST_F(UpdateTest, PieceStateCacheByPropsVariant)
    {
        NodeId node = attached("zub.picker", true);
        using T = PickerProps::Tag;
        struct Step {
            const char* name;
            PropsValue props;
            std::string text;
            int64_t index;
        };
        Step steps[] = {
            { "index 5 without titles", PropsValue::make(PickerProps { T::Index, 5, {}, true }), "", 5 },
            { "three titles, index past the end",
                PropsValue::make(PickerProps { T::Titles, 0, { "a", "b", "c" }, true }), "", 5 },
            { "index 2", PropsValue::make(PickerProps { T::Index, 2, {}, true }), "c", 2 },
        };
        for (Step& s : steps) {
            SCOPED_TRACE(s.name);
            with_tree_call(&NativeTree::update_node, node, std::move(s.props), false);
            auto state = tree->piece_props(node);
            EXPECT_EQ(state->text, s.text);
            EXPECT_EQ(state->selected_index, s.index);
            EXPECT_EQ(state->number, double(s.index));
        }
        // Titles changing while nothing is selected report the first title.
        NodeId fresh = attached("zub.picker", true);
        with_tree_update_node(fresh, PickerProps { T::Titles, 0, { "first", "second" }, true });
        EXPECT_EQ(tree->piece_props(fresh)->text, "first");

        NodeId bar = attached("zub.progress", true);
        with_tree_update_node(bar, ProgressProps { 1, 0.5 });
        with_tree_update_node(bar, ProgressProps { 0, 0 });
        EXPECT_EQ(tree->piece_props(bar)->flag, 1);
        EXPECT_EQ(tree->piece_props(bar)->number, 0.0);
        with_tree_update_node(bar, ProgressProps { 1, 0.25 });
        EXPECT_EQ(tree->piece_props(bar)->flag, 0);
        EXPECT_EQ(tree->piece_props(bar)->number, 0.25);
        with_tree_update_node(bar, ProgressProps { 2, 0.9 }); // tag 2 changes nothing
        EXPECT_EQ(tree->piece_props(bar)->number, 0.25);

        NodeId other = attached("zub.label", true);
        with_tree_update_node(other, LabelProps { 3, "kept" });
        with_tree_update_node(other, OtherProps { 4 }); // unknown records leave the state alone
        EXPECT_EQ(tree->piece_props(other)->text, "kept");
        EXPECT_EQ(widget_of(other).update_count, 2u);
    }

    TEST_F(UpdateTest, EnablingInsideADisabledSubtreeKeepsTheWidgetDisabled)
    {
        NodeId group = attached("zub.container", true);
        NodeId button = make("zub.button", true);
        tree->disabled_set().insert(group);
        // Attaching under a disabled ancestor re-applies the effective enabled state at once.
        tree->append_child(group, button);
        ASSERT_EQ(widget_of(button).update_count, 1u);
        EXPECT_EQ(widget_of(button).last_props, &detail::props_type_of<ButtonProps>());

        with_tree_update_node(button, ButtonProps { 11, {}, true });
        // The piece keeps its own request; queries fold in the disabled set.
        EXPECT_EQ(tree->node(button)->piece.enabled, 1);
        EXPECT_EQ(tree->piece_props(button)->enabled, 0);
        EXPECT_EQ(widget_of(button).update_count, 2u);
        EXPECT_TRUE(tree->is_disabled(button));

        tree->disabled_set().clear();
        EXPECT_EQ(tree->piece_props(button)->enabled, 1);
    }

    TEST_F(UpdateTest, TheDisabledOverrideReplacesOnlyEnablingProps)
    {
        NodeId group = attached("zub.container", true);
        NodeId button = make("zub.button", true);
        tree->append_child(group, button);
        std::vector<std::pair<int, bool>> received; // (tag, value) as the widget saw them
        toolkit->on_update = [&](HeadlessWidget&, const PropsValue& props) {
            if (auto b = props.get<ButtonProps>())
                received.emplace_back(b->tag, b->value);
        };
        with_tree_update_node(button, ButtonProps { 11, {}, true });
        tree->disabled_set().insert(group);
        with_tree_update_node(button, ButtonProps { 11, {}, true });
        with_tree_update_node(button, ButtonProps { 12, {}, true }); // not an enabling update
        toolkit->on_update = nullptr;
        EXPECT_EQ(
            received, (std::vector<std::pair<int, bool>> { { 11, true }, { 11, false }, { 12, true } }));
    }

    TEST_F(UpdateTest, AButtonsTooltipSurvivesATitleChange)
    {
        NodeId button = attached("zub.button", true);
        tree->node_mut(button)->tooltip = "Explains";
        tree->node_mut(button)->tooltip_set = 1;
        with_tree_update_node(button, ButtonProps { 9, "New title", false });
        EXPECT_EQ(widget_of(button).tooltip, "Explains");
        EXPECT_EQ(tree->piece_props(button)->text, "New title");
    }

    TEST_F(UpdateTest, OwnAnimationsAreInheritedAndCounted)
    {
        NodeId parent = attached("zub.container", true);
        NodeId child = make("zub.label", true);
        tree->append_child(parent, child);
        Animation spring { Animation::SPRING, 0.5, 0.8, 300, 0, 0 };

        with_tree_call(&NativeTree::set_opacity, child, 0.5);
        EXPECT_EQ(widget_of(child).last_animation, std::nullopt);

        with_tree_call(&NativeTree::set_animation, parent, spring);
        EXPECT_EQ(tree->animated_count(), 1u);
        with_tree_call(&NativeTree::set_opacity, child, 0.4);
        EXPECT_EQ(widget_of(child).last_animation, spring);
        EXPECT_EQ(widget_of(child).opacity, 0.4);

        // The current transaction wins over an own animation.
        Animation tween { 1, 0, 0, 120, 0, 0 };
        core_state().current_animation = tween;
        with_tree_update_node(child, LabelProps { 3, "t" });
        EXPECT_EQ(widget_of(child).last_animation, tween);
        core_state().current_animation = Animation {};

        with_tree_call(&NativeTree::set_animation, parent, Animation {});
        EXPECT_EQ(tree->animated_count(), 0u);
        with_tree_call(&NativeTree::set_opacity, child, 0.3);
        EXPECT_EQ(widget_of(child).last_animation, std::nullopt);

        // Removing an absent animation, or one more time, never wraps the count.
        with_tree_call(&NativeTree::set_animation, parent, Animation {});
        with_tree_call(&NativeTree::set_animation, child, spring);
        EXPECT_EQ(tree->animated_count(), 1u);
        with_tree_call(&NativeTree::remove_node, child);
        EXPECT_EQ(tree->animated_count(), 0u);
    }

    TEST_F(UpdateTest, ScaleFactorFallsBackToOne)
    {
        struct Case {
            double reported, answer;
        };
        for (Case c : { Case { 2.0, 2.0 }, Case { 0.0, 1.0 }, Case { -1.0, 1.0 },
                 Case { std::numeric_limits<double>::infinity(), 1.0 }, Case { std::nan(""), 1.0 } }) {
            toolkit->scale = c.reported;
            EXPECT_EQ(with_tree_call(&NativeTree::scale_factor), c.answer) << c.reported;
        }
    }

    TEST_F(UpdateTest, FrameCallbacksNeedAWidget)
    {
        NodeId group = attached("zub.layout", false);
        int calls = 0;
        auto none = with_tree([&](NativeTree& t) { return t.add_frame_callback(group, [&] { ++calls; }); });
        ASSERT_TRUE(none);
        toolkit->tick();
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(toolkit->count("add_tick_callback"), 0u);

        NodeId canvas = attached("zub.canvas", true);
        auto handle
            = with_tree([&](NativeTree& t) { return t.add_frame_callback(canvas, [&] { ++calls; }); });
        toolkit->tick();
        EXPECT_EQ(calls, 1);
        handle.reset(); // dropping the handle ends the registration
        toolkit->tick();
        EXPECT_EQ(calls, 1);
    }

    TEST_F(UpdateTest, PiecePropsWriteTextAndNumber)
    {
        NodeId stepper = attached("zub.piece.stepper", true);
        with_tree_call(&NativeTree::set_piece_props, stepper, "1.50", 1.5);
        EXPECT_EQ(tree->piece_props(stepper)->text, "1.50");
        EXPECT_EQ(tree->piece_props(stepper)->number, 1.5);
        with_tree_call(&NativeTree::set_piece_props, stepper, "abc", 0.0);
        EXPECT_EQ(tree->piece_props(stepper)->number, 0.0);
    }

    TEST_F(UpdateTest, FindPieceValueDescendsThroughSingleChildren)
    {
        struct Font {
            int size;
        };
        NodeId top = attached("zub.layout", false);
        NodeId mid = make("zub.layout", false);
        NodeId label = make("zub.label", true);
        tree->append_child(top, mid);
        tree->append_child(mid, label);
        tree->node_mut(label)->piece.piece_value
            = PieceValue { std::make_shared<Font>(Font { 17 }), &typeid(Font) };
        PieceValue found = with_tree_find_piece_value(top);
        ASSERT_TRUE(found.data);
        EXPECT_EQ(static_cast<const Font*>(found.data.get())->size, 17);
        // A second child stops the descent: the default value comes back.
        tree->append_child(mid, make("zub.label", true));
        EXPECT_FALSE(with_tree_find_piece_value(top).data);
        EXPECT_FALSE(with_tree_find_piece_value(NodeId { 999, 1 }).data);
        // A single-child cycle ends the descent instead of looping.
        NodeId a = make("zub.layout", false), b = make("zub.layout", false);
        tree->node_mut(a)->children = { b };
        tree->node_mut(b)->children = { a };
        EXPECT_FALSE(with_tree_find_piece_value(a).data);
    }

    TEST_F(UpdateTest, FirstChildBottom)
    {
        NodeId parent = attached("zub.container", true);
        EXPECT_EQ(with_tree_first_child_bottom(parent), 0.0);
        NodeId child = make("zub.label", true);
        tree->append_child(parent, child);
        EXPECT_EQ(with_tree_first_child_bottom(parent), 0.0); // no frame yet
        tree->node_mut(child)->frame = Rect { 0, 12, 10, 30 };
        EXPECT_EQ(with_tree_first_child_bottom(parent), 42.0);
        with_tree_call(&NativeTree::remove_node, child);
        EXPECT_FALSE(with_tree_call(&NativeTree::kind, child).has_value());
        EXPECT_EQ(with_tree_call(&NativeTree::kind, child), std::nullopt);
    }

    TEST_F(UpdateTest, RemoveAndRelayoutLaterLeavesFramesUntilTheNextFlush)
    {
        NodeId a = attached("zub.label", true);
        tree->flush_layout();
        with_tree_remove_and_relayout_later(a);
        EXPECT_TRUE(tree->needs_layout());
        EXPECT_EQ(tree->pending_release_count(), 1u);
        with_tree_call(&NativeTree::flush_layout);
        EXPECT_EQ(tree->pending_release_count(), 0u);
    }

}
}

namespace zub::core::testing {
namespace {

    struct BigProps {
        static inline int released = 0;
        char payload[200] {};
        bool live { true };
        BigProps() = default;
        BigProps(BigProps&& o) noexcept { o.live = false; }
        ~BigProps()
        {
            if (live)
                ++released;
        }
    };

    TEST(PropsValueBox, SmallAndLargeRecordsAreReleasedExactlyOnceAcrossMoves)
    {
        LabelProps::released = 0;
        BigProps::released = 0;
        {
            PropsValue small = PropsValue::make(LabelProps { 3, "inline" });
            PropsValue big = PropsValue::make(BigProps {});
            EXPECT_TRUE(small.holds<LabelProps>());
            EXPECT_EQ(small.get<BigProps>(), nullptr);
            PropsValue moved_small = std::move(small);
            PropsValue moved_big = std::move(big);
            EXPECT_TRUE(small.empty());
            EXPECT_TRUE(big.empty());
            EXPECT_EQ(moved_small.get<LabelProps>()->text, "inline");
            PropsValue target = PropsValue::make(LabelProps { 6, "replaced" });
            target = std::move(moved_small); // the replaced record is released here
            EXPECT_EQ(LabelProps::released, 1);
            EXPECT_EQ(target.get<LabelProps>()->text, "inline");
            EXPECT_EQ(BigProps::released, 0);
        }
        EXPECT_EQ(LabelProps::released, 2);
        EXPECT_EQ(BigProps::released, 1);
    }

}
}
