#include "test_support.hpp"

#include <zub/testing/support.hpp>

namespace zub::core::testing {
namespace {

    class GestureTargetTest : public TreeTest {
    protected:
        // A line of `count` view-less single-child containers under the root, outermost first; the
        // last one holds `leaf`.
        std::vector<NodeId> wrap(NodeId leaf, size_t count)
        {
            std::vector<NodeId> line;
            NodeId parent = tree->root();
            for (size_t i = 0; i < count; ++i) {
                NodeId c = make("zub.container", false);
                tree->append_child(parent, c);
                line.push_back(c);
                parent = c;
            }
            tree->append_child(parent, leaf);
            return line;
        }
        NodeId child_of(NodeId parent, bool native = false)
        {
            NodeId c = make(native ? "zub.label" : "zub.container", native);
            tree->append_child(parent, c);
            return c;
        }
        void reg(NodeId n, GestureKind kind) { tree->enable_gesture(n, kind); }
    };

    TEST_F(GestureTargetTest, ForwardsAndWrappersDecideTheOwner)
    {
        // h > g > p > n, each a view-less container except n (a widget).
        struct Case {
            const char* name;
            std::vector<char> registered; // among 'n', 'p', 'g', 'h', 'x' (off the line)
            bool forward_n_to_g;
            bool forward_g_to_h;
            bool forward_n_to_x;
            char expected; // '-' none
        };
        const Case cases[] = {
            { "own registration wins over a forward", { 'n', 'p' }, true, false, false, 'n' },
            { "forward reaches the parent first", { 'p', 'g' }, true, false, false, 'p' },
            { "forward target itself", { 'g' }, true, false, false, 'g' },
            { "chained forward", { 'h' }, true, true, false, 'h' },
            { "past the target its wrapper chain is searched", { 'h' }, true, false, false, 'h' },
            { "a forward target below the owner with a branching wrapper", { 'x' }, true, false, false, '-' },
            { "no forward: the wrapper chain", { 'g' }, false, false, false, 'g' },
            { "forward outside the ancestor line", { 'x' }, false, false, true, '-' },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SetUp();
            NodeId h = child_of(tree->root());
            NodeId g = child_of(h);
            NodeId p = child_of(g);
            NodeId n = child_of(p, true);
            NodeId x = child_of(tree->root(), true);
            auto by = [&](char k) { return k == 'n' ? n : k == 'p' ? p : k == 'g' ? g : k == 'h' ? h : x; };
            for (char k : c.registered)
                reg(by(k), GestureKind::Tap);
            if (c.forward_n_to_g)
                tree->forward_events(n, g);
            if (c.forward_g_to_h)
                tree->forward_events(g, h);
            if (c.forward_n_to_x)
                tree->forward_events(n, x);
            std::optional<NodeId> expected;
            if (c.expected != '-')
                expected = by(c.expected);
            EXPECT_EQ(tree->gesture_target(n, GestureKind::Tap), expected);
            // Another kind is not routed by the Tap registrations.
            EXPECT_EQ(tree->gesture_target(n, GestureKind::Drag), std::nullopt);
            TearDown();
        }
        SetUp();
    }

    TEST_F(GestureTargetTest, ReplacedForwardAndSelfForwardsAreIgnored)
    {
        NodeId c = child_of(tree->root());
        NodeId b = child_of(c);
        NodeId a = child_of(b, true);
        reg(c, GestureKind::Pan);
        tree->forward_events(a, a);
        tree->link_nodes(a, a);
        EXPECT_EQ(tree->side_entries(a), 0u); // a self forward or self link stores nothing
        tree->forward_events(a, b);
        EXPECT_EQ(
            tree->gesture_target(a, GestureKind::Pan), c); // b is not registered, b's wrapper chain has c
        tree->forward_events(a, c);
        EXPECT_EQ(tree->gesture_target(a, GestureKind::Pan), c);
    }

    TEST_F(GestureTargetTest, WrapperChainSearchStopsAtABranchingContainer)
    {
        NodeId leaf = make("zub.label", true);
        std::vector<NodeId> line = wrap(leaf, 3); // line[2] is the nearest wrapper
        reg(line[1], GestureKind::Drag);
        EXPECT_EQ(tree->gesture_target(leaf, GestureKind::Drag), line[1]);
        child_of(line[2], true); // the first wrapper now has two children
        EXPECT_EQ(tree->gesture_target(leaf, GestureKind::Drag), std::nullopt);
    }

    TEST_F(GestureTargetTest, WalksAreBoundedAtSixteen)
    {
        NodeId leaf = make("zub.label", false);
        std::vector<NodeId> line = wrap(leaf, 20);
        std::vector<NodeId> chain = tree->wrapper_chain(leaf);
        ASSERT_EQ(chain.size(), 16u);
        EXPECT_EQ(chain.front(), line.back());

        struct Case {
            const char* name;
            size_t depth; // single-child levels between the argument and the widget
            bool found;
        };
        for (const Case& c : { Case { "15 levels down", 15, true }, Case { "16 levels down", 16, false } }) {
            SCOPED_TRACE(c.name);
            NodeId top = child_of(tree->root());
            NodeId at = top;
            for (size_t i = 1; i < c.depth; ++i)
                at = child_of(at);
            NodeId widget = child_of(at, true);
            EXPECT_EQ(tree->native_view_node(top), c.found ? std::optional(widget) : std::nullopt);
        }
        NodeId two = child_of(tree->root());
        child_of(two, true);
        child_of(two, true);
        EXPECT_EQ(tree->native_view_node(two), std::nullopt);
    }

    TEST_F(GestureTargetTest, LinksResolveWhileTheInnerNodeLives)
    {
        NodeId outer = child_of(tree->root());
        NodeId inner = child_of(outer, true);
        tree->link_nodes(outer, inner);
        EXPECT_EQ(tree->resolve_link(outer), inner);
        EXPECT_EQ(tree->resolve_link(inner), inner);
        reg(outer, GestureKind::Tap);
        EXPECT_EQ(tree->gesture_target(inner, GestureKind::Tap), outer); // the link forwards inner to outer
        tree->remove_node(inner);
        EXPECT_EQ(tree->resolve_link(outer), outer);
        EXPECT_EQ(tree->side_entries(inner), 0u);
    }

    TEST_F(GestureTargetTest, NearestOwnerMatchesClasses)
    {
        NodeId g = child_of(tree->root());
        NodeId p = child_of(g);
        NodeId n = child_of(p, true);
        EXPECT_EQ(tree->nearest_gesture_owner(n, GestureKind::Tap), std::nullopt); // nothing registered
        reg(n, GestureKind::Tap); // the node's own registration never counts
        reg(p, GestureKind::Pan);
        reg(g, GestureKind::DoubleTap);
        EXPECT_EQ(tree->nearest_gesture_owner(n, GestureKind::Tap), g);
        EXPECT_EQ(tree->nearest_gesture_owner(n, GestureKind::Drag), std::nullopt);
        EXPECT_EQ(tree->nearest_gesture_owner(n, GestureKind::Pan), p);
        reg(g, GestureKind::Press);
        EXPECT_EQ(tree->nearest_gesture_owner(n, GestureKind::Drag), g);
    }

    TEST_F(GestureTargetTest, OffsetInAncestorAddsNativeOrigins)
    {
        NodeId box = child_of(tree->root(), true);
        NodeId mid = child_of(box);
        NodeId leaf = child_of(mid, true);
        tree->node_mut(box)->frame = Rect { 10, 20, 100, 100 };
        tree->node_mut(mid)->frame = Rect { 3, 4, 50, 50 }; // view-less: its origin is not added
        tree->node_mut(leaf)->frame = Rect { 5, 6, 10, 10 };
        EXPECT_EQ(tree->offset_in_ancestor(leaf, box), (std::pair { 5.0, 6.0 }));
        EXPECT_EQ(tree->offset_in_ancestor(leaf, mid), (std::pair { 2.0, 2.0 })); // both in the box's space
        EXPECT_EQ(tree->offset_in_ancestor(leaf, leaf), std::nullopt);
        NodeId other = child_of(tree->root(), true);
        tree->node_mut(other)->frame = Rect {};
        EXPECT_EQ(tree->offset_in_ancestor(leaf, other), std::nullopt);
    }

    TEST_F(GestureTargetTest, FocusedFlagCoversWrappersAndDescent)
    {
        NodeId outer = child_of(tree->root());
        NodeId node = child_of(outer);
        NodeId inner = child_of(node);
        NodeId widget = child_of(inner, true);
        NodeId below = child_of(widget);
        tree->set_focused(node, true);
        for (NodeId n : { outer, node, inner, widget })
            EXPECT_EQ(tree->node(n)->focused, 1);
        EXPECT_EQ(tree->node(below)->focused, 0); // the descent stops at the widget
        EXPECT_EQ(core_state().focused_node, node);
        NodeId other = child_of(tree->root(), true);
        tree->set_focused(other, false);
        EXPECT_EQ(core_state().focused_node, node);
        tree->record_focus(node, false);
        EXPECT_EQ(tree->node(widget)->focused, 0);
        EXPECT_EQ(core_state().focused_node, std::nullopt);
    }

    TEST_F(GestureTargetTest, EnableGestureRegistersOnceAndWarns)
    {
        NodeId button = make("zub.button", true);
        tree->append_child(tree->root(), button);
        tree->node_mut(button)->element_id = "save \"it\"";
        NodeId wrapper = make("zub.container", false);
        tree->append_child(tree->root(), wrapper);
        tree->reparent(button, wrapper);
        std::string text;
        {
            zub::testing::StderrCapture capture;
            zub::log::init_logging();
            zub::log::set_max_level(zub::log::Level::Warn);
            tree->enable_gesture(wrapper, GestureKind::Tap);
            tree->enable_gesture(wrapper, GestureKind::Tap);
            tree->enable_gesture(wrapper, GestureKind::Pan);
            NodeId two = child_of(tree->root());
            child_of(two, true);
            child_of(two, true);
            tree->enable_gesture(two, GestureKind::Pinch);
            EXPECT_EQ(tree->gesture_registrations(two), std::vector { GestureKind::Pinch });
            tree->set_focusable(two, true);
            tree->hit_slop(two, Insets { 1, 2, 3, 4 });
            text = capture.text();
        }
        EXPECT_EQ(tree->gesture_registrations(wrapper), (std::vector { GestureKind::Tap, GestureKind::Pan }));
        EXPECT_EQ(widget_of(button).gestures, (std::vector { GestureKind::Tap, GestureKind::Pan }));
        std::string button_warning = "tap gesture attached to native button " + button.to_string()
            + " (id: Some(\"save \\\"it\\\"\")): use .action(...)";
        EXPECT_NE(text.find(button_warning), std::string::npos) << text;
        size_t warnings = 0;
        for (size_t at = text.find("native button"); at != std::string::npos;
             at = text.find("native button", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, 2u) << "each Tap call warns, Pan does not";
        EXPECT_NE(
            text.find("enable_gesture(Pinch) found no native view under the target node"), std::string::npos);
        EXPECT_NE(text.find("set_focusable found no native view under the target node"), std::string::npos);
        EXPECT_NE(text.find("hit_slop found no native view under the target node"), std::string::npos);
        Insets kept = tree->hit_slop_insets(NodeId { 99, 1 });
        EXPECT_EQ(kept.top + kept.leading + kept.bottom + kept.trailing, 0.0);
    }

    TEST_F(GestureTargetTest, InputSettingsReachTheWidget)
    {
        NodeId wrapper = child_of(tree->root());
        NodeId widget = child_of(wrapper, true);
        tree->hit_slop(wrapper, Insets { 1, 2, 3, 4 });
        EXPECT_EQ(widget_of(widget).hit_slop.trailing, 4.0);
        EXPECT_EQ(tree->hit_slop_insets(wrapper).leading, 2.0);
        tree->enable_gesture(wrapper, GestureKind::Drag);
        tree->set_drag_axis(wrapper, DragAxis::Vertical);
        EXPECT_EQ(widget_of(widget).drag_axis, DragAxis::Vertical);
        ASSERT_TRUE(gesture_state_snapshot(wrapper));
        EXPECT_TRUE(gesture_state_snapshot(wrapper)->has_drag) << "registered with the recognisers";
        EXPECT_EQ(gesture_state_snapshot(wrapper)->drag_axis, DragAxis::Vertical);
        tree->set_focusable(wrapper, true);
        EXPECT_TRUE(widget_of(widget).focusable);
        tree->focus(wrapper, true);
        EXPECT_TRUE(widget_of(widget).wants_focus);
        tree->remove_node(wrapper);
        EXPECT_EQ(tree->side_entries(wrapper), 0u);
        EXPECT_FALSE(has_gesture_state(wrapper));
    }

}
}
