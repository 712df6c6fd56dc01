#include "test_support.hpp"

#include <zub/core/environment/launch_env.hpp>

namespace zub::core::testing {
namespace {

    using ScrollTest = TreeTest;

    TEST_F(ScrollTest, ScrollToEdgesAndOffsets)
    {
        std::vector<HeadlessToolkit::Reveal>& revealed = toolkit->reveals;
        NodeId scroll = make("zub.scroll", true);
        tree->append_child(tree->root(), scroll);
        tree->node_mut(scroll)->frame = Rect { 0, 0, 200, 100 };
        tree->node_mut(scroll)->content_size = Size { 500, 800 };
        const bool rtl = locale_is_right_to_left();
        struct Case {
            const char* name;
            ScrollTarget target;
            Rect expected;
        };
        const Case cases[] = {
            { "top", { ScrollTarget::Top {} }, { 0, 0, 1, 1 } },
            { "bottom", { ScrollTarget::Bottom {} }, { 0, 799, 1, 1 } },
            { "leading", { ScrollTarget::Leading {} }, { rtl ? 499.0 : 0.0, 0, 1, 1 } },
            { "trailing", { ScrollTarget::Trailing {} }, { rtl ? 0.0 : 499.0, 0, 1, 1 } },
            { "offset", { ScrollTarget::Offset { 30, 40 } }, { 30, 40, 200, 100 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            revealed.clear();
            EXPECT_TRUE(tree->scroll_to(scroll, c.target, false));
            ASSERT_EQ(revealed.size(), 1u);
            EXPECT_EQ(revealed[0].key, scroll.key());
            EXPECT_EQ(revealed[0].rect, c.expected);
        }
        // Without a content size the frame is the extent.
        tree->node_mut(scroll)->content_size.reset();
        revealed.clear();
        tree->scroll_to(scroll, { ScrollTarget::Bottom {} }, false);
        EXPECT_EQ(revealed.at(0).rect, (Rect { 0, 99, 1, 1 }));

        NodeId label = make("zub.label", true);
        NodeId viewless = make("zub.scroll", false);
        EXPECT_FALSE(tree->scroll_to(label, { ScrollTarget::Top {} }, false));
        EXPECT_FALSE(tree->scroll_to(viewless, { ScrollTarget::Top {} }, false));
        tree->remove_node(scroll);
        EXPECT_FALSE(tree->scroll_to(scroll, { ScrollTarget::Top {} }, false));
    }

    TEST_F(ScrollTest, RevealAddsNativeOriginsUpToTheScrollContainer)
    {
        std::vector<HeadlessToolkit::Reveal>& revealed = toolkit->reveals;
        NodeId scroll = make("zub.scroll", true);
        tree->append_child(tree->root(), scroll);
        NodeId box = make("zub.stack", true);
        tree->append_child(scroll, box);
        NodeId mid = make("zub.container", false);
        tree->append_child(box, mid);
        NodeId leaf = make("zub.label", true);
        tree->append_child(mid, leaf);
        tree->node_mut(box)->frame = Rect { 0, 300, 200, 400 };
        tree->node_mut(mid)->frame = Rect { 7, 7, 10, 10 }; // view-less: not added
        tree->node_mut(leaf)->frame = Rect { 10, 20, 50, 30 };
        EXPECT_TRUE(tree->scroll_reveal(leaf, true));
        ASSERT_EQ(revealed.size(), 1u);
        EXPECT_EQ(revealed[0].key, scroll.key());
        EXPECT_EQ(revealed[0].rect, (Rect { 10, 320, 50, 30 }));

        NodeId outside = make("zub.label", true);
        tree->append_child(tree->root(), outside);
        tree->node_mut(outside)->frame = Rect { 0, 0, 1, 1 };
        EXPECT_FALSE(tree->scroll_reveal(outside, false)) << "no enclosing scroll container";
        NodeId unplaced = make("zub.label", true);
        tree->append_child(box, unplaced);
        EXPECT_FALSE(tree->scroll_reveal(unplaced, false)) << "an unplaced node";
    }

}
}
