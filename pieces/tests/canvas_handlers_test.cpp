#include <cmath>
#include <limits>

#include <zub/pieces/canvas_handlers.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::NativeEvent;
    using zub::core::Rect;
    using zub::core::Size;
    using zub::reactive::Signal;

    // The outline of a plain rectangle filling its rect.
    bool inside(const Rect& r, double x, double y)
    {
        return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
    }

    ShapeTap rectangle()
    {
        ShapeTap shape;
        shape.contains = inside;
        return shape;
    }

    TEST(ShapeHit, TapsAreTakenBackThroughTheShapesPlacementAndTransform)
    {
        struct Case {
            const char* name;
            ShapeTap shape;
            double x, y;
            bool hit;
        };
        auto with = [](auto change) {
            ShapeTap shape = rectangle();
            change(shape);
            return shape;
        };
        auto relative = [](ShapeTap& s) { s.relative = ShapeTap::Relative { 0.5, 0.0, 0.5, 0.5 }; };
        // Frame 200 × 100 throughout; a 100-wide, 20-high bar is used for the rotations.
        auto bar = [](ShapeTap& s) { s.relative = ShapeTap::Relative { 0.25, 0.4, 0.5, 0.2 }; };
        auto bar_and = [&](auto change) {
            return with([&](ShapeTap& s) {
                bar(s);
                change(s);
            });
        };
        Case cases[] = {
            { "inside the whole frame", rectangle(), 150, 90, true },
            { "outside the frame", rectangle(), 250, 50, false },
            { "inset keeps the edge out", with([](ShapeTap& s) { s.inset = 10.0; }), 5, 50, false },
            { "inset still takes the middle", with([](ShapeTap& s) { s.inset = 10.0; }), 100, 50, true },
            { "relative placement: top right quarter", with(relative), 150, 25, true },
            { "relative placement: outside it", with(relative), 50, 25, false },
            { "unrotated bar: its far end", with(bar), 145, 50, true },
            { "unrotated bar: above its middle", with(bar), 100, 15, false },
            { "bar turned 90°: its far end is now off it",
                bar_and([](ShapeTap& s) { s.rotation_degrees = 90.0; }), 145, 50, false },
            { "bar turned 90°: above its middle is now on it",
                bar_and([](ShapeTap& s) { s.rotation_degrees = 90.0; }), 100, 15, true },
            { "scale 2 reaches past the bar's end", bar_and([](ShapeTap& s) { s.scale = 2.0; }), 180, 50,
                true },
            { "scale 0 tests the tap point as it is", bar_and([](ShapeTap& s) { s.scale = 0.0; }), 145, 50,
                true },
            { "scale 0 and a point off the bar", bar_and([](ShapeTap& s) { s.scale = 0.0; }), 190, 50,
                false },
            { "offset moves the bar", bar_and([](ShapeTap& s) { s.offset_y = 30.0; }), 100, 80, true },
            { "offset leaves its old place", bar_and([](ShapeTap& s) { s.offset_y = 30.0; }), 100, 50,
                false },
            { "NaN scale hits nothing", with([&](ShapeTap& s) { s.scale = NaN; }), 100, 50, false },
        };
        for (const Case& c : cases)
            EXPECT_EQ(shape_hit(c.shape, Size { 200, 100 }, c.x, c.y), c.hit) << c.name;
    }

    TEST(ShapeHit, SourcesAreReadWithoutBecomingDependencies)
    {
        zub::reactive::ScopeKey scope = zub::reactive::Scope::new_child();
        zub::reactive::with_scope(scope, [&] {
            Signal<double> angle = Signal<double>::create(0.0);
            ShapeTap shape = rectangle();
            shape.rotation_degrees = ValueSource<double>::from_signal(angle);
            int runs = 0;
            zub::reactive::Effect::create_plain([&] {
                ++runs;
                shape_hit(shape, Size { 10, 10 }, 5, 5);
            });
            angle.set(45.0);
            zub::reactive::drain_now();
            EXPECT_EQ(runs, 1);
        });
        zub::reactive::Scope::dispose(scope);
    }

    class CanvasHandlers : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            naturals["zub.canvas"] = Size { 200, 100 };
            canvas = leaf(root(), "zub.canvas");
        }
        void layout()
        {
            tree->request_layout();
            tree->flush_layout();
        }
        void deliver(NativeEvent event)
        {
            post(canvas, std::move(event));
            zub::core::pump_events();
        }
        NodeId canvas;
    };

    TEST_F(CanvasHandlers, ResizeNotifiesTheRedrawTriggerWhileThePageLives)
    {
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        int redraws = 0;
        zub::reactive::with_scope(page, [&] {
            zub::reactive::Trigger redraw = zub::reactive::Trigger::create();
            zub::reactive::Effect::create_plain([&, redraw] {
                redraw.track();
                ++redraws;
            });
            install_canvas_resize(canvas, redraw);
        });
        deliver(NativeEvent::tap_at(1, 1));
        EXPECT_EQ(redraws, 1) << "only a resize counts";
        deliver(NativeEvent::resized(300, 120));
        EXPECT_EQ(redraws, 2);
        zub::reactive::Scope::dispose(page);
        deliver(NativeEvent::resized(310, 120));
        EXPECT_EQ(redraws, 2);
    }

    TEST_F(CanvasHandlers, ShapeTapNeedsAFrameAndAHit)
    {
        int taps = 0;
        ShapeTap shape = rectangle();
        shape.relative = ShapeTap::Relative { 0.0, 0.0, 0.5, 1.0 };
        shape.on_tap = [&] { ++taps; };
        install_shape_tap(canvas, std::move(shape));

        deliver(NativeEvent::tap_at(10, 10));
        EXPECT_EQ(taps, 0) << "no frame before the first layout";
        layout();
        std::optional<Rect> frame = tree->frame(canvas);
        ASSERT_TRUE(frame);
        deliver(NativeEvent::tap_at(frame->width * 0.25, frame->height / 2));
        EXPECT_EQ(taps, 1);
        deliver(NativeEvent::tap_at(frame->width * 0.75, frame->height / 2));
        EXPECT_EQ(taps, 1) << "the right half is not the shape";
    }

    TEST_F(CanvasHandlers, DragPassesTheEventAndTheDragVelocity)
    {
        std::vector<zub::core::payload::Drag> drags;
        std::vector<zub::core::Vec2> velocities;
        install_canvas_drag(canvas, [&](const zub::core::payload::Drag& drag, zub::core::Vec2 velocity) {
            drags.push_back(drag);
            velocities.push_back(velocity);
        });
        deliver(NativeEvent::drag(4, 5, 1, 2, 0));
        deliver(NativeEvent::resized(1, 1));
        ASSERT_EQ(drags.size(), 1u);
        EXPECT_EQ(drags[0], (zub::core::payload::Drag { 4, 5, 1, 2, 0 }));
        EXPECT_EQ(velocities[0], (zub::core::Vec2 { 0, 0 })) << "no gesture record yet";
    }

}
}
