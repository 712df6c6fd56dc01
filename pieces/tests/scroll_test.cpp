#include <functional>

#include <zub/pieces/containers.hpp>
#include <zub/pieces/scroll.hpp>

#include "piece_fixture.hpp"

namespace zub::pieces::testing {
namespace {

    using zub::spec::ScrollProps;

    class ScrollPiece : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* scroll = props.get<ScrollProps>(); scroll && widget.kind == "zub.scroll")
                    created.push_back(*scroll);
            };
        }
        std::vector<NodeId> children_of(NodeId id) { return tree->node(id)->children; }
        void lay_out()
        {
            zub::core::with_tree([](zub::core::NativeTree& t) {
                t.invalidate_all_layout();
                t.request_layout();
                t.flush_layout();
            });
        }
        std::vector<ScrollProps> created;
    };

    TEST_F(ScrollPiece, HoldsItsContentAndTakesAllTheRoomItIsOffered)
    {
        NodeId first, second;
        NodeId top = build_piece(
            boxed(scroll(column(leaf_piece("zub.label", &first), leaf_piece("zub.label", &second)))), root());
        const zub::core::Node& node = *tree->node(top);
        EXPECT_EQ(node.kind, "zub.scroll");
        EXPECT_EQ(children_of(root()), std::vector<NodeId> { top });
        ASSERT_EQ(children_of(top).size(), 1u);
        NodeId content = children_of(top)[0];
        EXPECT_EQ(tree->node(content)->kind, "zub.container");
        EXPECT_EQ(children_of(content), (std::vector<NodeId> { first, second }));
        EXPECT_TRUE(node.traits.expand_width);
        EXPECT_TRUE(node.traits.expand_height);
        EXPECT_TRUE(node.layout_boundary);
        ASSERT_TRUE(node.native_view);
        const HeadlessWidget& widget = zub::core::HeadlessToolkit::widget(node.native_view);
        ASSERT_EQ(widget.children.size(), 1u);
        EXPECT_EQ(widget.children[0]->node_key, content.key());
    }

    TEST_F(ScrollPiece, SettingsReachTheCreationRecord)
    {
        struct Case {
            const char* name;
            std::function<Scroll(BoxedPiece)> make;
            std::function<void(ScrollProps&)> expect;
        };
        const Case cases[] = {
            { "defaults: vertical, bars shown, bouncing", [](BoxedPiece c) { return Scroll(std::move(c)); },
                [](ScrollProps&) { } },
            { "horizontal without bars",
                [](BoxedPiece c) { return Scroll(std::move(c)).horizontal().hide_indicators(); },
                [](ScrollProps& p) {
                    p.axis = 1;
                    p.hide_indicators = true;
                } },
            { "snapping steps, no bounce, an option byte",
                [](BoxedPiece c) {
                    return Scroll(std::move(c))
                        .snap(ScrollSnap { ScrollSnap::Kind::Interval, 152.0 })
                        .bounce(0)
                        .scroll_option(7);
                },
                [](ScrollProps& p) {
                    p.snap = ScrollSnap { ScrollSnap::Kind::Interval, 152.0 };
                    p.bounce = 0;
                    p.option = 7;
                } },
            { "zoom range and focus dismissal",
                [](BoxedPiece c) { return Scroll(std::move(c)).zoom_range(0.5, 4.0).dismiss_focus_on_drag(); },
                [](ScrollProps& p) {
                    p.zoom_range = ZoomRange { 0.5, 4.0 };
                    p.dismiss_focus_on_drag = true;
                } },
        };
        for (const Case& c : cases) {
            created.clear();
            NodeId top = build_piece(boxed(c.make(leaf_piece("zub.label"))), root());
            ScrollProps expected;
            EXPECT_EQ(expected.bounce, 2) << "bouncing is on unless turned off";
            c.expect(expected);
            ASSERT_EQ(created.size(), 1u) << c.name;
            EXPECT_EQ(created[0], expected) << c.name;
            auto* layout = dynamic_cast<zub::core::ScrollLayout*>(tree->node(top)->layout.get());
            EXPECT_NE(layout, nullptr) << c.name;
        }
    }

    TEST_F(ScrollPiece, TheContentIsAtLeastAsLongAsTheViewportAndReportsItsExtent)
    {
        // The headless root is 400 × 300; the scroll container fills it.
        struct Case {
            const char* name;
            bool horizontal;
            Insets insets;
            zub::core::Size content_natural;
            zub::core::Rect content_frame;
            zub::core::Size extent;
        };
        const Case cases[] = {
            { "short content is stretched to the viewport", false, {}, { 50, 120 }, { 0, 0, 400, 300 },
                { 400, 300 } },
            { "tall content scrolls", false, {}, { 50, 900 }, { 0, 0, 400, 900 }, { 400, 900 } },
            { "insets surround the content", false, { 10, 20, 30, 40 }, { 50, 900 }, { 20, 10, 340, 900 },
                { 400, 940 } },
            { "a horizontal strip scrolls sideways", true, {}, { 1000, 40 }, { 0, 0, 1000, 300 },
                { 1000, 300 } },
            { "a narrow strip fills the width", true, { 0, 8, 0, 8 }, { 100, 40 }, { 8, 0, 384, 300 },
                { 400, 300 } },
        };
        for (const Case& c : cases) {
            naturals["zub.label"] = c.content_natural;
            NodeId content;
            Scroll piece = scroll(leaf_piece("zub.label", &content)).insets(c.insets);
            if (c.horizontal)
                piece = std::move(piece).horizontal();
            NodeId top = build_piece(boxed(std::move(piece)), root());
            lay_out();
            EXPECT_EQ(*zub::core::with_tree_frame(top), (zub::core::Rect { 0, 0, 400, 300 })) << c.name;
            EXPECT_EQ(*zub::core::with_tree_frame(content), c.content_frame) << c.name;
            const HeadlessWidget& widget = zub::core::HeadlessToolkit::widget(tree->node(top)->native_view);
            ASSERT_TRUE(widget.content_size) << c.name;
            EXPECT_EQ(*widget.content_size, c.extent) << c.name;
            zub::core::with_tree_remove_node(top);
        }
    }

}
}
