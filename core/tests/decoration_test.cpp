#include "test_support.hpp"

#include <zub/core/automation/element_id_base.hpp>

namespace zub::core::testing {
namespace {

    TEST(ElementIdBase, FamilyBeforeTheFirstSingleColon)
    {
        struct Case {
            const char* id;
            const char* base;
        };
        const Case cases[] = {
            { "row:3", "row" },
            { "a::b:c", "a::b" },
            { ":x", "" },
            { "plain", "plain" },
            { "zub::sidebar_toggle", "zub::sidebar_toggle" },
            { "a:::b", "a::" },
            { "", "" },
            { "row:", "row" },
            { "::", "::" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(element_id_base(c.id), c.base) << c.id;
    }

    // A layout that asks for a fixed size whatever it is offered, and records the offered width.
    class FixedLayout final : public Layout {
    public:
        FixedLayout(double w, double h)
            : size { w, h }
        {
        }
        Size measure(LayoutHost&, const std::vector<NodeId>&, const SizeProposal& p) override
        {
            offered_width = p.width;
            offered_height = p.height;
            return size;
        }
        void place(LayoutHost&, const std::vector<NodeId>&, const Rect&) override { }
        Size size;
        std::optional<double> offered_width, offered_height;
    };

    class DecorationTest : public TreeTest {
    protected:
        NodeId popover_root(double w, double h, std::shared_ptr<FixedLayout>* out = nullptr)
        {
            auto layout = std::make_shared<FixedLayout>(w, h);
            if (out)
                *out = layout;
            NewNode spec;
            spec.kind = "zub.container";
            spec.create_native = true;
            spec.layout = layout;
            return tree->create_node(std::move(spec));
        }
        NodeId anchor()
        {
            NodeId a = make("zub.button", true);
            tree->append_child(tree->root(), a);
            return a;
        }
    };

    TEST_F(DecorationTest, ElementIdsFeedANeverShrinkingCatalogue)
    {
        NodeId a = make("zub.label", true);
        NodeId b = make("zub.label", false);
        NodeId c = make("zub.label", true);
        tree->set_element_id(a, "b");
        tree->set_element_id(b, "a");
        tree->set_element_id(c, "b:1");
        tree->set_element_id(c, "cell:7");
        EXPECT_EQ(tree->element_ids(), (std::vector<std::string> { "a", "b", "cell" }));
        EXPECT_EQ(tree->element_id(c), "cell:7");
        EXPECT_EQ(tree->node(c)->accessibility.identifier, "cell:7");
        EXPECT_EQ(widget_of(c).accessibility.identifier, "cell:7");
        tree->remove_node(a);
        tree->remove_node(b);
        tree->remove_node(c);
        tree->set_element_id(c, "stale:1"); // a stale node adds nothing
        EXPECT_EQ(tree->element_ids(), (std::vector<std::string> { "a", "b", "cell" }));
    }

    TEST_F(DecorationTest, AccessibilityMergeAndCanvasText)
    {
        NodeId canvas = make("zub.canvas", true);
        AccessibilityProps first;
        first.label = "Chart";
        first.role = 4;
        first.role_level = 2;
        first.hidden = 1;
        first.selected = 1;
        tree->set_accessibility(canvas, first);
        EXPECT_EQ(tree->node(canvas)->piece.text, "Chart");
        AccessibilityProps second;
        second.value = "42%"; // role 0 keeps the role and its level; flags are or-ed; selected 2 keeps
        tree->set_accessibility(canvas, second);
        const AccessibilityProps& merged = tree->node(canvas)->accessibility;
        EXPECT_EQ(merged.label, "Chart");
        EXPECT_EQ(merged.value, "42%");
        EXPECT_EQ(merged.role, 4);
        EXPECT_EQ(merged.role_level, 2);
        EXPECT_EQ(merged.hidden, 1);
        EXPECT_EQ(merged.selected, 1);
        EXPECT_EQ(tree->node(canvas)->piece.text, "42%");
        EXPECT_EQ(widget_of(canvas).accessibility.value, "42%");
    }

    TEST_F(DecorationTest, TooltipLandsOnTheWidgetOwnerAndReturnsWithTheElementId)
    {
        NodeId wrapper = make("zub.container", false);
        tree->append_child(tree->root(), wrapper);
        NodeId label = make("zub.label", true);
        tree->append_child(wrapper, label);
        tree->set_tooltip(wrapper, "Help");
        EXPECT_EQ(widget_of(label).tooltip, "Help");
        EXPECT_EQ(tree->node(label)->tooltip, "Help");
        EXPECT_FALSE(tree->node(wrapper)->tooltip_set);
        widget_of(label).tooltip.clear();
        tree->set_element_id(label, "help");
        EXPECT_EQ(widget_of(label).tooltip, "Help");
        tree->set_tooltip(label, "");
        EXPECT_EQ(tree->node(label)->tooltip, std::nullopt);
    }

    TEST_F(DecorationTest, PopoverSizeFollowsTheWindow)
    {
        struct Case {
            const char* name;
            double window_w, window_h, content_w, content_h;
            Size expected;
        };
        const Case cases[] = {
            { "wide window, tall content", 1000, 700, 500, 900, { 320, 676 } },
            { "small content", 1000, 700, 100, 50, { 100, 50 } },
            { "narrow window", 200, 100, 500, 500, { 176, 76 } },
            { "window under the margin", 10, 10, 500, 500, { 1, 1 } },
            { "empty content", 1000, 700, 0, 0, { 1, 1 } },
            { "NaN content", 1000, 700, std::nan(""), 20, { 1, 20 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            tree->set_viewport_size(c.window_w, c.window_h);
            NodeId a = anchor();
            std::shared_ptr<FixedLayout> layout;
            NodeId p = popover_root(c.content_w, c.content_h, &layout);
            ASSERT_TRUE(tree->present_popover(a, p));
            EXPECT_EQ(widget_of(p).size_request, c.expected);
            EXPECT_EQ(layout->offered_width, std::min(320.0, std::max(1.0, c.window_w - 24)));
            EXPECT_EQ(layout->offered_height, std::nullopt);
            const RootEntry& entry = tree->roots().back();
            EXPECT_EQ(entry.root, p);
            EXPECT_EQ(entry.anchor, a);
            EXPECT_EQ((Size { entry.width, entry.height }), c.expected);
            tree->dismiss_popover(a, p);
            EXPECT_EQ(tree->roots().size(), 1u);
        }
    }

    TEST_F(DecorationTest, PopoverPresentAndDismissRules)
    {
        NodeId a = anchor();
        NodeId p = popover_root(100, 100);
        NodeId q = popover_root(100, 100);
        NodeId viewless = make("zub.container", false);
        EXPECT_FALSE(tree->present_popover(viewless, p)) << "an anchor without a widget";
        EXPECT_FALSE(tree->present_popover(a, viewless)) << "a popover root without a widget";
        ASSERT_TRUE(tree->present_popover(a, p));
        EXPECT_FALSE(tree->present_popover(a, q)) << "one popover per anchor";
        EXPECT_EQ(toolkit->count("present_popover"), 1u);

        // Dismissing another popover than the anchor's removes that popover's nodes only.
        tree->dismiss_popover(a, q);
        EXPECT_FALSE(tree->contains_node(q));
        EXPECT_EQ(tree->roots().size(), 2u);
        EXPECT_EQ(toolkit->count("dismiss_popover"), 0u);

        // The window grows: the next pass gives the popover a new size.
        tree->set_viewport_size(200, 100);
        tree->flush_layout();
        EXPECT_EQ(widget_of(p).size_request, (Size { 100, 76 }));

        tree->dismiss_popover(a, p);
        EXPECT_FALSE(tree->contains_node(p));
        EXPECT_EQ(tree->roots().size(), 1u);
        EXPECT_EQ(toolkit->count("dismiss_popover"), 1u);
        NodeId again = popover_root(10, 10);
        EXPECT_TRUE(tree->present_popover(a, again)) << "the anchor is free again";
        toolkit->popovers_unavailable = true;
        NodeId b = anchor();
        EXPECT_FALSE(tree->present_popover(b, popover_root(10, 10)));
        EXPECT_EQ(tree->roots().size(), 2u);
    }

    TEST_F(DecorationTest, APopoverOfAPopoverSizesToTheWindow)
    {
        tree->set_viewport_size(300, 200);
        NodeId a = anchor();
        NodeId outer = popover_root(100, 100);
        ASSERT_TRUE(tree->present_popover(a, outer));
        NodeId inner_anchor = make("zub.button", true);
        tree->append_child(outer, inner_anchor);
        NodeId inner = popover_root(500, 500);
        ASSERT_TRUE(tree->present_popover(inner_anchor, inner));
        EXPECT_EQ(widget_of(inner).size_request, (Size { 276, 176 })); // not the outer popover's 100 × 100
    }

    TEST_F(DecorationTest, AStaleAnchoredRootDoesNotBreakTheLayoutPass)
    {
        NodeId a = anchor();
        NodeId p = popover_root(50, 50);
        ASSERT_TRUE(tree->present_popover(a, p));
        tree->remove_node(p); // removed without a dismiss
        tree->set_viewport_size(500, 500);
        EXPECT_NO_THROW(tree->flush_layout());
    }

}
}
