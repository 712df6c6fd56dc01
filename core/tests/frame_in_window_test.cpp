// A node's frame in window coordinates: its own frame plus the origins of the widget-owning
// ancestors below the root.

#include <zub/core/tree/window_coordinates.hpp>

#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    class FrameInWindowTest : public TreeTest {
    protected:
        NodeId placed(NodeId parent, bool native, Rect frame, double origin_x = 0, double origin_y = 0)
        {
            NodeId id = make("zub.container", native);
            tree->append_child(parent, id);
            tree->place_node(id, frame, false, origin_x, origin_y);
            return id;
        }
    };

    TEST_F(FrameInWindowTest, AddsTheOriginsOfWidgetOwningAncestorsBelowTheRoot)
    {
        tree->place_node(tree->root(), Rect { 7, 9, 400, 300 }, false, 0, 0);
        NodeId direct = placed(tree->root(), true, { 30, 40, 100, 50 });
        EXPECT_EQ(frame_in_window(*tree, direct), tree->frame(direct))
            << "the root's own origin is not added";

        // A widget at (10, 20), a node without a widget in it (placed in the widget's
        // coordinates), and a node in that one.
        NodeId holder = placed(tree->root(), true, { 10, 20, 200, 200 });
        NodeId plain = placed(holder, false, { 5, 6, 100, 100 });
        NodeId leaf = placed(plain, true, { 1, 2, 30, 10 }, 5, 6);
        EXPECT_EQ(tree->frame(leaf), (Rect { 6, 8, 30, 10 }));
        EXPECT_EQ(frame_in_window(*tree, leaf), (Rect { 16, 28, 30, 10 }));
        EXPECT_EQ(frame_in_window(*tree, plain), (Rect { 15, 26, 100, 100 }));

        NodeId unplaced = make("zub.container", true);
        tree->append_child(holder, unplaced);
        EXPECT_EQ(frame_in_window(*tree, unplaced), std::nullopt)
            << "no frame of its own, none in the window";
        tree->remove_node(leaf);
        EXPECT_EQ(frame_in_window(*tree, leaf), std::nullopt);
    }

}
}
