#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zub/core/layout/grid_layout.hpp>
#include <zub/core/layout/lanes_layout.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/form.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/spec/node_props.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::Rect;
    using zub::core::Size;

    // Leaves whose kind names their size (and baseline): "w×h" and "w×h@b".
    class LayoutContainers : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_create = [this](HeadlessWidget& widget) {
                auto found = shapes.find(widget.kind);
                if (found == shapes.end())
                    return;
                widget.natural = found->second.size;
                widget.baseline = found->second.baseline;
            };
        }
        struct Shape {
            Size size;
            std::optional<double> baseline;
        };
        // A leaf of the given size; its kind is made up from the size.
        BoxedPiece sized(double w, double h, std::optional<double> baseline = std::nullopt)
        {
            std::string kind = "zub.test." + number_text(w) + "x" + number_text(h)
                + (baseline ? "@" + number_text(*baseline) : "");
            shapes[kind] = { { w, h }, baseline };
            kinds.push_back(kind);
            std::string_view stored = kinds.back();
            return make_piece([this, stored](NodeId parent) { return leaf(parent, stored); });
        }
        void layout()
        {
            zub::core::with_tree([](zub::core::NativeTree& t) {
                t.invalidate_all_layout();
                t.request_layout();
                t.flush_layout();
            });
        }
        Rect frame(NodeId node)
        {
            return zub::core::with_tree_call(&zub::core::NativeTree::frame, node).value();
        }
        std::vector<NodeId> children_of(NodeId id) { return tree->node(id)->children; }
        // The root places only its first child: each case starts from an empty root.
        void clear()
        {
            for (NodeId child : children_of(root()))
                zub::core::with_tree_call(&zub::core::NativeTree::remove_node, child);
        }
        std::string kind_of(NodeId id) { return std::string(tree->node(id)->kind); }
        // Built inside a frame `width` wide, so the container is offered that width.
        NodeId in_width(double width, BoxedPiece piece)
        {
            NodeId frame_node = Decorated(std::move(piece))
                                    .frame_size(FrameSize { NumberSource(width), std::nullopt })
                                    .build(root());
            return children_of(frame_node).at(0);
        }

        std::map<std::string, Shape> shapes;
        std::deque<std::string> kinds;
    };

    TEST_F(LayoutContainers, AlignmentsPlaceChildrenAcrossTheAxis)
    {
        struct Case {
            const char* name;
            StackAxis axis;
            CrossAlignment alignment;
            std::vector<double> cross; // the cross-axis offset of each child
            double cross_size;
        };
        // A row of 20 × 10 (baseline 8), 20 × 30 (baseline 20) and 20 × 16 (none); a column of
        // 20, 40 and 30 wide children, 10 high.
        const Case cases[] = {
            { "row, start", StackAxis::Horizontal, CrossAlignment::Start, { 0, 0, 0 }, 30 },
            { "row, centre", StackAxis::Horizontal, CrossAlignment::Centre, { 10, 0, 7 }, 30 },
            { "row, end", StackAxis::Horizontal, CrossAlignment::End, { 20, 0, 14 }, 30 },
            { "row, baselines; the child without one centred", StackAxis::Horizontal,
                CrossAlignment::Baseline, { 12, 0, 7 }, 30 },
            { "column, start", StackAxis::Vertical, CrossAlignment::Start, { 0, 0, 0 }, 40 },
            { "column, centre", StackAxis::Vertical, CrossAlignment::Centre, { 10, 0, 5 }, 40 },
            { "column, end", StackAxis::Vertical, CrossAlignment::End, { 20, 0, 10 }, 40 },
            { "column, baseline centres", StackAxis::Vertical, CrossAlignment::Baseline, { 10, 0, 5 }, 40 },
        };
        for (const Case& c : cases) {
            bool across = c.axis == StackAxis::Horizontal;
            std::vector<BoxedPiece> list;
            if (across)
                list = children(sized(20, 10, 8.0), sized(20, 30, 20.0), sized(20, 16));
            else
                list = children(sized(20, 10), sized(40, 10), sized(30, 10));
            NodeId node = build_piece(
                boxed(Container(c.axis, std::move(list)).spacing(5.0).alignment(c.alignment)), root());
            layout();
            std::vector<NodeId> kids = children_of(node);
            ASSERT_EQ(kids.size(), 3u) << c.name;
            for (size_t i = 0; i < 3; ++i) {
                Rect f = frame(kids[i]);
                EXPECT_EQ(across ? f.y : f.x, c.cross[i]) << c.name << " child " << i;
                EXPECT_EQ(across ? f.x : f.y, double(i) * (across ? 25.0 : 15.0)) << c.name << " child " << i;
            }
            Rect own = frame(node);
            EXPECT_EQ(across ? own.height : own.width, c.cross_size) << c.name;
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, node);
        }
    }

    TEST_F(LayoutContainers, AFailingChildKeepsTheNodeAndEarlierSiblingsAndReleasesTheRest)
    {
        struct Case {
            const char* name;
            std::function<BoxedPiece(std::vector<BoxedPiece>)> make;
        };
        const Case cases[] = {
            { "column", [](std::vector<BoxedPiece> list) { return boxed(column_of(std::move(list))); } },
            { "row", [](std::vector<BoxedPiece> list) { return boxed(row_of(std::move(list))); } },
            { "wrapping row",
                [](std::vector<BoxedPiece> list) { return boxed(OverflowRow(1, std::move(list))); } },
            { "grid", [](std::vector<BoxedPiece> list) { return boxed(Grid(std::move(list))); } },
            { "grid row", [](std::vector<BoxedPiece> list) { return boxed(GridRow(std::move(list))); } },
            { "lanes", [](std::vector<BoxedPiece> list) { return boxed(Lanes(std::move(list))); } },
            { "layers", [](std::vector<BoxedPiece> list) { return boxed(Layers(std::move(list))); } },
        };
        for (const Case& c : cases) {
            auto later = std::make_shared<int>(0);
            std::weak_ptr<int> watch = later;
            bool later_built = false;
            std::vector<BoxedPiece> list = children(sized(10, 10), sized(10, 10),
                make_piece([](NodeId) -> NodeId { zub::panic("third child failed"); }),
                make_piece([&later_built, later](NodeId parent) {
                    later_built = true;
                    return parent;
                }));
            later.reset();
            BoxedPiece piece = c.make(std::move(list));
            size_t before = children_of(root()).size();
            EXPECT_THROW(build_piece(std::move(piece), root()), zub::Panic) << c.name;
            EXPECT_FALSE(later_built) << c.name;
            EXPECT_TRUE(watch.expired()) << c.name << ": the unbuilt sibling is released";
            std::vector<NodeId> top = children_of(root());
            ASSERT_EQ(top.size(), before + 1) << c.name << ": the container node stays";
            EXPECT_EQ(children_of(top.back()).size(), 2u) << c.name << ": the two built children stay";
        }
    }

    TEST_F(LayoutContainers, EvenColumnsFitAsManyWidestChildrenAsTheWidthHolds)
    {
        struct Case {
            double width;
            std::vector<double> x;
            double last_y;
        };
        // Widest child 100, spacing 10: floor((330 + 10) / 110) = 3 columns; 50 holds 1. Lines
        // are 20 high and 4 apart.
        const Case cases[] = {
            { 330, { 0, 110, 220, 0 }, 24 },
            { 50, { 0, 0, 0, 0 }, 72 },
        };
        for (const Case& c : cases) {
            NodeId row = in_width(c.width,
                boxed(OverflowRow(Overflow::EvenColumns,
                    children(sized(100, 20), sized(60, 20), sized(80, 20), sized(30, 20)))
                          .spacing(10.0)
                          .line_spacing(4.0)));
            layout();
            std::vector<NodeId> kids = children_of(row);
            ASSERT_EQ(kids.size(), 4u);
            for (size_t i = 0; i < kids.size(); ++i)
                EXPECT_EQ(frame(kids[i]).x, c.x[i]) << c.width << " child " << i;
            EXPECT_EQ(frame(kids[3]).y, c.last_y) << c.width;
            clear();
        }
    }

    TEST_F(LayoutContainers, LanesDealTilesIntoTheShortestLaneOrInTurn)
    {
        struct Case {
            const char* name;
            bool balanced;
            double second_height;
            size_t third_lane;
            double third_y;
        };
        // Two lanes in 210 points with spacing 10: each 100 wide. The third tile goes to the lane
        // that is lower by more than 0.5, near-ties to the first.
        const Case cases[] = {
            { "balanced, 100 vs 99.6", true, 99.6, 0, 110 },
            { "balanced, 100 vs 99.4", true, 99.4, 1, 109.4 },
            { "in turn", false, 50, 0, 110 },
        };
        for (const Case& c : cases) {
            NodeId node = in_width(210,
                boxed(lanes(sized(70, 100), sized(70, c.second_height), sized(70, 30))
                          .lane_count(2)
                          .spacing(10.0)
                          .balanced(c.balanced)));
            EXPECT_TRUE(tree->node(node)->traits.expand_width) << c.name;
            layout();
            std::vector<NodeId> kids = children_of(node);
            Rect third = frame(kids[2]);
            EXPECT_EQ(third.x, double(c.third_lane) * 110.0) << c.name;
            EXPECT_EQ(third.y, c.third_y) << c.name << ": the lane's spacing when no row spacing is set";
            EXPECT_EQ(third.width, 100.0) << c.name;
            EXPECT_EQ(frame(kids[1]).x, 110.0) << c.name;
            clear();
        }

        // A lane width at or below 0 keeps the configured count; a row spacing of its own
        // separates the tiles of a lane.
        for (double lane_width : { 0.0, -5.0 }) {
            NodeId node = in_width(320,
                boxed(lanes(sized(10, 40), sized(10, 40), sized(10, 40), sized(10, 40))
                          .lane_width(lane_width)
                          .lane_count(3)
                          .spacing(10.0)
                          .row_spacing(2.0)));
            layout();
            std::vector<NodeId> kids = children_of(node);
            EXPECT_EQ(frame(kids[2]).x, 220.0) << lane_width;
            EXPECT_EQ(frame(kids[3]).x, 0.0) << lane_width;
            EXPECT_EQ(frame(kids[3]).y, 42.0) << lane_width;
            EXPECT_EQ(frame(node).height, 82.0) << lane_width;
            clear();
        }
    }

    TEST_F(LayoutContainers, LayersStackChildrenInTheAlignedCornerOfTheLargestBox)
    {
        struct Case {
            uint8_t alignment;
            Rect wide;
            Rect tall;
        };
        const Case cases[] = {
            { 0, { 0, 0, 100, 20 }, { 0, 0, 40, 60 } },
            { 4, { 0, 20, 100, 20 }, { 30, 0, 40, 60 } },
            { 8, { 0, 40, 100, 20 }, { 60, 0, 40, 60 } },
        };
        for (const Case& c : cases) {
            NodeId node
                = build_piece(boxed(layers(sized(100, 20), sized(40, 60)).alignment(c.alignment)), root());
            layout();
            EXPECT_EQ(frame(node).width, 100.0) << int(c.alignment);
            EXPECT_EQ(frame(node).height, 60.0) << int(c.alignment);
            std::vector<NodeId> kids = children_of(node);
            EXPECT_EQ(frame(kids[0]), c.wide) << int(c.alignment);
            EXPECT_EQ(frame(kids[1]), c.tall) << int(c.alignment);
            zub::core::with_tree_call(&zub::core::NativeTree::remove_node, node);
        }
    }

    TEST_F(LayoutContainers, GridRowsShareColumnsAndOtherChildrenSpanTheGrid)
    {
        NodeId first_row;
        NodeId node = build_piece(boxed(grid(grid_row(sized(50, 20), sized(30, 10)), sized(120, 4),
                                      grid_row(sized(20, 10), sized(60, 30)).alignment(2))
                                            .row_spacing(6.0)
                                            .column_spacing(8.0)
                                            .alignment(0)),
            root());
        std::vector<NodeId> rows = children_of(node);
        ASSERT_EQ(rows.size(), 3u);
        first_row = rows[0];
        EXPECT_EQ(kind_of(node), "zub.container");
        EXPECT_EQ(kind_of(first_row), "zub.layout");
        const zub::core::LayoutTraits& unset = tree->node(first_row)->traits;
        EXPECT_TRUE(unset.is_grid_row);
        EXPECT_EQ(unset.row_alignment, 255) << "an unset row alignment stays unset for the grid";
        auto* row_stack = dynamic_cast<zub::core::StackLayout*>(tree->node(first_row)->layout.get());
        ASSERT_NE(row_stack, nullptr);
        EXPECT_EQ(row_stack->config().cross_alignment, CrossAlignment::Centre);
        EXPECT_EQ(row_stack->config().spacing, 0.0);
        EXPECT_EQ(tree->node(rows[2])->traits.row_alignment, 2);
        EXPECT_FALSE(tree->node(rows[1])->traits.is_grid_row);
        ASSERT_NE(dynamic_cast<zub::core::GridLayout*>(tree->node(node)->layout.get()), nullptr);

        layout();
        // Columns 50 and 60 wide, 8 apart; rows 20, 4 and 30 high, 6 apart. The grid places the
        // cells of its rows itself.
        std::vector<NodeId> first = children_of(rows[0]);
        std::vector<NodeId> last = children_of(rows[2]);
        EXPECT_EQ(frame(first[1]).x, 58.0);
        EXPECT_EQ(frame(last[1]).x, 58.0);
        EXPECT_EQ(frame(rows[1]).y, 26.0);
        EXPECT_EQ(frame(rows[1]).width, 120.0) << "a child that is no row spans the grid";
        EXPECT_EQ(frame(last[1]).y, 36.0);
        // The bottom-aligned row puts its short cell at the bottom of the row; the unset one
        // leaves it to the grid's top alignment.
        EXPECT_EQ(frame(last[0]).y, 56.0);
        EXPECT_EQ(frame(first[1]).y, 0.0);
    }

    TEST_F(LayoutContainers, ACardTakesTheOfferedWidthAroundItsPaddedColumn)
    {
        struct Case {
            double offered;
            double card_width;
        };
        // Content 200 wide (228 with the padding) in a card offered more or just that.
        const Case cases[] = { { 300, 300 }, { 228, 228 } };
        for (const Case& c : cases) {
            NodeId card_node = in_width(c.offered, boxed(card(sized(200, 20), sized(120, 30))));
            EXPECT_EQ(kind_of(card_node), "zub.container");
            EXPECT_TRUE(tree->node(card_node)->traits.expand_width);
            layout();
            ASSERT_EQ(children_of(card_node).size(), 1u) << "the padding node alone";
            NodeId padding = children_of(card_node)[0];
            NodeId inner = children_of(padding).at(0);
            auto* stack = dynamic_cast<zub::core::StackLayout*>(tree->node(inner)->layout.get());
            ASSERT_NE(stack, nullptr);
            EXPECT_EQ(stack->config().spacing, 10.0);
            EXPECT_EQ(frame(card_node).width, c.card_width) << c.offered;
            EXPECT_EQ(frame(padding).width, c.card_width) << c.offered;
            EXPECT_EQ(frame(inner).x, 14.0);
            EXPECT_EQ(frame(inner).y, 14.0);
            // 28 taller than its column (20 + 10 + 30).
            EXPECT_EQ(frame(inner).height, 60.0);
            EXPECT_EQ(frame(card_node).height, 88.0) << c.offered;
            EXPECT_EQ(frame(children_of(inner)[1]).y, 30.0);
            clear();
        }
    }

    TEST_F(LayoutContainers, AListOfOneTypeBuildsInListOrder)
    {
        std::vector<Label> labels;
        for (const char* text : { "one", "two", "three" })
            labels.push_back(label(text));
        std::vector<std::string> seen;
        toolkit->on_create_props = [&](HeadlessWidget&, const PropsValue& props) {
            if (const auto* l = props.get<zub::spec::LabelProps>())
                seen.push_back(l->text);
        };
        NodeId node = build_piece(boxed(row_of(children_from(std::move(labels)))), root());
        EXPECT_EQ(seen, (std::vector<std::string> { "one", "two", "three" }));
        EXPECT_EQ(children_of(node).size(), 3u);
        NodeId empty = build_piece(boxed(column_of(children_from(std::vector<Label> {}))), root());
        EXPECT_TRUE(children_of(empty).empty());
    }

}
}
