// The built-in layouts hosted by the real node tree with the headless toolkit: the tree's measure
// cache, mirroring and baselines as the layouts meet them in the application.
#include <zub/core/environment/launch_env.hpp>
#include <zub/core/layout/grid_layout.hpp>
#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/core/layout/wrap_layout.hpp>

#include "test_support.hpp"

namespace zub::core::testing {
namespace {

    class TreeHostedLayout : public TreeTest {
    protected:
        void TearDown() override
        {
            set_right_to_left(false);
            TreeTest::TearDown();
        }
        NodeId container(LayoutRef layout, NodeId parent, LayoutTraits traits = {})
        {
            NewNode spec;
            spec.kind = "zub.layout";
            spec.layout = std::move(layout);
            spec.traits = traits;
            NodeId id = tree->create_node(std::move(spec));
            tree->append_child(parent, id);
            return id;
        }
        NodeId label(NodeId parent, Size natural, std::optional<double> baseline = std::nullopt)
        {
            NewNode spec;
            spec.kind = "zub.label";
            spec.create_native = true;
            spec.layout = std::make_shared<NativeSizeLayout>();
            NodeId id = tree->create_node(std::move(spec));
            widget_of(id).natural = natural;
            widget_of(id).baseline = baseline;
            tree->append_child(parent, id);
            return id;
        }
        Rect frame(NodeId id) { return tree->node(id)->frame.value_or(Rect { -1, -1, -1, -1 }); }
        void lay_out()
        {
            tree->invalidate_all_layout();
            tree->request_layout();
            tree->flush_layout();
        }
    };

    TEST_F(TreeHostedLayout, RowOfLabelsWithSpacerAndBaselines)
    {
        auto row = container(std::make_shared<StackLayout>(
                                 StackLayout::Config { 10, CrossAlignment::Baseline, StackAxis::Horizontal }),
            tree->root());
        auto small = label(row, { 50, 16 }, 12.0);
        LayoutTraits spacer;
        spacer.is_spacer = true;
        container(std::make_shared<RootLayout>(), row, spacer);
        auto big = label(row, { 60, 30 }, 20.0);
        lay_out();
        EXPECT_EQ(frame(small), (Rect { 0, 8, 50, 16 }));
        EXPECT_EQ(frame(big), (Rect { 340, 0, 60, 30 })) << "the spacer takes 400 − 110 − 20";
    }

    TEST_F(TreeHostedLayout, RightToLeftMirrorsThroughTheTree)
    {
        set_right_to_left(true);
        auto row = container(std::make_shared<StackLayout>(
                                 StackLayout::Config { 0, CrossAlignment::Start, StackAxis::Horizontal }),
            tree->root());
        auto wrapper = container(std::make_shared<StackLayout>(StackLayout::Config {}), row);
        label(wrapper, { 200, 10 });
        auto child = label(row, { 30, 10 });
        tree->set_viewport_size(400, 300);
        lay_out();
        // The row is as wide as its content (230) and the root mirrors it to its trailing edge at
        // 400 − 230 = 170; inside it the second child at x = 200 mirrors to 230 − 200 − 30 = 0.
        EXPECT_EQ(frame(row).x, 170);
        EXPECT_EQ(frame(child).x, 170 + 0);
        EXPECT_EQ(frame(wrapper).x, 170 + 30);
    }

    TEST_F(TreeHostedLayout, UnchangedPassesAreAnsweredFromTheCache)
    {
        auto wrap = container(
            std::make_shared<WrapLayout>(WrapLayout::Config { 6, 6, 0, WrapMode::Wrap }), tree->root());
        std::vector<NodeId> chips;
        for (int i = 0; i < 30; ++i)
            chips.push_back(label(wrap, { 40.0 + i % 7 * 5, 20 }));
        lay_out();
        EXPECT_GE(toolkit->count("native_measure"), chips.size());
        EXPECT_EQ(frame(chips[1]).x, 46) << "after the 40 wide first chip and the spacing";
        toolkit->clear_calls();
        tree->request_layout();
        tree->flush_layout();
        EXPECT_EQ(toolkit->count("native_measure"), 0u) << "nothing changed: every answer from the cache";
        EXPECT_EQ(frame(chips[1]).x, 46);
    }

}
}
