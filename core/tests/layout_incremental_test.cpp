#include "layout_sample_page.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace zub::core;
using namespace zub::core::testing;

namespace {

// The nodes a change of `leaf` may reach: its ancestors and the subtree of the card holding it (the
// card's stacks pass their new sizes down to its other children).
std::unordered_set<NodeId, NodeIdHash> reach_of(FakeLayoutTree& tree, NodeId leaf, NodeId card)
{
    std::unordered_set<NodeId, NodeIdHash> reach;
    for (NodeId at = leaf; !at.is_null(); at = tree.node(at).parent)
        reach.insert(at);
    std::vector<NodeId> stack { card };
    while (!stack.empty()) {
        NodeId at = stack.back();
        stack.pop_back();
        reach.insert(at);
        for (NodeId child : tree.node(at).children)
            stack.push_back(child);
    }
    return reach;
}

TEST(IncrementalLayout, OneLeafChangeReMeasuresOnlyItsAncestors)
{
    FakeLayoutTree tree;
    SamplePage page = build_sample_page(tree);
    EXPECT_GE(tree.size(), 1990u);
    EXPECT_LE(tree.size(), 2100u);
    tree.layout_root(page.root, 1000, 700);
    int cold = tree.total_layout_measures();
    EXPECT_GE(cold, static_cast<int>(tree.size())) << "a cold pass measures every node";
    Rect grid_frame = *tree.node(page.grid).frame;

    // A second pass with nothing changed is answered from the caches.
    tree.reset_counters();
    tree.layout_root(page.root, 1000, 700);
    EXPECT_EQ(tree.total_layout_measures(), 0);

    tree.reset_counters();
    change_sample_leaf(tree, page.leaf, 20, 24);
    tree.layout_root(page.root, 1000, 700);
    auto reach = reach_of(tree, page.leaf, page.card);
    int remeasured = 0;
    for (NodeId id : tree.ids()) {
        int measures = tree.node(id).layout_measures;
        if (!reach.count(id)) {
            EXPECT_EQ(measures, 0) << "node " << id.key() << " outside the changed card was re-measured";
        }
        remeasured += measures;
    }
    EXPECT_GT(tree.node(page.leaf).layout_measures, 0);
    EXPECT_LE(remeasured, static_cast<int>(reach.size()) * 4) << "at most one per cache entry";
    EXPECT_LT(remeasured, cold / 20);

    // The taller text made its card taller: everything below moved down by the difference.
    Rect moved = *tree.node(page.grid).frame;
    EXPECT_EQ(moved.y, grid_frame.y + 7);
    EXPECT_EQ(moved.height, grid_frame.height);
}

}
