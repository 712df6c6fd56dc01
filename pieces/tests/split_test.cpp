#include <cmath>
#include <string>
#include <vector>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/pieces/split.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/spec/node_updates.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::reactive::Signal;
    using zub::spec::SplitUpdate;

    // Records what reached the split's node ("orientation N" or "fraction F") and the portable
    // divider ("divider N").
    class SplitTest : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_update = [this](HeadlessWidget&, const PropsValue& props) {
                if (const auto* line = props.get<zub::spec::DividerProps>())
                    sent.push_back("divider " + std::to_string(line->orientation));
                else if (const auto* update = props.get<SplitUpdate>())
                    sent.push_back(update->tag == SplitUpdate::Tag::Orientation
                            ? "orientation " + std::to_string(update->orientation)
                            : "fraction " + number_text(update->fraction));
                else
                    sent.push_back("other");
            };
            toolkit->on_create_props = [this](HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* split = props.get<zub::spec::SplitProps>())
                    created[widget.node_key] = *split;
                if (const auto* pane = props.get<zub::spec::SplitPaneProps>())
                    pane_index[widget.node_key] = pane->pane;
            };
        }
        void native() { toolkit->support.push_back({ zub::core::Cap::Split, zub::core::Support::Native }); }
        NodeId build_split(Split split) { return build_piece(boxed(std::move(split)), root()); }
        Split panes() { return split(leaf_piece("zub.label", &first), leaf_piece("zub.label", &second)); }
        const zub::spec::SplitProps& created_props(NodeId split) { return created.at(split.key()); }
        void report(NodeId node, NativeEvent event)
        {
            post(node, std::move(event));
            zub::core::pump_events();
            zub::reactive::drain_effects();
        }
        zub::core::Rect frame_of(NodeId node) { return *tree->frame(node); }

        std::vector<std::string> sent;
        std::map<uint64_t, zub::spec::SplitProps> created;
        std::map<uint64_t, uint8_t> pane_index;
        NodeId first {}, second {};
    };

    TEST_F(SplitTest, TheNativeSplitIsOneNodeWithTwoPanesThatHoldThePanes)
    {
        native();
        NodeId node = build_split(panes().min_pane(30));
        ASSERT_EQ(tree->node(node)->kind, "zub.split");
        EXPECT_TRUE(tree->node(node)->layout_boundary);
        EXPECT_TRUE(tree->node(node)->traits.expand_width && tree->node(node)->traits.expand_height);
        const zub::spec::SplitProps& props = created_props(node);
        EXPECT_EQ(props.fraction, 0.5); // no position given
        EXPECT_EQ(props.min_pane_size, 30.0);
        EXPECT_EQ(props.orientation, 0);
        std::vector<NodeId> children = tree->node(node)->children;
        ASSERT_EQ(children.size(), 2u);
        for (uint8_t index = 0; index < 2; ++index) {
            EXPECT_EQ(tree->node(children[index])->kind, "zub.split_pane");
            EXPECT_EQ(pane_index.at(children[index].key()), index);
        }
        EXPECT_EQ(tree->node(children[0])->children, std::vector<NodeId> { first });
        EXPECT_EQ(tree->node(children[1])->children, std::vector<NodeId> { second });
        EXPECT_TRUE(sent.empty()) << "the build sends nothing beyond the props";
    }

    TEST_F(SplitTest, TheBoundPositionOpensClampedAndFollowsTheSignal)
    {
        native();
        struct Case {
            const char* name;
            double opening;
            double opened_at;
            double later;
            std::vector<std::string> later_sent;
        };
        const Case cases[] = {
            { "in range", 0.3, 0.3, 0.6, { "fraction 0.6" } },
            { "above one", 1.7, 1.0, 2.0, { "fraction 1" } },
            { "below zero", -0.4, 0.0, 0.25, { "fraction 0.25" } },
            { "NaN opens at 0", NaN, 0.0, 0.5, { "fraction 0.5" } },
            { "the same value again", 0.4, 0.4, 0.4, {} },
        };
        for (const Case& c : cases) {
            Signal<double> position = Signal<double>::create(c.opening);
            NodeId node = build_split(panes().position(Binding<double>::from_signal(position)));
            EXPECT_EQ(created_props(node).fraction, c.opened_at) << c.name;
            sent.clear();
            position.set(c.later);
            zub::reactive::drain_effects();
            EXPECT_EQ(sent, c.later_sent) << c.name;
        }
    }

    TEST_F(SplitTest, ANaNPositionIsSentOnEveryRun)
    {
        native();
        Signal<double> position = Signal<double>::create(0.5);
        Signal<int> tick = Signal<int>::create(0);
        build_split(panes().position(Binding<double> { [position, tick] {
                                                          tick.get();
                                                          return position.get();
                                                      },
            [position](double v) { position.set(v); } }));
        position.set(NaN);
        zub::reactive::drain_effects();
        tick.set(1);
        zub::reactive::drain_effects();
        EXPECT_EQ(sent.size(), 2u);
    }

    TEST_F(SplitTest, ADraggedDividerWritesTheSignalOnceAndIsNotSentBack)
    {
        native();
        Signal<double> position = Signal<double>::create(0.5);
        int writes = 0;
        zub::reactive::Effect::create_plain([&] {
            position.get();
            ++writes;
        });
        NodeId node = build_split(panes().position(Binding<double>::from_signal(position)));
        writes = 0;

        report(node, NativeEvent::value_changed(0.3));
        EXPECT_DOUBLE_EQ(position.get_untracked(), 0.3);
        EXPECT_EQ(writes, 1);
        EXPECT_TRUE(sent.empty()) << "no echo to the native divider";

        // A report out of range is clamped; a report the model already holds writes nothing.
        report(node, NativeEvent::value_changed(1.4));
        EXPECT_EQ(position.get_untracked(), 1.0);
        report(node, NativeEvent::value_changed(1.0 + 5e-7));
        EXPECT_EQ(writes, 2);
        EXPECT_TRUE(sent.empty());

        // The application moves the divider: within 1e-6 of the report it is already there.
        position.set(1.0 - 5e-7);
        zub::reactive::drain_effects();
        EXPECT_TRUE(sent.empty()) << "within the tolerance of the report";
        position.set(1.0 - 2e-6);
        zub::reactive::drain_effects();
        EXPECT_EQ(sent, std::vector<std::string> { "fraction 0.999998" }) << "just past the tolerance";
        sent.clear();
        position.set(0.7);
        zub::reactive::drain_effects();
        EXPECT_EQ(sent, std::vector<std::string> { "fraction 0.7" });
    }

    TEST_F(SplitTest, OrientationChangesAreSentOnceEach)
    {
        native();
        Signal<uint8_t> orientation = Signal<uint8_t>::create(1);
        NodeId node = build_split(panes().orientation(ValueSource<uint8_t>::from_signal(orientation)));
        EXPECT_EQ(created_props(node).orientation, 1);
        for (uint8_t value : { uint8_t(1), uint8_t(0), uint8_t(0), uint8_t(1) }) {
            orientation.set(value);
            zub::reactive::drain_effects();
        }
        EXPECT_EQ(sent, (std::vector<std::string> { "orientation 0", "orientation 1" }));
    }

    TEST_F(SplitTest, APaneTakesTheSizeItsWidgetReports)
    {
        native();
        NodeId node = build_split(panes());
        NodeId pane = tree->node(node)->children[1];
        report(pane, NativeEvent::resized(120, 260));
        EXPECT_EQ(frame_of(pane), (zub::core::Rect { 0, 0, 120, 260 }));
        report(pane, NativeEvent::resized(90, 200));
        EXPECT_EQ(frame_of(pane), (zub::core::Rect { 0, 0, 90, 200 }));
    }

    TEST_F(SplitTest, ThePortableLayoutSharesTheExtentByTheFractionWithinTheMinimum)
    {
        struct Case {
            const char* name;
            double fraction, extent, min_pane;
            double first, second;
        };
        const Case cases[] = {
            { "clamped up to the minimum", 0.1, 209, 50, 50, 150 },
            { "clamped down to the minimum", 0.9, 209, 50, 150, 50 },
            { "inside the bounds", 0.5, 209, 50, 100, 100 },
            { "halves round away from zero", 0.5, 10, 0, 1, 0 },
            { "no room for both minimums", 0.1, 109, 60, 10, 90 },
            { "no room at all", 0.5, 5, 0, 0, 0 },
            { "NaN reads as 0", NaN, 109, 0, 0, 100 },
        };
        for (const Case& c : cases) {
            auto [first_length, second_length] = portable_pane_lengths(c.fraction, c.extent, c.min_pane);
            EXPECT_EQ(first_length, c.first) << c.name;
            EXPECT_EQ(second_length, c.second) << c.name;
        }
    }

    TEST_F(SplitTest, ThePortableSplitPlacesItsPanesAndFollowsTheDividerDrag)
    {
        Signal<double> position = Signal<double>::create(0.25);
        Signal<uint8_t> orientation = Signal<uint8_t>::create(0);
        NodeId holder = build_split(panes()
                                        .position(Binding<double>::from_signal(position))
                                        .orientation(ValueSource<uint8_t>::from_signal(orientation))
                                        .min_pane(50));
        EXPECT_EQ(tree->node(holder)->kind, "zub.layout");
        std::vector<NodeId> children = tree->node(holder)->children;
        ASSERT_EQ(children.size(), 3u);
        NodeId divider_node = children[1];
        EXPECT_EQ(tree->find_by_id(SPLIT_DIVIDER_ID), std::optional<NodeId>(divider_node));
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        // The root is 400 × 300: 391 for the panes.
        EXPECT_EQ(frame_of(first), (zub::core::Rect { 0, 0, 98, 300 }));
        EXPECT_EQ(frame_of(divider_node), (zub::core::Rect { 98, 0, 9, 300 }));
        EXPECT_EQ(frame_of(second), (zub::core::Rect { 107, 0, 293, 300 }));

        // A drag 39.1 to the right from 0.25 moves the divider by a tenth of the space.
        report(divider_node, NativeEvent::drag(100, 10, 0, 0, 0));
        report(divider_node, NativeEvent::drag(139.1, 10, 39.1, 0, 1));
        EXPECT_NEAR(position.get_untracked(), 0.35, 1e-12);
        EXPECT_EQ(frame_of(first), (zub::core::Rect { 0, 0, 137, 300 }));
        // Far past the end: held by the second pane's minimum.
        report(divider_node, NativeEvent::drag(500, 10, 400, 0, 2));
        EXPECT_NEAR(position.get_untracked(), 1.0 - 50.0 / 391.0, 1e-12);
        EXPECT_EQ(frame_of(second), (zub::core::Rect { 350, 0, 50, 300 }));

        // Stacked: the same fraction of the height; only the divider's line turns (level).
        EXPECT_EQ(tree->node(divider_node)->kind, "zub.divider");
        position.set(0.5);
        orientation.set(1);
        zub::reactive::drain_effects();
        EXPECT_EQ(frame_of(first), (zub::core::Rect { 0, 0, 400, 146 }));
        EXPECT_EQ(frame_of(divider_node), (zub::core::Rect { 0, 146, 400, 9 }));
        EXPECT_EQ(frame_of(second), (zub::core::Rect { 0, 155, 400, 145 }));
        EXPECT_EQ(sent, std::vector<std::string> { "divider 0" });

        // Another stacked value keeps the line; side by side again turns it upright, and a drag
        // now runs along the width.
        orientation.set(2);
        zub::reactive::drain_effects();
        orientation.set(0);
        zub::reactive::drain_effects();
        EXPECT_EQ(sent, (std::vector<std::string> { "divider 0", "divider 1" }));
        report(divider_node, NativeEvent::drag(100, 10, 0, 0, 0));
        report(divider_node, NativeEvent::drag(100, 49.1, 0, 39.1, 1));
        EXPECT_NEAR(position.get_untracked(), 0.5, 1e-12) << "a drag across the axis moves nothing";
        report(divider_node, NativeEvent::drag(139.1, 10, 39.1, 0, 1));
        EXPECT_NEAR(position.get_untracked(), 0.6, 1e-12);
    }

}
}
