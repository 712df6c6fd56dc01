#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/motion/animation.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing::visual_modifiers_test {
namespace {

    using zub::core::Size;
    using zub::reactive::Signal;

    class VisualModifiers : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            toolkit->on_create_props = [this](zub::core::HeadlessWidget& widget, const PropsValue& props) {
                if (const auto* decoration = props.get<zub::spec::DecorationProps>())
                    created[widget.node_key] = *decoration;
            };
        }
        // The props a decoration container was created with.
        zub::spec::DecorationProps created_props(NodeId node) { return created.at(node.key()); }
        size_t calls(std::string_view hook) { return toolkit->count(hook); }
        std::map<uint64_t, zub::spec::DecorationProps> created;
    };

    TEST_F(VisualModifiers, SurfacesCarryTheirStyleRadiusAndClipAndNothingElse)
    {
        struct Case {
            const char* name;
            std::function<Decorated(BoxedPiece)> decorate;
            double radius;
            uint8_t style;
        };
        const Case cases[] = {
            { "card", [](BoxedPiece p) { return Decorated(std::move(p)).card(); }, 10.0, 0 },
            { "background surface",
                [](BoxedPiece p) { return Decorated(std::move(p)).surface(SurfaceStyle::Background, 6.0); },
                6.0, 1 },
        };
        naturals["zub.label"] = Size { 100, 20 };
        for (const Case& c : cases) {
            NodeId label;
            NodeId node = c.decorate(leaf_piece("zub.label", &label)).build(root());
            EXPECT_EQ(tree->kind(node), "zub.container") << c.name;
            zub::spec::DecorationProps props = created_props(node);
            zub::spec::DecorationProps expected;
            expected.corner_radius = c.radius;
            expected.native_style = c.style;
            expected.clip = true;
            EXPECT_EQ(props, expected) << c.name;
            tree->place_node(node, zub::core::Rect { 0, 0, 300, 80 }, false, 0, 0);
            EXPECT_EQ(tree->frame(label), (zub::core::Rect { 0, 0, 300, 80 }))
                << c.name << ": the piece fills it";
        }
    }

    TEST_F(VisualModifiers, OpacityAndTransformApplyOnceWhenFixedAndOnEveryChangeWhenComputed)
    {
        toolkit->clear_calls();
        Decorated(leaf_piece("zub.label")).opacity(0.5).build(root());
        EXPECT_EQ(calls("set_widget_opacity"), 1u) << "a fixed opacity still applies once";
        Decorated(leaf_piece("zub.label")).transform(zub::spec::Transform {}).build(root());
        EXPECT_EQ(calls("set_widget_transform"), 1u) << "the identity still applies once";

        toolkit->clear_calls();
        Signal<double> alpha = Signal<double>::create(0.2);
        Decorated(leaf_piece("zub.label")).opacity(NumberSource::from_signal(alpha)).build(root());
        struct Step {
            double value;
            size_t calls;
        };
        const Step steps[] = { { 0.2, 1 }, { 1.7, 2 }, { 1.7, 2 }, { NaN, 3 }, { NaN, 4 }, { 0.2, 5 } };
        for (const Step& step : steps) {
            alpha.set(step.value);
            zub::reactive::drain_effects();
            EXPECT_EQ(calls("set_widget_opacity"), step.calls) << step.value;
        }
    }

    TEST_F(VisualModifiers, TransformClosuresBuildTheirTransformFromTheirNumbers)
    {
        Signal<double> angle = Signal<double>::create(0.0);
        std::optional<zub::spec::Transform> sent;
        zub::spec::Transform value
            = rotation_transform(NumberSource::from_signal(angle)).evaluate_untracked();
        EXPECT_EQ(value, zub::spec::Transform {});
        angle.set(90.0);
        value = rotation_transform(NumberSource::from_signal(angle)).evaluate_untracked();
        zub::spec::Transform rotated;
        rotated.rotation = 90.0;
        EXPECT_EQ(value, rotated);

        int reads = 0;
        TransformSource scaled = scale_transform(NumberSource::dynamic([&] {
            ++reads;
            return reads == 1 ? 2.0 : 3.0;
        }));
        zub::spec::Transform s = scaled.evaluate_untracked();
        EXPECT_EQ(reads, 2) << "the factor is read once per axis";
        EXPECT_EQ(s.scale_x, 2.0);
        EXPECT_EQ(s.scale_y, 3.0);

        zub::spec::Transform moved = offset_transform(4.0, -2.0).evaluate_untracked();
        EXPECT_EQ(moved.translate_x, 4.0);
        EXPECT_EQ(moved.translate_y, -2.0);
        EXPECT_EQ(moved.anchor_x, 0.5);
    }

    TEST_F(VisualModifiers, RadiusTokensAndSingleValueBackgrounds)
    {
        const std::pair<RadiusToken, double> tokens[] = { { RadiusToken::XS, 4 }, { RadiusToken::S, 6 },
            { RadiusToken::M, 10 }, { RadiusToken::L, 14 }, { RadiusToken::XL, 20 } };
        for (auto [token, pixels] : tokens) {
            NodeId node = Decorated(leaf_piece("zub.label")).corner_radius_token(token).build(root());
            zub::spec::DecorationProps props = created_props(node);
            EXPECT_EQ(props.corner_radius, pixels);
            EXPECT_TRUE(props.clip);
            EXPECT_EQ(props.native_style, 255);
        }
        zub::spec::Color black = zub::spec::Color::rgba(0, 0, 0);
        for (double width : { 0.0, -1.0, NaN })
            EXPECT_FALSE(border_background(black, width).evaluate_untracked().border) << width;
        std::optional<zub::spec::BackgroundBorder> border
            = border_background(black, 2.0).evaluate_untracked().border;
        ASSERT_TRUE(border);
        EXPECT_EQ(border->width, 2.0);
        Background capsule
            = radius_background(CornerRadius { RadiusKind::Fraction, 1.0 }).evaluate_untracked();
        EXPECT_EQ(capsule.radius_kind, RadiusKind::Fraction);
        EXPECT_EQ(capsule.radius, 1.0);
    }

    TEST_F(VisualModifiers, AComputedFillSendsOnlyChangedPaints)
    {
        zub::spec::Paint red = zub::spec::Paint::solid(zub::spec::Color::rgba(1, 0, 0));
        zub::spec::Paint blue = zub::spec::Paint::solid(zub::spec::Color::rgba(0, 0, 1));
        Signal<zub::spec::Paint> paint = Signal<zub::spec::Paint>::create(red);
        NodeId node = Decorated(leaf_piece("zub.label"))
                          .fill(ValueSource<zub::spec::Paint>::from_signal(paint))
                          .build(root());
        EXPECT_EQ(created_props(node).fill, red);
        EXPECT_TRUE(take_updates().empty()) << "the built fill is the one applied last";
        paint.set(red);
        zub::reactive::drain_effects();
        EXPECT_TRUE(take_updates().empty());
        paint.set(blue);
        zub::reactive::drain_effects();
        EXPECT_EQ(take_updates(), std::vector<std::string> { "decoration fill" });
    }

    TEST_F(VisualModifiers, AnAnimationIsSetOnItsNodeBeforeThePieceIsBuilt)
    {
        zub::core::Animation spring;
        spring.curve = zub::core::Animation::SPRING;
        spring.first = 0.36;
        spring.second = 0.74;
        std::optional<zub::core::Animation> seen;
        NodeId node = Decorated(make_piece([&](NodeId parent) {
            seen = tree->node(parent)->animation;
            return leaf(parent, "zub.label");
        }))
                          .animation(spring)
                          .build(root());
        EXPECT_EQ(tree->kind(node), "zub.layout");
        EXPECT_EQ(seen, spring);
    }

}
}
