#include <cmath>
#include <limits>

#include <zub/core/input/gesture.hpp>
#include <zub/core/layout/size_resolver.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::core::Rect;
    using zub::core::Size;
    using zub::core::SizeProposal;
    using zub::reactive::Signal;

    Background style_of(Background::RadiusKind kind, double radius,
        std::optional<zub::spec::BackgroundShadow> shadow = std::nullopt)
    {
        Background style;
        style.radius_kind = kind;
        style.radius = radius;
        style.shadow = shadow;
        return style;
    }

    class Decorators : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            naturals["zub.label"] = Size { 100, 20 };
        }
        NodeId build(Decorated decorated) { return std::move(decorated).build(root()); }
        void layout()
        {
            tree->request_layout();
            tree->flush_layout();
        }
    };

    TEST_F(Decorators, WrappersNestInPushOrder)
    {
        NodeId label;
        NodeId outer = build(Decorated(leaf_piece("zub.label", &label))
                                 .padding(EdgeInsets { 8, 16, 8, 16 })
                                 .background_record(Background {}, false));
        EXPECT_EQ(tree->kind(outer), "zub.container");
        std::optional<NodeId> middle = tree->first_child(outer);
        ASSERT_TRUE(middle);
        EXPECT_EQ(tree->kind(*middle), "zub.layout");
        EXPECT_EQ(tree->first_child(*middle), label);
    }

    TEST_F(Decorators, TapsTheInnerNodeDoesNotTakeGoToTheWrapper)
    {
        NodeId label;
        NodeId outer
            = build(Decorated(leaf_piece("zub.label", &label)).background_record(Background {}, false));
        tree->enable_gesture(outer, zub::core::GestureKind::Tap);
        EXPECT_EQ(tree->gesture_target(label, zub::core::GestureKind::Tap), outer);
        tree->enable_gesture(label, zub::core::GestureKind::Tap);
        EXPECT_EQ(tree->gesture_target(label, zub::core::GestureKind::Tap), label) << "its own gestures stay";
    }

    TEST_F(Decorators, InPlaceDecoratorsAfterAWrapperApplyToTheWrapperAndHooksRunBetween)
    {
        NodeId label;
        std::vector<std::string> order;
        NodeId outer = build(
            Decorated(leaf_piece("zub.label", &label))
                .hook([&](NodeId id) {
                    EXPECT_EQ(id, label);
                    EXPECT_TRUE(tree->parent(id).has_value());
                    order.push_back("hook, label so far: " + accessibility_of(id).label.value_or("none"));
                })
                .padding(EdgeInsets { 1, 1, 1, 1 })
                .accessibility_label(TextSource("Volume"))
                .on_built([&](NodeId id) { order.push_back("built " + std::string(*tree->kind(id))); }));
        EXPECT_EQ(accessibility_of(outer).label, "Volume");
        EXPECT_EQ(accessibility_of(label).label, std::nullopt);
        EXPECT_EQ(order, (std::vector<std::string> { "hook, label so far: none", "built zub.layout" }));
    }

    TEST_F(Decorators, LayoutDecoratorsMeasureAsTheirRulesSay)
    {
        struct Case {
            const char* name;
            std::function<ModifierBox()> modifier;
            SizeProposal proposal;
            Size expected;
        };
        const Case cases[] = {
            { "padding without proposal",
                [] {
                    return padding_modifier(EdgeInsets { 8, 16, 8, 16 });
                },
                {}, { 132, 36 } },
            { "padding with proposal",
                [] {
                    return padding_modifier(EdgeInsets { 8, 16, 8, 16 });
                },
                { 300.0, 100.0 }, { 132, 36 } },
            { "minimum width raises", [] { return min_width_modifier(200.0); }, {}, { 200, 20 } },
            { "minimum width below the child", [] { return min_width_modifier(50.0); }, {}, { 100, 20 } },
            { "NaN minimum ignored", [] { return min_width_modifier(NaN); }, {}, { 100, 20 } },
            { "frame width only",
                [] {
                    return frame_modifier(FrameSize { 50.0, std::nullopt });
                },
                {}, { 50, 20 } },
            { "frame both",
                [] {
                    return frame_modifier(FrameSize { 70.0, 90.0 });
                },
                {}, { 70, 90 } },
            { "expand horizontally",
                [] {
                    return flex_modifier(Flex { 1.0, true, false });
                },
                { 300.0, 200.0 }, { 300, 20 } },
            { "expand without proposal",
                [] {
                    return flex_modifier(Flex { 1.0, true, true });
                },
                {}, { 100, 20 } },
        };
        for (const Case& c : cases) {
            NodeId outer = build(Decorated(leaf_piece("zub.label")).push_wrapper(c.modifier()));
            EXPECT_EQ(tree->measure_node(outer, c.proposal), c.expected) << c.name;
            zub::core::with_tree_call(&zub::core::NativeTree::remove_subtree, outer);
        }
    }

    TEST_F(Decorators, PaddingArrangesItsChildInsideTheInsets)
    {
        NodeId label;
        build(Decorated(leaf_piece("zub.label", &label)).padding(EdgeInsets { 8, 16, 8, 16 }));
        layout();
        EXPECT_EQ(tree->frame(label), (Rect { 16, 8, 100, 20 }));
    }

    TEST_F(Decorators, MinimumWidthArrangesItsChildAtTheMinimum)
    {
        NodeId narrow;
        build(Decorated(leaf_piece("zub.label", &narrow)).min_width(200.0));
        layout();
        EXPECT_EQ(tree->frame(narrow)->width, 200.0);
    }

    TEST_F(Decorators, DynamicPaddingRelayoutsOncePerChange)
    {
        Signal<EdgeInsets> insets = Signal<EdgeInsets>::create(EdgeInsets { 2, 2, 2, 2 });
        NodeId outer
            = build(Decorated(leaf_piece("zub.label")).padding(ValueSource<EdgeInsets>::from_signal(insets)));
        EXPECT_EQ(tree->measure_node(outer, {}), (Size { 104, 24 }));
        toolkit->clear_calls();
        insets.set(EdgeInsets { 2, 2, 2, 2 });
        zub::reactive::drain_effects();
        EXPECT_EQ(tree->measure_node(outer, {}), (Size { 104, 24 }));
        insets.set(EdgeInsets { 10, 0, 10, 0 });
        zub::reactive::drain_effects();
        EXPECT_EQ(tree->measure_node(outer, {}), (Size { 100, 40 }));
        EXPECT_EQ(toolkit->count("native_update"), 0u);
    }

    TEST_F(Decorators, OpacityIsSentOnceAndThenOnlyOnChange)
    {
        build(Decorated(leaf_piece("zub.label")).opacity(0.5));
        EXPECT_EQ(toolkit->count("set_widget_opacity"), 1u);
        Signal<double> value = Signal<double>::create(0.3);
        build(Decorated(leaf_piece("zub.label")).opacity(ValueSource<double>::from_signal(value)));
        EXPECT_EQ(toolkit->count("set_widget_opacity"), 2u);
        value.set(0.3);
        zub::reactive::drain_effects();
        EXPECT_EQ(toolkit->count("set_widget_opacity"), 2u);
        value.set(0.8);
        zub::reactive::drain_effects();
        EXPECT_EQ(toolkit->count("set_widget_opacity"), 3u);
    }

    TEST(BackgroundResolution, RadiusAndClipFollowTheStyle)
    {
        struct Case {
            const char* name;
            Background style;
            bool clip_flag;
            double width, height;
            double radius;
            bool clip;
        };
        Background::RadiusKind fraction = Background::RadiusKind::Fraction;
        Background::RadiusKind absolute = Background::RadiusKind::Absolute;
        zub::spec::BackgroundShadow shadow { zub::spec::Color::rgba(0, 0, 0), 4, 0, 2 };
        const Case cases[] = {
            { "half of half the shorter side", style_of(fraction, 0.5), false, 100, 40, 10, true },
            { "fraction above one clamps", style_of(fraction, 1.7), false, 100, 40, 20, true },
            { "negative fraction", style_of(fraction, -1), false, 100, 40, 0, true },
            { "NaN fraction", style_of(fraction, NaN), false, 100, 40, 0, true },
            { "NaN side ignored", style_of(fraction, 0.5), false, NaN, 40, 10, true },
            { "unsized container", style_of(fraction, 0.5), false, 0, 0, 0, true },
            { "negative absolute", style_of(absolute, -4), false, 100, 40, 0, false },
            { "NaN absolute", style_of(absolute, NaN), false, 100, 40, 0, false },
            { "absolute without shadow clips", style_of(absolute, 8), false, 100, 40, 8, true },
            { "shadow keeps content unclipped", style_of(absolute, 8, shadow), false, 100, 40, 8, false },
            { "clip flag wins over shadow", style_of(absolute, 8, shadow), true, 100, 40, 8, true },
        };
        for (const Case& c : cases) {
            zub::spec::DecorationProps props = resolve_background(c.style, c.clip_flag, c.width, c.height);
            EXPECT_EQ(props.corner_radius, c.radius) << c.name;
            EXPECT_EQ(props.clip, c.clip) << c.name;
            EXPECT_EQ(props.native_style, 255) << c.name;
        }
    }

    TEST(BackgroundResolution, SizeChangesCountAboveAQuarter)
    {
        struct Case {
            const char* name;
            double width, height;
            bool changed;
        };
        const Case cases[] = {
            { "sub-quarter jitter", 100.2, 40, false },
            { "exactly a quarter", 100.25, 40, false },
            { "just above", 100.3, 40, true },
            { "height moves", 100, 39.5, true },
            { "NaN counts", NaN, 40, true },
        };
        for (const Case& c : cases)
            EXPECT_EQ(size_changed(100, 40, c.width, c.height), c.changed) << c.name;
    }

    TEST_F(Decorators, FractionalRadiusFollowsTheSizeWithHysteresis)
    {
        NodeId outer = build(Decorated(leaf_piece("zub.label"))
                                 .background_record(style_of(Background::RadiusKind::Fraction, 0.5), false));
        auto radius_at = [&](double w, double h) -> std::optional<double> {
            std::optional<PropsValue> update = zub::core::resolve_size(outer, w, h);
            if (!update || update->empty())
                return std::nullopt;
            return std::get<zub::spec::DecorationProps>(update->get<zub::spec::DecorationUpdate>()->value)
                .corner_radius;
        };
        EXPECT_EQ(radius_at(100, 40), 10.0);
        EXPECT_EQ(radius_at(100.2, 40), std::nullopt);
        EXPECT_EQ(radius_at(100.3, 40), 10.0);
        EXPECT_EQ(radius_at(100.3, 80), 20.0) << "half of half the shorter side, 80";

        NodeId fixed = build(Decorated(leaf_piece("zub.label"))
                                 .background_record(style_of(Background::RadiusKind::Absolute, 6), false));
        EXPECT_FALSE(zub::core::has_size_resolver(fixed))
            << "a fixed absolute radius never depends on the size";
    }

    TEST_F(Decorators, TheLaidOutContainerReceivesItsRadius)
    {
        NodeId outer = build(Decorated(leaf_piece("zub.label"))
                                 .background_record(style_of(Background::RadiusKind::Fraction, 0.5), false));
        take_updates();
        layout();
        EXPECT_EQ(take_updates(), std::vector<std::string> { "decoration radius 5" });
        EXPECT_EQ(tree->frame(outer)->height, 20.0);
    }

    TEST_F(Decorators, DynamicBackgroundSendsChangedStylesOnly)
    {
        Signal<Background> style = Signal<Background>::create(style_of(Background::RadiusKind::Absolute, 4));
        build(Decorated(leaf_piece("zub.label")).background(ValueSource<Background>::from_signal(style)));
        take_updates();
        style.set(style_of(Background::RadiusKind::Absolute, 4));
        zub::reactive::drain_effects();
        EXPECT_TRUE(take_updates().empty());
        style.set(style_of(Background::RadiusKind::Absolute, 9));
        zub::reactive::drain_effects();
        EXPECT_EQ(take_updates(), std::vector<std::string> { "decoration radius 9" });
        style.set(style_of(Background::RadiusKind::Absolute, NaN));
        zub::reactive::drain_effects();
        style.set(style_of(Background::RadiusKind::Absolute, NaN));
        zub::reactive::drain_effects();
        EXPECT_EQ(
            take_updates(), (std::vector<std::string> { "decoration radius 0", "decoration radius 0" }));
    }

    // The binding resolves against the last known size (0 by 0 before the first layout); the size
    // handler resolves the newest background again once the real size is known.
    TEST_F(Decorators, ABackgroundChangedBeforeTheFirstLayoutIsResolvedAgainAtTheNodesSize)
    {
        Signal<Background> style = Signal<Background>::create(style_of(Background::RadiusKind::Absolute, 4));
        NodeId outer = build(
            Decorated(leaf_piece("zub.label")).background(ValueSource<Background>::from_signal(style)));
        take_updates();
        style.set(style_of(Background::RadiusKind::Fraction, 0.5));
        zub::reactive::drain_effects();
        EXPECT_EQ(take_updates(), std::vector<std::string> { "decoration radius 0" }) << "no size yet";
        auto radius_at = [&](double w, double h) -> std::optional<double> {
            std::optional<PropsValue> update = zub::core::resolve_size(outer, w, h);
            if (!update || update->empty())
                return std::nullopt;
            return std::get<zub::spec::DecorationProps>(update->get<zub::spec::DecorationUpdate>()->value)
                .corner_radius;
        };
        EXPECT_EQ(radius_at(100, 40), 10.0);
        style.set(style_of(Background::RadiusKind::Fraction, 0.25));
        zub::reactive::drain_effects();
        EXPECT_EQ(take_updates(), std::vector<std::string> { "decoration radius 5" })
            << "a later change resolves at the size now known";
        style.set(style_of(Background::RadiusKind::Absolute, 3));
        zub::reactive::drain_effects();
        take_updates();
        EXPECT_EQ(radius_at(200, 80), std::nullopt) << "an absolute radius needs no new resolution";
        style.set(style_of(Background::RadiusKind::Fraction, 0.5));
        zub::reactive::drain_effects();
        EXPECT_EQ(take_updates(), std::vector<std::string> { "decoration radius 20" })
            << "the size seen while the radius was absolute was still recorded";
    }

    TEST_F(Decorators, FillsAreBoundOnlyWhenDynamic)
    {
        zub::spec::Paint red = zub::spec::Paint::solid(zub::spec::Color::rgba(1, 0, 0));
        zub::spec::Paint gradient = zub::spec::Paint::linear(
            { { 0.0, zub::spec::Color::rgba(1, 0, 0) }, { 1.0, zub::spec::Color::rgba(0, 0, 1) } }, 0, 0, 1,
            1);
        NodeId outer = build(Decorated(leaf_piece("zub.label")).fill(gradient));
        EXPECT_EQ(tree->kind(outer), "zub.container");
        Signal<zub::spec::Paint> paint = Signal<zub::spec::Paint>::create(red);
        build(Decorated(leaf_piece("zub.label")).fill(ValueSource<zub::spec::Paint>::from_signal(paint)));
        EXPECT_TRUE(take_updates().empty()) << "both containers are created with their fill";
        paint.set(red);
        zub::reactive::drain_effects();
        EXPECT_TRUE(take_updates().empty());
        paint.set(gradient);
        zub::reactive::drain_effects();
        EXPECT_EQ(take_updates(), std::vector<std::string> { "decoration fill" });
    }

    TEST_F(Decorators, AFillIsPushedAgainOnlyWhenItDiffers)
    {
        using zub::spec::Paint;
        double nan = std::nan("");
        std::vector<zub::spec::GradientStop> stops { { 0.0, zub::spec::Color::rgba(1, 0, 0) },
            { 1.0, zub::spec::Color::role(zub::spec::ColorRole::Accent) } };
        Paint radial = Paint::radial(stops, 0.5, 0.5, 0.5);
        Paint radial_with_stray = radial;
        radial_with_stray.x1 = 3; // no number of a radial gradient
        Signal<Paint> paint = Signal<Paint>::create(radial);
        build(Decorated(leaf_piece("zub.label")).fill(ValueSource<Paint>::from_signal(paint)));
        take_updates();
        struct Step {
            const char* name;
            Paint next;
            bool pushed;
        } steps[] = {
            { "a field the radial gradient does not use", radial_with_stray, false },
            { "another radius", Paint::radial(stops, 0.5, 0.5, 0.25), true },
            { "a NaN colour", Paint::solid(zub::spec::Color::rgba(nan, 0, 0)), true },
            { "the same NaN colour again", Paint::solid(zub::spec::Color::rgba(nan, 0, 0)), true },
            { "a role", Paint::solid(zub::spec::Color::role(zub::spec::ColorRole::Accent)), true },
            { "the same role", Paint::solid(zub::spec::Color::role(zub::spec::ColorRole::Accent)), false },
            { "the role at an opacity",
                Paint::solid(zub::spec::Color::role(zub::spec::ColorRole::Accent, 1.0)), true },
        };
        for (const Step& step : steps) {
            paint.set(step.next);
            zub::reactive::drain_effects();
            EXPECT_EQ(take_updates().size(), step.pushed ? 1u : 0u) << step.name;
        }
    }

    TEST_F(Decorators, AccessibilityMergesAndBindsEachAttribute)
    {
        Signal<std::string> name = Signal<std::string>::create("Play");
        NodeId label;
        AccessibilityAttrs described;
        described.description = TextSource("Starts playback");
        build(Decorated(leaf_piece("zub.label", &label))
                  .accessibility_label(TextSource::from_signal(name))
                  .accessibility(described)
                  .accessibility_heading(0)
                  .accessibility_selected(std::nullopt));
        zub::core::AccessibilityProps merged = accessibility_of(label);
        EXPECT_EQ(merged.label, "Play");
        EXPECT_EQ(merged.description, "Starts playback");
        EXPECT_EQ(merged.role, uint8_t(zub::spec::AccessibilityRole::Heading));
        EXPECT_EQ(merged.role_level, 0);
        EXPECT_EQ(merged.selected, 2) << "a selected decorator without a source sets no state";

        name.set("Play");
        zub::reactive::drain_effects();
        name.set("Pause");
        zub::reactive::drain_effects();
        merged = accessibility_of(label);
        EXPECT_EQ(merged.label, "Pause");
        EXPECT_EQ(merged.description, "Starts playback") << "a label update leaves the description";
    }

    TEST_F(Decorators, SelectedStateIsBoundEvenWhenFixed)
    {
        NodeId label;
        build(Decorated(leaf_piece("zub.label", &label)).accessibility_selected(ValueSource<bool>(true)));
        EXPECT_EQ(accessibility_of(label).selected, 1);
        Signal<bool> on = Signal<bool>::create(false);
        NodeId other;
        build(Decorated(leaf_piece("zub.label", &other))
                  .accessibility_selected(ValueSource<bool>::from_signal(on)));
        EXPECT_EQ(accessibility_of(other).selected, 0);
        on.set(true);
        zub::reactive::drain_effects();
        EXPECT_EQ(accessibility_of(other).selected, 1);
    }

    TEST_F(Decorators, TapsAndDragsReachTheirHandlers)
    {
        NodeId node;
        std::vector<std::string> log;
        build(
            Decorated(leaf_piece("zub.canvas", &node))
                .on_tap_at([&](double x, double y) {
                    log.push_back("first " + number_text(x) + "," + number_text(y));
                })
                .on_tap([&] { log.push_back("second"); })
                .on_drag([&](const DragValue& d) { log.push_back("drag " + number_text(d.translation.x)); }));
        EXPECT_EQ(tree->gesture_registrations(node),
            (std::vector<zub::core::GestureKind> {
                zub::core::GestureKind::Tap, zub::core::GestureKind::Drag }));
        post(node, NativeEvent::tap_at(3, 4));
        post(node, NativeEvent::drag(0, 0, 7, 0, 1));
        post(node, NativeEvent::tap()); // an activation, not a tap with a location
        EXPECT_EQ(log, (std::vector<std::string> { "first 3,4", "second", "drag 7" }));

        NodeId axis_node;
        build(Decorated(leaf_piece("zub.canvas", &axis_node))
                  .on_drag_along(zub::core::DragAxis::Vertical, [](const DragValue&) {}));
    }

    TEST_F(Decorators, NodeSlotsPublishLiveNodesOnly)
    {
        NodeSlot slot = NodeSlot::create();
        int runs = 0;
        std::optional<NodeId> last;
        zub::reactive::Effect::create_in_phase(
            [&] {
                ++runs;
                last = slot.get();
            },
            0);
        EXPECT_EQ(last, std::nullopt);
        NodeId node = leaf(root(), "zub.label");
        slot.set(node);
        zub::reactive::drain_effects();
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(last, node);
        zub::core::with_tree_call(&zub::core::NativeTree::remove_node, node);
        EXPECT_EQ(slot.get(), std::nullopt);
    }

    TEST_F(Decorators, AnOverlayLargerThanItsPieceLeavesTheContainerAtThePiecesSize)
    {
        naturals["zub.button"] = Size { 160, 60 };
        for (Alignment alignment : { Alignment::TopLeading, Alignment::Center, Alignment::BottomTrailing }) {
            NodeId piece, over;
            NodeId outer = build(Decorated(leaf_piece("zub.label", &piece))
                                     .overlay(leaf_piece("zub.button", &over), alignment));
            EXPECT_EQ(tree->kind(outer), "zub.container");
            EXPECT_EQ(tree->node(outer)->children, (std::vector<NodeId> { piece, over }))
                << "the overlay above";
            EXPECT_EQ(tree->measure_node(outer, {}), (Size { 100, 20 })) << "sized by the piece alone";
            EXPECT_EQ(tree->measure_node(outer, { 300.0, 200.0 }), (Size { 100, 20 }));
            zub::core::with_tree_call(&zub::core::NativeTree::remove_subtree, outer);
        }
    }

}
}
