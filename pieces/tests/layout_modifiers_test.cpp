#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/layout/stack_layout.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing::layout_modifiers_test {
namespace {

    using zub::core::HeadlessToolkit;
    using zub::core::Rect;
    using zub::core::Size;
    using zub::core::SizeProposal;
    using zub::reactive::Signal;

    constexpr double INF = std::numeric_limits<double>::infinity();

    // A child of a fixed size that remembers what it was offered.
    class Sized final : public zub::core::Layout {
    public:
        explicit Sized(Size size, std::vector<SizeProposal>* offers)
            : m_size(size)
            , m_offers(offers)
        {
        }
        Size measure(
            zub::core::LayoutHost&, const std::vector<NodeId>&, const SizeProposal& proposal) override
        {
            m_offers->push_back(proposal);
            return m_size;
        }
        void place(zub::core::LayoutHost&, const std::vector<NodeId>&, const Rect&) override { }

    private:
        Size m_size;
        std::vector<SizeProposal>* m_offers;
    };

    class LayoutModifiers : public PieceTest {
    protected:
        // A widget-backed leaf of the size, recording its offers.
        BoxedPiece sized(Size size, NodeId* built = nullptr)
        {
            return make_piece([this, size, built](NodeId parent) {
                zub::core::NewNode node;
                node.kind = "zub.container";
                node.layout = std::make_shared<Sized>(size, &offers);
                node.create_native = true;
                NodeId id = zub::core::append_new_node(parent, std::move(node));
                if (built)
                    *built = id;
                return id;
            });
        }
        // A piece that builds nothing under its parent.
        BoxedPiece nothing()
        {
            return make_piece([](NodeId parent) { return parent; });
        }
        void place(NodeId node, double width, double height)
        {
            tree->place_node(node, Rect { 0, 0, width, height }, false, 0, 0);
        }
        Rect placed(NodeId node) { return *HeadlessToolkit::widget(tree->node(node)->native_view).frame; }
        double widget_opacity(NodeId node)
        {
            return HeadlessToolkit::widget(tree->node(node)->native_view).opacity;
        }
        std::vector<SizeProposal> offers;
    };

    bool same(const SizeProposal& a, const SizeProposal& b)
    {
        return a.width == b.width && a.height == b.height;
    }

    TEST_F(LayoutModifiers, SizesAndOffersFollowEachModifiersRules)
    {
        struct Case {
            const char* name;
            std::function<Decorated(BoxedPiece)> decorate;
            SizeProposal offered;
            Size measured;
            SizeProposal child_offer;
        };
        auto with = [](auto method) { return std::function<Decorated(BoxedPiece)>(method); };
        const Case cases[] = {
            { "padding 8, 12, 8, 12", with([](BoxedPiece p) {
                 return Decorated(std::move(p)).padding(EdgeInsets { 8, 12, 8, 12 });
             }),
                { 300.0, 200.0 }, { 124, 36 }, { 276.0, 184.0 } },
            { "padding larger than the offer offers 0 × 0", with([](BoxedPiece p) {
                 return Decorated(std::move(p)).padding(EdgeInsets { 30, 30, 30, 30 });
             }),
                { 40.0, 40.0 }, { 160, 80 }, { 0.0, 0.0 } },
            { "padding by a spacing step",
                with([](BoxedPiece p) { return Decorated(std::move(p)).padding(Space::XL); }), {},
                { 148, 68 }, {} },
            { "maximum width 1120 unoffered offers 1120",
                with([](BoxedPiece p) { return Decorated(std::move(p)).max_width(1120.0); }), {}, { 100, 20 },
                { 1120.0, std::nullopt } },
            { "maximum width 50 narrower than the child",
                with([](BoxedPiece p) { return Decorated(std::move(p)).max_width(50.0); }), { 300.0, 200.0 },
                { 50, 20 }, { 50.0, 200.0 } },
            { "minimum width 132 offered 100",
                with([](BoxedPiece p) { return Decorated(std::move(p)).min_width(132.0); }),
                { 100.0, std::nullopt }, { 132, 20 }, { 132.0, std::nullopt } },
            { "minimum height 44 offered 30",
                with([](BoxedPiece p) { return Decorated(std::move(p)).min_height(44.0); }),
                { std::nullopt, 30.0 }, { 100, 44 }, { std::nullopt, 44.0 } },
            { "aspect 2 offered 300 × 100",
                with([](BoxedPiece p) { return Decorated(std::move(p)).aspect_ratio(2.0); }),
                { 300.0, 100.0 }, { 200, 100 }, {} },
            { "aspect 2 offered 100 × 300",
                with([](BoxedPiece p) { return Decorated(std::move(p)).aspect_ratio(2.0); }),
                { 100.0, 300.0 }, { 100, 50 }, {} },
            { "height 120 offered 300 × 500",
                with([](BoxedPiece p) { return Decorated(std::move(p)).height(120.0); }), { 300.0, 500.0 },
                { 100, 120 }, { 300.0, 120.0 } },
            { "width 80 unoffered", with([](BoxedPiece p) { return Decorated(std::move(p)).width(80.0); }),
                {}, { 80, 20 }, { 80.0, std::nullopt } },
            { "frame −5 × ∞ is 0 × 0",
                with([](BoxedPiece p) { return Decorated(std::move(p)).frame(-5.0, INF); }), { 300.0, 200.0 },
                { 0, 0 }, { 0.0, 0.0 } },
            { "frame NaN × 0 is 0 × 0",
                with([](BoxedPiece p) { return Decorated(std::move(p)).frame(NaN, 0.0); }), {}, { 0, 0 },
                { 0.0, 0.0 } },
        };
        for (const Case& c : cases) {
            offers.clear();
            NodeId node = c.decorate(sized({ 100, 20 })).build(root());
            EXPECT_EQ(tree->kind(node), "zub.layout") << c.name;
            EXPECT_EQ(tree->measure_node(node, c.offered), c.measured) << c.name;
            bool aspect = std::string_view(c.name).starts_with("aspect");
            if (!aspect) {
                ASSERT_FALSE(offers.empty()) << c.name;
                EXPECT_TRUE(same(offers.back(), c.child_offer))
                    << c.name << ": offered " << offers.back().width.value_or(-1) << " × "
                    << offers.back().height.value_or(-1);
            }
        }
    }

    TEST_F(LayoutModifiers, PlacementPutsTheChildWhereTheModifierSays)
    {
        struct Case {
            const char* name;
            std::function<Decorated(BoxedPiece)> decorate;
            Size child;
            Size bounds;
            Rect expected;
        };
        auto with = [](auto method) { return std::function<Decorated(BoxedPiece)>(method); };
        const Case cases[] = {
            { "padding", with([](BoxedPiece p) {
                 return Decorated(std::move(p)).padding(EdgeInsets { 8, 12, 8, 12 });
             }),
                { 100, 20 }, { 300, 200 }, { 12, 8, 100, 20 } },
            { "align centre",
                with([](BoxedPiece p) { return Decorated(std::move(p)).align(Alignment::Center); }),
                { 50, 20 }, { 200, 100 }, { 75, 40, 50, 20 } },
            { "align centre trailing",
                with([](BoxedPiece p) { return Decorated(std::move(p)).align(Alignment::Trailing); }),
                { 50, 20 }, { 200, 100 }, { 150, 40, 50, 20 } },
            { "align bottom trailing",
                with([](BoxedPiece p) { return Decorated(std::move(p)).align(Alignment::BottomTrailing); }),
                { 50, 20 }, { 200, 100 }, { 150, 80, 50, 20 } },
            { "align a larger child at the origin",
                with([](BoxedPiece p) { return Decorated(std::move(p)).align(Alignment::Center); }),
                { 300, 120 }, { 200, 100 }, { 0, 0, 300, 120 } },
            { "minimum width 132 in 100",
                with([](BoxedPiece p) { return Decorated(std::move(p)).min_width(132.0); }), { 40, 20 },
                { 100, 50 }, { 0, 0, 132, 20 } },
            { "minimum height 44 in 30",
                with([](BoxedPiece p) { return Decorated(std::move(p)).min_height(44.0); }), { 40, 20 },
                { 100, 30 }, { 0, 0, 40, 44 } },
            { "maximum width 300, child 400",
                with([](BoxedPiece p) { return Decorated(std::move(p)).max_width(300.0); }), { 400, 20 },
                { 500, 50 }, { 0, 0, 300, 20 } },
        };
        for (const Case& c : cases) {
            NodeId child;
            NodeId node = c.decorate(sized(c.child, &child)).build(root());
            place(node, c.bounds.width, c.bounds.height);
            EXPECT_EQ(placed(child), c.expected) << c.name;
        }
    }

    TEST_F(LayoutModifiers, LeadingPaddingLandsOnTheRightInRightToLeftLayout)
    {
        NodeId child;
        NodeId node = Decorated(sized({ 100, 20 }, &child)).padding(EdgeInsets { 0, 12, 0, 0 }).build(root());
        tree->set_layout_direction(node, zub::core::LayoutDirection::RightToLeft);
        place(node, 300, 50);
        EXPECT_EQ(placed(child).x, 300.0 - 12.0 - 100.0) << "12 pixels stay free at the right edge";
    }

    TEST_F(LayoutModifiers, MinimumHeightsBelowZeroAndNaNCountAsZero)
    {
        for (double height : { -10.0, NaN, 0.0, 180.0 }) {
            NodeId node = Decorated(nothing()).min_height(height).build(root());
            EXPECT_EQ(tree->measure_node(node, {}), (Size { 0, height > 0 ? height : 0.0 })) << height;
        }
        Signal<double> height = Signal<double>::create(-5.0);
        NodeId node = Decorated(nothing()).min_height(NumberSource::from_signal(height)).build(root());
        EXPECT_EQ(tree->measure_node(node, {}), (Size { 0, 0 }));
        height.set(NaN);
        zub::reactive::drain_effects();
        EXPECT_EQ(tree->measure_node(node, {}), (Size { 0, 0 }));
        height.set(30.0);
        zub::reactive::drain_effects();
        EXPECT_EQ(tree->measure_node(node, {}), (Size { 0, 30 }));
    }

    TEST_F(LayoutModifiers, AFixedRatioThatCannotKeepAShapeMakesNoNode)
    {
        for (double ratio : { 0.0, -1.0, INF, NaN }) {
            NodeId child;
            NodeId node = Decorated(sized({ 100, 20 }, &child)).aspect_ratio(ratio).build(root());
            EXPECT_EQ(node, child) << ratio;
        }
        Signal<double> ratio = Signal<double>::create(0.0);
        NodeId child;
        NodeId node = Decorated(sized({ 100, 20 }, &child))
                          .aspect_ratio(NumberSource::from_signal(ratio))
                          .build(root());
        EXPECT_NE(node, child) << "a computed ratio keeps its node whatever it yields";
        ratio.set(2.0);
        zub::reactive::drain_effects();
        EXPECT_EQ(tree->measure_node(node, SizeProposal { std::nullopt, 100.0 }), (Size { 200, 100 }));
    }

    TEST_F(LayoutModifiers, AFrameBoundsMeasurementOnlyWhenBothSizesAreFixed)
    {
        Signal<double> width = Signal<double>::create(100.0);
        struct Case {
            const char* name;
            FrameSize size;
            bool boundary;
        };
        const Case cases[] = {
            { "both fixed", FrameSize { 100.0, 50.0 }, true },
            { "both fixed at nonsense", FrameSize { -5.0, INF }, true },
            { "width only", FrameSize { 100.0, std::nullopt }, false },
            { "computed width", FrameSize { NumberSource::from_signal(width), 50.0 }, false },
        };
        for (const Case& c : cases) {
            NodeId node = Decorated(sized({ 10, 10 })).frame_size(c.size).build(root());
            EXPECT_EQ(tree->node(node)->layout_boundary != 0, c.boundary) << c.name;
        }
    }

    TEST_F(LayoutModifiers, AGrowingChildWithAWeightNotAbove0SharesAsWeight1)
    {
        struct Case {
            const char* name;
            double first;
            double second;
            double first_width; // of 300, no spacing
        };
        const Case cases[] = {
            { "equal weights", 1.0, 1.0, 150 },
            { "zero counts as one", 0.0, 1.0, 150 },
            { "negative counts as one", -3.0, 1.0, 150 },
            { "NaN counts as one", NaN, 1.0, 150 },
            { "one to three", 1.0, 3.0, 75 },
        };
        for (const Case& c : cases) {
            zub::core::StackLayout::Config config;
            config.axis = zub::core::StackAxis::Horizontal;
            NodeId row
                = zub::core::append_new_layout_node(root(), std::make_shared<zub::core::StackLayout>(config));
            NodeId first, second;
            Decorated(sized({ 0, 20 }, &first)).flex_with(Flex { c.first, true, false }).build(row);
            Decorated(sized({ 0, 20 }, &second)).flex_with(Flex { c.second, true, false }).build(row);
            place(row, 300, 20);
            EXPECT_EQ(placed(first).width, c.first_width) << c.name;
            EXPECT_EQ(placed(second).width, 300 - c.first_width) << c.name;
        }
    }

    TEST_F(LayoutModifiers, ReservedTextKeepsTheNodeAsLargeAsTheHiddenText)
    {
        naturals["zub.label"] = Size { 120, 18 };
        NodeId content;
        NodeId node = Decorated(sized({ 40, 20 }, &content)).reserve_text_str("88, 88").build(root());
        ASSERT_EQ(tree->child_count(node), 2u);
        NodeId sizing = tree->node(node)->children[1];
        EXPECT_EQ(tree->kind(sizing), "zub.label");
        EXPECT_EQ(tree->measure_node(node, {}), (Size { 120, 20 })) << "the wider text, the taller content";
        place(node, 120, 20);
        EXPECT_EQ(placed(content), (Rect { 0, 0, 120, 20 }));
        EXPECT_EQ(placed(sizing), (Rect { 0, 0, 0, 0 }));
        EXPECT_EQ(widget_opacity(sizing), 0.0);
        EXPECT_EQ(accessibility_of(sizing).hidden, 1);
        EXPECT_EQ(accessibility_of(sizing).second_flag, 1);

        Signal<std::string> text = Signal<std::string>::create("12:00");
        Decorated(sized({ 40, 20 })).reserve_text(TextSource::from_signal(text)).build(root());
        take_updates();
        text.set("12:00");
        zub::reactive::drain_effects();
        EXPECT_TRUE(take_updates().empty());
        text.set("23:59:59");
        zub::reactive::drain_effects();
        EXPECT_EQ(take_updates(), std::vector<std::string> { "label text 23:59:59" });
    }

    TEST_F(LayoutModifiers, TheHiddenTextTakesTheTextStyleFoundDownTheInnerPiece)
    {
        std::vector<zub::spec::LabelProps> made;
        toolkit->on_create_props = [&made](HeadlessWidget&, const PropsValue& props) {
            if (const auto* label = props.get<zub::spec::LabelProps>())
                made.push_back(*label);
        };
        auto style = [](uint16_t lines, uint8_t code) {
            zub::core::TextStyle s;
            s.line_limit = lines;
            s.style = code;
            return s;
        };
        struct Case {
            const char* name;
            std::optional<zub::core::TextStyle> inner_style;
            bool wrapped; // the style sits on a padding node above the piece
            uint32_t font;
            uint32_t lines;
        };
        const Case cases[] = {
            { "no style anywhere: the body style", std::nullopt, false, zub::spec::Font::Body, 0 },
            { "the piece's Title 3", style(0, 3), false, zub::spec::Font::Title3, 0 },
            { "a Headline of two lines", style(2, 4), false, zub::spec::Font::Headline, 2 },
            { "down a padding node", style(1, 5), true, zub::spec::Font::Subheadline, 1 },
            { "a code that names no text style", style(0, 200), false, zub::spec::Font::Body, 0 },
        };
        for (const Case& c : cases) {
            Decorated inner(sized({ 40, 20 }));
            if (c.wrapped)
                std::move(inner).padding(2.0); // in place: the builder methods return the builder itself
            if (c.inner_style)
                std::move(inner).text_style(*c.inner_style);
            made.clear();
            Decorated(std::move(inner).into_piece()).reserve_text_str("88:88").build(root());
            ASSERT_EQ(made.size(), 1u) << c.name;
            EXPECT_EQ(made[0].text, "88:88") << c.name;
            EXPECT_EQ(made[0].font.font.tag, c.font) << c.name;
            EXPECT_EQ(made[0].max_lines, c.lines) << c.name;
        }
    }

    // Measures as its first child and counts its own measurements: a cached measurement means no
    // invalidation reached it from below.
    class Counting final : public zub::core::Layout {
    public:
        explicit Counting(int* count)
            : m_count(count)
        {
        }
        Size measure(zub::core::LayoutHost& host, const std::vector<NodeId>& children,
            const SizeProposal& proposal) override
        {
            ++*m_count;
            return children.empty() ? Size {} : host.measure_child(children[0], proposal);
        }
        void place(zub::core::LayoutHost&, const std::vector<NodeId>&, const Rect&) override { }

    private:
        int* m_count;
    };

    TEST_F(LayoutModifiers, ComputedValuesApplyOnlyOnChangeAndNeverRebuild)
    {
        int measured = 0;
        auto settle = [&] {
            zub::reactive::drain_effects();
            return measured;
        };
        Signal<double> width = Signal<double>::create(100.0);
        NodeId holder = zub::core::append_new_layout_node(root(), std::make_shared<Counting>(&measured));
        NodeId child;
        NodeId node = Decorated(sized({ 10, 10 }, &child))
                          .frame_size(FrameSize { NumberSource::from_signal(width), 40.0 })
                          .build(holder);
        EXPECT_EQ(tree->measure_node(holder, {}), (Size { 100, 40 }));
        uint64_t created = 0;
        toolkit->on_create = [&created](HeadlessWidget&) { ++created; };
        int before = measured;
        width.set(100.0);
        settle();
        EXPECT_EQ(tree->measure_node(holder, {}), (Size { 100, 40 }));
        EXPECT_EQ(measured, before) << "the same value invalidates nothing";
        width.set(150.0);
        settle();
        EXPECT_EQ(tree->measure_node(holder, {}), (Size { 150, 40 }));
        EXPECT_EQ(measured, before + 1) << "one invalidation";
        EXPECT_EQ(created, 0u) << "no node is rebuilt";
        EXPECT_EQ(tree->node(node)->children, (std::vector<NodeId> { child }));

        int padded_measured = 0;
        Signal<EdgeInsets> insets = Signal<EdgeInsets>::create(EdgeInsets { 1, 1, 1, 1 });
        NodeId padded_holder
            = zub::core::append_new_layout_node(root(), std::make_shared<Counting>(&padded_measured));
        Decorated(sized({ 10, 10 })).padding(Padding::from_signal(insets)).build(padded_holder);
        EXPECT_EQ(tree->measure_node(padded_holder, {}), (Size { 12, 12 }));
        struct Step {
            EdgeInsets insets;
            int measurements;
        };
        const Step steps[] = {
            { { 1, 1, 1, 1 }, 1 }, // equal: nothing
            { { 2, 1, 1, 1 }, 2 },
            { { NaN, 1, 1, 1 }, 3 },
            { { NaN, 1, 1, 1 }, 4 }, // a NaN never equals: applied again
            { { 2, 1, 1, 1 }, 5 },
            { { 2, 1, 1, 1 }, 5 },
        };
        for (const Step& step : steps) {
            insets.set(step.insets);
            zub::reactive::drain_effects();
            tree->measure_node(padded_holder, {});
            EXPECT_EQ(padded_measured, step.measurements) << step.insets.top;
        }
    }

}
}
