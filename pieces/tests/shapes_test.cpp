#include <cmath>
#include <memory>
#include <vector>

#include <zub/pieces/shapes.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::spec::DrawList;
    using zub::spec::Geometry;
    using zub::spec::Point;
    using zub::spec::Rect;

    TEST(ShapeResolve, Cases)
    {
        struct Case {
            const char* name;
            Shape shape;
            Rect box;
            Geometry expected;
        };
        const Case cases[] = {
            { "rectangle: the bounds", Shape::rectangle(), { 1, 2, 30, 40 },
                Geometry::make_rect({ 1, 2, 30, 40 }) },
            { "relative radius 2 is capped at 1 × half", Shape::rounded(2, Shape::RadiusKind::Relative),
                { 0, 0, 100, 40 }, Geometry::make_rounded(20, { 0, 0, 100, 40 }) },
            { "relative radius 0.5", Shape::rounded(0.5, Shape::RadiusKind::Relative), { 0, 0, 100, 40 },
                Geometry::make_rounded(10, { 0, 0, 100, 40 }) },
            { "absolute 50 is capped at half", Shape::rounded(50), { 0, 0, 100, 40 },
                Geometry::make_rounded(20, { 0, 0, 100, 40 }) },
            { "absolute 7", Shape::rounded(7), { 0, 0, 100, 40 },
                Geometry::make_rounded(7, { 0, 0, 100, 40 }) },
            { "a negative radius gives 0", Shape::rounded(-3), { 0, 0, 100, 40 },
                Geometry::make_rounded(0, { 0, 0, 100, 40 }) },
            { "circle: the centred square", Shape::circle(), { 0, 0, 100, 40 },
                Geometry::make_ellipse({ 30, 0, 40, 40 }) },
            { "circle in a tall box, moved", Shape::circle(), { 10, 10, 20, 60 },
                Geometry::make_ellipse({ 10, 30, 20, 20 }) },
            { "ellipse: the bounds", Shape::ellipse(), { 0, 0, 100, 40 },
                Geometry::make_ellipse({ 0, 0, 100, 40 }) },
            { "capsule", Shape::capsule(), { 0, 0, 100, 40 }, Geometry::make_rounded(20, { 0, 0, 100, 40 }) },
            { "arc keeps its angles", Shape::arc(30, 200), { 0, 0, 50, 50 },
                Geometry::make_arc(30, 200, { 0, 0, 50, 50 }) },
            { "line in unit coordinates", Shape::line({ 0, 0.5 }, { 1, 0.25 }), { 10, 20, 100, 40 },
                Geometry::make_line({ 10, 40 }, { 110, 30 }) },
            { "polygon in unit coordinates", Shape::polygon({ { 0, 0 }, { 1, 0 }, { 0.5, 1 } }),
                { 10, 20, 100, 40 }, Geometry::make_polygon({ { 10, 20 }, { 110, 20 }, { 60, 60 } }) },
        };
        for (const Case& c : cases)
            EXPECT_EQ(Shape::resolve(c.shape, c.box.x, c.box.y, c.box.width, c.box.height), c.expected)
                << c.name;
        // A NaN height counts as the width for the shorter side.
        Geometry circle = Shape::resolve(Shape::circle(), 0, 0, 30, NaN);
        EXPECT_EQ(circle.rect.width, 30);
    }

    TEST(ShapeContains, Cases)
    {
        Shape square = Shape::polygon({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } });
        Shape triangle = Shape::polygon({ { 0, 0 }, { 1, 0 }, { 0, 1 } });
        struct Case {
            const char* name;
            Shape shape;
            Rect box;
            double x, y;
            bool inside;
        };
        const Case cases[] = {
            { "rectangle: its right edge", Shape::rectangle(), { 0, 0, 10, 10 }, 10, 5, true },
            { "rectangle: just past it", Shape::rectangle(), { 0, 0, 10, 10 }, 10.01, 5, false },
            { "rounded corners are not cut off", Shape::rounded(5), { 0, 0, 10, 10 }, 0, 0, true },
            { "a polygon of two points holds nothing", Shape::polygon({ { 0, 0 }, { 1, 1 } }),
                { 0, 0, 10, 10 }, 5, 5, false },
            { "square polygon: inside", square, { 0, 0, 10, 10 }, 5, 5, true },
            { "square polygon: outside", square, { 0, 0, 10, 10 }, 15, 5, false },
            { "triangle: near the right angle", triangle, { 0, 0, 10, 10 }, 2, 2, true },
            { "triangle: beyond the long side", triangle, { 0, 0, 10, 10 }, 8, 8, false },
            { "ellipse: centre", Shape::ellipse(), { 0, 0, 20, 10 }, 10, 5, true },
            { "ellipse: its corner", Shape::ellipse(), { 0, 0, 20, 10 }, 1, 1, false },
            { "ellipse: on its rim", Shape::ellipse(), { 0, 0, 20, 10 }, 20, 5, true },
            { "a flat ellipse holds nothing", Shape::ellipse(), { 0, 0, 20, 0 }, 10, 0, false },
            { "circle: the box's side is outside it", Shape::circle(), { 0, 0, 100, 40 }, 10, 20, false },
            { "circle: its centre", Shape::circle(), { 0, 0, 100, 40 }, 50, 20, true },
            { "arc: its whole box, corner included", Shape::arc(0, 10), { 0, 0, 10, 10 }, 10, 10, true },
            { "line: its whole box", Shape::line({ 0, 0 }, { 1, 1 }), { 0, 0, 10, 10 }, 0, 10, true },
            { "line: outside the box", Shape::line({ 0, 0 }, { 1, 1 }), { 0, 0, 10, 10 }, 11, 5, false },
        };
        for (const Case& c : cases)
            EXPECT_EQ(Shape::contains(c.shape, c.box, c.x, c.y), c.inside) << c.name;
    }

    template <class T> const T& op(const DrawList& list, size_t i) { return std::get<T>(list.at(i)); }

    ShapeStyle filled(Shape shape)
    {
        ShapeStyle style;
        style.shape = shape;
        style.fill = zub::spec::Paint::solid(zub::spec::Color::rgba(1, 0, 0, 1));
        return style;
    }

    TEST(ShapeDraw, FillThenStrokeInsetByHalfTheStroke)
    {
        ShapeStyle style = filled(Shape::rounded(4));
        style.stroke_color = zub::spec::Color::rgba(0, 0, 1, 1);
        style.stroke_width = 4.0;
        style.inset = 1.0;
        DrawList list;
        Shape::draw(style, list, { 0, 0, 100, 40 });
        ASSERT_EQ(list.size(), 2u) << "no transform: no save, transform or restore";
        EXPECT_EQ(op<zub::spec::FillCommand>(list, 0).geometry, Geometry::make_rounded(4, { 3, 3, 94, 34 }));
        const auto& stroke = op<zub::spec::StrokeCommand>(list, 1);
        EXPECT_EQ(stroke.geometry, Geometry::make_rounded(4, { 3, 3, 94, 34 }));
        EXPECT_EQ(stroke.style.width, 4);
        EXPECT_TRUE(stroke.style.dash.empty());
        EXPECT_EQ(stroke.style.miter_limit, 10);
        EXPECT_EQ(stroke.style.cap, 0);
        EXPECT_EQ(stroke.style.join, 0);
        EXPECT_EQ(stroke.paint, zub::spec::Paint::solid(zub::spec::Color::rgba(0, 0, 1, 1)));
    }

    TEST(ShapeDraw, EmptyAfterTheInsetDrawsNothingButLinesStillDraw)
    {
        ShapeStyle box = filled(Shape::rectangle());
        box.stroke_color = zub::spec::Color::rgba(0, 0, 0, 1);
        box.stroke_width = 12.0;
        DrawList none;
        Shape::draw(box, none, { 0, 0, 10, 10 });
        EXPECT_TRUE(none.empty());

        ShapeStyle line = box;
        line.shape = Shape::line({ 0, 0 }, { 1, 1 });
        DrawList drawn;
        Shape::draw(line, drawn, { 0, 0, 10, 10 });
        ASSERT_EQ(drawn.size(), 1u) << "a line is stroked, never filled";
        EXPECT_EQ(op<zub::spec::StrokeCommand>(drawn, 0).geometry, Geometry::make_line({ 0, 0 }, { 10, 10 }))
            << "lines are not inset by the stroke";
    }

    TEST(ShapeDraw, RotationScaleAndOffsetAboutTheCentre)
    {
        ShapeStyle style = filled(Shape::rectangle());
        style.rotation_degrees = 90.0;
        DrawList list;
        Shape::draw(style, list, { 0, 0, 100, 100 });
        ASSERT_EQ(list.size(), 4u);
        EXPECT_TRUE(std::holds_alternative<zub::spec::SaveCommand>(list[0]));
        const auto& m = op<zub::spec::TransformCommand>(list, 1);
        EXPECT_NEAR(m.a, 0, 1e-12);
        EXPECT_NEAR(m.b, 1, 1e-12);
        EXPECT_NEAR(m.c, -1, 1e-12);
        EXPECT_NEAR(m.d, 0, 1e-12);
        EXPECT_NEAR(m.e, 100, 1e-9);
        EXPECT_NEAR(m.f, 0, 1e-9);
        EXPECT_TRUE(std::holds_alternative<zub::spec::RestoreCommand>(list[3]));

        ShapeStyle moved = filled(Shape::rectangle());
        moved.scale = 2.0;
        moved.offset_x = 5.0;
        moved.offset_y = -3.0;
        DrawList scaled;
        Shape::draw(moved, scaled, { 0, 0, 10, 20 });
        const auto& s = op<zub::spec::TransformCommand>(scaled, 1);
        // About the centre (5, 10): x' = 2x − 5 + 5, y' = 2y − 10 − 3.
        EXPECT_EQ(s, (zub::spec::TransformCommand { 2, 0, -0.0, 2, 0, -13 }));
    }

    TEST(ShapeDraw, RelativeFrameAndClosuresAreEvaluated)
    {
        zub::reactive::ScopeKey scope = zub::reactive::Scope::new_child();
        zub::reactive::with_scope(scope, [&] {
            auto which = zub::reactive::Signal<int>::create(0);
            ShapeStyle style;
            style.relative_frame = Rect { 0.5, 0, 0.5, 0.5 };
            style.shape = ValueSource<Shape>::dynamic(
                [which] { return which.get() == 0 ? Shape::rectangle() : Shape::ellipse(); });
            style.fill = ValueSource<zub::spec::Paint>::dynamic(
                [] { return zub::spec::Paint::solid(zub::spec::Color::role(zub::spec::ColorRole::Accent)); });
            DrawList first;
            Shape::draw(style, first, { 0, 0, 200, 100 });
            ASSERT_EQ(first.size(), 1u);
            EXPECT_EQ(
                op<zub::spec::FillCommand>(first, 0).geometry, Geometry::make_rect({ 100, 0, 100, 50 }));
            EXPECT_EQ(op<zub::spec::FillCommand>(first, 0).paint,
                zub::spec::Paint::solid(
                    zub::spec::Color::rgba(zub::spec::theme_palette()[zub::spec::ColorRole::Accent])))
                << "a theme role is recorded resolved";
            which.set(1);
            DrawList second;
            Shape::draw(style, second, { 0, 0, 200, 100 });
            EXPECT_EQ(op<zub::spec::FillCommand>(second, 0).geometry.tag, Geometry::Tag::Ellipse);
        });
        zub::reactive::Scope::dispose(scope);
    }

    TEST(DragInfo, SpeedIsTheLengthOfTheVelocity)
    {
        EXPECT_EQ(DragInfo::speed(DragInfo { 0, 0, 0, 0, 3, 4, 0 }), 5);
        EXPECT_EQ(DragInfo::speed(DragInfo { 0, 0, 0, 0, -6, 8, 0 }), 10);
        EXPECT_EQ(DragInfo::speed(DragInfo {}), 0);
    }

    class ShapePiece : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            naturals["zub.canvas"] = zub::core::Size { 100, 100 };
        }
        void layout()
        {
            zub::core::with_tree([](zub::core::NativeTree& t) {
                t.request_layout();
                t.flush_layout();
            });
            zub::core::pump_events();
            zub::reactive::drain_now();
        }
        void deliver(NodeId node, NativeEvent event)
        {
            post(node, std::move(event));
            zub::core::pump_events();
            zub::reactive::drain_now();
        }
    };

    TEST_F(ShapePiece, TapsHitTheTransformedShapeAndTheStrokeDoesNotCount)
    {
        int taps = 0;
        ShapeView view;
        view.style = filled(Shape::rectangle());
        view.style.relative_frame = Rect { 0.25, 0.4, 0.5, 0.2 }; // a bar 50 × 20 in the middle
        view.style.rotation_degrees = 45.0;
        view.style.stroke_color = zub::spec::Color::rgba(0, 0, 0, 1);
        view.style.stroke_width = 10.0;
        view.on_tap = std::make_shared<const std::function<void()>>([&] { ++taps; });
        NodeId node = ShapeView::build(view, root());
        layout();
        std::optional<zub::core::Rect> frame = tree->frame(node);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->width, 100);
        HeadlessWidget& widget = zub::core::HeadlessToolkit::widget(tree->node(node)->native_view);
        EXPECT_NE(std::find(widget.gestures.begin(), widget.gestures.end(), zub::core::GestureKind::Tap),
            widget.gestures.end());
        // The bar turned 45° reaches (65, 65), outside its unturned bounds (y 40..60).
        deliver(node, NativeEvent::tap_at(65, 65));
        EXPECT_EQ(taps, 1) << "the rotated corner";
        deliver(node, NativeEvent::tap_at(70, 50));
        EXPECT_EQ(taps, 1) << "the unturned end is no longer on the bar";
        // The stroke inset does not shrink the hit area: the bar's end, which the stroke covers.
        deliver(node, NativeEvent::tap_at(50 + 24 * std::cos(M_PI / 4), 50 + 24 * std::sin(M_PI / 4)));
        EXPECT_EQ(taps, 2) << "on the wide stroke";

        // The drawing itself is inset by half the stroke.
        const auto* shown = static_cast<const DrawList*>(widget.last_drawing.get());
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->size(), 5u);
        EXPECT_EQ(op<zub::spec::FillCommand>(*shown, 2).geometry, Geometry::make_rect({ 30, 45, 40, 10 }));
    }

    TEST_F(ShapePiece, DragsArePassedOnWithTheirVelocity)
    {
        std::vector<DragInfo> drags;
        ShapeView view;
        view.style = filled(Shape::ellipse());
        view.on_drag = std::make_shared<const std::function<void(const DragInfo&)>>(
            [&](const DragInfo& info) { drags.push_back(info); });
        NodeId node = ShapeView::build(view, root());
        HeadlessWidget& widget = zub::core::HeadlessToolkit::widget(tree->node(node)->native_view);
        EXPECT_NE(std::find(widget.gestures.begin(), widget.gestures.end(), zub::core::GestureKind::Drag),
            widget.gestures.end());
        EXPECT_EQ(std::find(widget.gestures.begin(), widget.gestures.end(), zub::core::GestureKind::Tap),
            widget.gestures.end())
            << "no tap action, no tap gesture";
        deliver(node, NativeEvent::drag(4, 5, 1, 2, 1));
        deliver(node, NativeEvent::tap_at(1, 1));
        ASSERT_EQ(drags.size(), 1u);
        EXPECT_EQ(drags[0].x, 4);
        EXPECT_EQ(drags[0].y, 5);
        EXPECT_EQ(drags[0].dx, 1);
        EXPECT_EQ(drags[0].dy, 2);
        EXPECT_EQ(drags[0].phase, 1);
        zub::core::Vec2 tracked = zub::core::gesture_velocity(node, zub::core::GestureKind::Drag);
        EXPECT_EQ(drags[0].vx, tracked.x);
        EXPECT_EQ(drags[0].vy, tracked.y);
    }

}
}
