#include "gtk_tree_fixture.hpp"

#include <cmath>
#include <memory>

#include "drawing/canvas_widget.hpp"
#include "drawing/draw_list_painter.hpp"
#include "event_log.hpp"
#include "pixels.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using namespace zub::spec;
    // The drawing's own colour and list, not the core's of the same names.
    using zub::spec::Color;
    using zub::spec::DrawList;

    const Paint RED = Paint::solid(Color::rgba(1, 0, 0, 1));
    const Paint BLUE = Paint::solid(Color::rgba(0, 0, 1, 1));
    constexpr uint32_t RED_PX = 0xffff0000, BLUE_PX = 0xff0000ff, CLEAR = 0;

    FillCommand fill(Geometry g, Paint p = RED) { return FillCommand { std::move(g), std::move(p) }; }
    Geometry rect(double x, double y, double w, double h) { return Geometry::make_rect({ x, y, w, h }); }

    TEST(DrawListPainter, ReplaysShapesPaintsAndState)
    {
        struct Case {
            const char* name;
            DrawList list;
            int x, y;
            uint32_t expected;
        };
        auto hole = Geometry::make_path(
            { PathSegment::move_to({ 0, 0 }), PathSegment::line_to({ 20, 0 }),
                PathSegment::line_to({ 20, 20 }), PathSegment::line_to({ 0, 20 }), PathSegment::close(),
                PathSegment::move_to({ 5, 5 }), PathSegment::line_to({ 15, 5 }),
                PathSegment::line_to({ 15, 15 }), PathSegment::line_to({ 5, 15 }), PathSegment::close() },
            true);
        auto repeat = std::make_shared<RepeatRecord>(
            RepeatRecord { rect(0, 0, 2, 2), { { 0, 0 }, { 10, 10 } }, std::nullopt, BLUE });
        const Case cases[] = {
            { "a filled rectangle", { fill(rect(2, 2, 6, 6)) }, 4, 4, RED_PX },
            { "outside the rectangle", { fill(rect(2, 2, 6, 6)) }, 12, 12, CLEAR },
            { "a later fill covers an earlier one",
                { fill(rect(0, 0, 20, 20)), fill(rect(0, 0, 10, 10), BLUE) }, 5, 5, BLUE_PX },
            { "a stroked line",
                { StrokeCommand { Geometry::make_line({ 0, 10 }, { 20, 10 }), StrokeStyle { {}, 4 }, BLUE } },
                10, 10, BLUE_PX },
            { "a stroke leaves the inside clear",
                { StrokeCommand { rect(2, 2, 16, 16), StrokeStyle { {}, 2 }, RED } }, 10, 10, CLEAR },
            { "an even-odd path has a hole", { fill(hole) }, 10, 10, CLEAR },
            { "an even-odd path around the hole", { fill(hole) }, 2, 2, RED_PX },
            { "an ellipse misses its corner", { fill(Geometry::make_ellipse({ 0, 0, 20, 20 })) }, 1, 1,
                CLEAR },
            { "an ellipse fills its centre", { fill(Geometry::make_ellipse({ 0, 0, 20, 20 })) }, 10, 10,
                RED_PX },
            { "a clip keeps later drawing inside",
                { ClipCommand { rect(0, 0, 5, 5) }, fill(rect(0, 0, 20, 20)) }, 10, 10, CLEAR },
            { "a restore ends the clip",
                { SaveCommand {}, ClipCommand { rect(0, 0, 5, 5) }, RestoreCommand {},
                    fill(rect(0, 0, 20, 20)) },
                10, 10, RED_PX },
            { "a transform moves the shape",
                { TransformCommand { 1, 0, 0, 1, 10, 10 }, fill(rect(0, 0, 5, 5)) }, 12, 12, RED_PX },
            { "a transform leaves the origin",
                { TransformCommand { 1, 0, 0, 1, 10, 10 }, fill(rect(0, 0, 5, 5)) }, 2, 2, CLEAR },
            { "a singular transform is skipped",
                { TransformCommand { 0, 0, 0, 0, 0, 0 }, fill(rect(0, 0, 5, 5)) }, 2, 2, RED_PX },
            { "a restore without a save is ignored",
                { TransformCommand { 1, 0, 0, 1, 10, 10 }, RestoreCommand {}, fill(rect(0, 0, 5, 5)) }, 12,
                12, RED_PX },
            { "destination-out erases",
                { fill(rect(0, 0, 20, 20)), BlendCommand { 7 }, fill(rect(0, 0, 10, 10), BLUE) }, 5, 5,
                CLEAR },
            { "a restore ends the blend mode",
                { fill(rect(0, 0, 20, 20)), SaveCommand {}, BlendCommand { 7 }, RestoreCommand {},
                    fill(rect(0, 0, 10, 10), BLUE) },
                5, 5, BLUE_PX },
            { "a repeat draws at each offset", { RepeatCommand { repeat } }, 11, 11, BLUE_PX },
            { "a repeat draws nothing between", { RepeatCommand { repeat } }, 5, 5, CLEAR },
            { "a shadow is drawn at its offset",
                { ShadowCommand { Color::rgba(0, 0, 1, 1), 0, { 10, 0 } }, fill(rect(0, 0, 5, 5)) }, 12, 2,
                BLUE_PX },
            { "a shadow without colour ends the shadow",
                { ShadowCommand { Color::rgba(0, 0, 1, 1), 0, { 10, 0 } },
                    ShadowCommand { std::nullopt, 0, {} }, fill(rect(0, 0, 5, 5)) },
                12, 2, CLEAR },
            { "an all-zero dash draws solid",
                { StrokeCommand {
                    Geometry::make_line({ 0, 10 }, { 20, 10 }), StrokeStyle { { 0, 0 }, 4 }, BLUE } },
                10, 10, BLUE_PX },
        };
        for (const Case& c : cases)
            EXPECT_EQ(painted_pixel(c.list, c.x, c.y), c.expected) << c.name;
    }

    TEST(DrawListPainter, GradientsRunBetweenTheirStops)
    {
        std::vector<GradientStop> stops { { 0, Color::rgba(1, 0, 0, 1) }, { 1, Color::rgba(0, 0, 1, 1) } };
        DrawList linear { fill(rect(0, 0, 20, 20), Paint::linear(stops, 0, 0, 1, 0)) };
        EXPECT_GT((painted_pixel(linear, 1, 5) >> 16) & 0xff, 200u) << "red at the start";
        EXPECT_GT(painted_pixel(linear, 19, 5) & 0xff, 200u) << "blue at the end";
        DrawList radial { fill(rect(0, 0, 20, 20), Paint::radial(stops, 0.5, 0.5, 0.5)) };
        EXPECT_GT((painted_pixel(radial, 10, 10) >> 16) & 0xff, 200u) << "red at the centre";
        EXPECT_GT(painted_pixel(radial, 1, 10) & 0xff, 150u) << "blue towards the rim";
        DrawList conic { fill(rect(0, 0, 20, 20), Paint::conic(stops, 0.5, 0.5, 0)) };
        uint32_t early = painted_pixel(conic, 19, 11), late = painted_pixel(conic, 19, 9);
        EXPECT_GT((early >> 16) & 0xff, 200u) << "just past the start angle";
        EXPECT_GT(late & 0xff, 200u) << "just before a full turn";
    }

    TEST(DrawListPainter, TextIsDrawnAroundItsAnchor)
    {
        TextCommand text { "W", std::nullopt, 0, std::nullopt, { 10, 10 }, 16, { 0, 0, 0, 1 }, 2, 3 };
        auto ink = [](const TextCommand& t, int x0, int x1, int y0, int y1) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
            cairo_t* cr = cairo_create(surface);
            paint_draw_list(cr, { t });
            cairo_destroy(cr);
            int inked = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    inked += (argb_at(surface, x, y) >> 24) > 0 ? 1 : 0;
            cairo_surface_destroy(surface);
            return inked;
        };
        // Trailing and bottom: the glyph sits above and left of the anchor.
        EXPECT_GT(ink(text, 0, 10, 0, 10), 0);
        EXPECT_EQ(ink(text, 10, 20, 10, 20), 0);
        text.h_align = 0;
        text.v_align = 0;
        EXPECT_GT(ink(text, 10, 20, 10, 20), 0) << "leading and top: below and right";
        EXPECT_EQ(ink(text, 0, 10, 0, 10), 0);
    }

    TEST(CanvasScale, TheLargerOfTheWidgetsScaleAndTheCaptureScale)
    {
        struct Case {
            const char* name;
            int factor;
            std::optional<double> capture;
            double expected;
        };
        const Case cases[] = {
            { "plain display", 1, std::nullopt, 1.0 },
            { "a factor below 2 counts as 1", 0, std::nullopt, 1.0 },
            { "a HiDPI display", 2, std::nullopt, 2.0 },
            { "a larger capture scale", 1, 3.0, 3.0 },
            { "a smaller capture scale", 2, 1.5, 2.0 },
            { "a capture scale below 1", 1, 0.5, 1.0 },
        };
        for (const Case& c : cases)
            EXPECT_DOUBLE_EQ(canvas_scale(c.factor, c.capture), c.expected) << c.name;
    }

    class CanvasTest : public GtkTreeFixture { };

    TEST_F(CanvasTest, ACanvasDrawsTheCoresLatestDrawingAndTakesTheFocus)
    {
        auto log = record_events();
        // A canvas reads no props: any record makes one.
        NodeId node = append(*zub::core::current_root(), "zub.canvas", zub::spec::LabelProps { "not read" });
        GtkWidget* canvas = widget_for(node);
        ASSERT_TRUE(is_canvas(canvas));
        EXPECT_EQ(canvas_node(canvas), std::optional<uint64_t>(node.key()));
        EXPECT_TRUE(gtk_widget_get_focusable(canvas));
        EXPECT_TRUE(gtk_widget_has_css_class(canvas, "zub-focusable"));
        gtk_widget_set_size_request(canvas, 20, 20);
        for (int i = 0; i < 50 && gtk_widget_get_width(canvas) < 20; ++i)
            g_main_context_iteration(nullptr, TRUE);
        ASSERT_EQ(gtk_widget_get_width(canvas), 20);

        auto sample = [&] {
            GdkPaintable* paintable = gtk_widget_paintable_new(canvas);
            GtkSnapshot* snapshot = gtk_snapshot_new();
            gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), 20, 20);
            GskRenderNode* drawn = gtk_snapshot_free_to_node(snapshot);
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
            if (drawn) {
                cairo_t* cr = cairo_create(surface);
                gsk_render_node_draw(drawn, cr);
                cairo_destroy(cr);
                gsk_render_node_unref(drawn);
            }
            uint32_t out = argb_at(surface, 3, 3);
            cairo_surface_destroy(surface);
            g_object_unref(paintable);
            return out;
        };
        // The widget's picture is made when the window next draws a frame.
        auto drawn_as = [&](uint32_t expected) {
            for (int i = 0; i < 200 && sample() != expected; ++i) {
                run_pending();
                g_usleep(5000);
            }
            return sample();
        };
        EXPECT_EQ(drawn_as(0) >> 24, 0u) << "nothing drawn yet";
        zub::core::with_tree_call(&zub::core::NativeTree::redraw_canvas, node,
            std::make_shared<const DrawList>(DrawList { fill(rect(0, 0, 10, 10)) }));
        EXPECT_EQ(drawn_as(RED_PX), RED_PX);
        zub::core::with_tree_call(&zub::core::NativeTree::redraw_canvas, node,
            std::make_shared<const DrawList>(DrawList { fill(rect(0, 0, 10, 10), BLUE) }));
        EXPECT_EQ(drawn_as(BLUE_PX), BLUE_PX) << "the latest drawing replaces the earlier one";

        gtk_widget_grab_focus(canvas);
        ASSERT_EQ(log->count(zub::core::EventKind::Focus), 1u);
        EXPECT_EQ(log->events.back().first, node.key());
    }

}
}
