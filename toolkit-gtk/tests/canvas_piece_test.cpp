// The canvas piece on GTK: a drawing recorded by a draw closure reaches the real canvas widget and
// shows the same pixels as the painter's kept images, read back from a capture of the window's
// content.

#include <cairo.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gtk_tree_fixture.hpp"

#include <zub/pieces/canvas.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/reactive/drain.hpp>

#include "drawing/canvas_widget.hpp"
#include "golden_drawings.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    namespace pieces = zub::pieces;

    // The PNG bytes as an image surface.
    cairo_surface_t* decode_png(const std::vector<uint8_t>& png)
    {
        struct Reader {
            const std::vector<uint8_t>* bytes;
            size_t at;
        } reader { &png, 0 };
        return cairo_image_surface_create_from_png_stream(
            [](void* closure, unsigned char* data, unsigned int length) {
                auto* r = static_cast<Reader*>(closure);
                if (r->at + length > r->bytes->size())
                    return CAIRO_STATUS_READ_ERROR;
                std::memcpy(data, r->bytes->data() + r->at, length);
                r->at += length;
                return CAIRO_STATUS_SUCCESS;
            },
            &reader);
    }

    // `source` from (x, y), `width` × `height` of it, laid over opaque white.
    cairo_surface_t* on_white(cairo_surface_t* source, double x, double y, int width, int height)
    {
        cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(out);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_surface(cr, source, -x, -y);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(out);
        return out;
    }

    class CanvasPieceOnGtk : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            scope = zub::reactive::Scope::new_root();
        }
        void TearDown() override
        {
            zub::reactive::Scope::dispose(scope);
            GtkTreeFixture::TearDown();
        }
        NodeId build_canvas(int width, int height, pieces::DrawFn draw)
        {
            return zub::reactive::with_scope(scope, [&] {
                return pieces::Decorated(std::make_unique<pieces::Canvas>(std::move(draw)))
                    .frame(double(width), double(height))
                    .build(root());
            });
        }
        // The window's one canvas widget, once GTK has laid it out at the size.
        GtkWidget* laid_out_canvas(int width, int height)
        {
            zub::core::with_tree_call(&zub::core::NativeTree::request_layout);
            zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
            zub::core::pump_events();
            GtkWidget* canvas = nullptr;
            run_until([&] {
                canvas = find_canvas(content);
                return canvas && gtk_widget_get_width(canvas) == width
                    && gtk_widget_get_height(canvas) == height && gtk_widget_get_mapped(canvas);
            });
            return canvas;
        }
        static GtkWidget* find_canvas(GtkWidget* widget)
        {
            if (!widget || is_canvas(widget))
                return widget;
            for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
                 child = gtk_widget_get_next_sibling(child))
                if (GtkWidget* found = find_canvas(child))
                    return found;
            return nullptr;
        }
        // The canvas's pixels as the window's content capture shows them, over white.
        cairo_surface_t* captured(GtkWidget* canvas, int width, int height)
        {
            graphene_rect_t bounds;
            EXPECT_TRUE(gtk_widget_compute_bounds(canvas, content, &bounds));
            auto png = zub::core::with_tree_call(&zub::core::NativeTree::snapshot_png);
            EXPECT_TRUE(png.is_ok()) << (png.is_ok() ? "" : png.error());
            if (!png.is_ok())
                return nullptr;
            cairo_surface_t* shot = decode_png(png.value());
            EXPECT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
            cairo_surface_t* out = on_white(shot, bounds.origin.x, bounds.origin.y, width, height);
            cairo_surface_destroy(shot);
            return out;
        }
        zub::reactive::ScopeKey scope;
    };

    TEST_F(CanvasPieceOnGtk, EachDrawingShowsThePixelsOfItsKeptImage)
    {
        for (const GoldenDrawing& d : golden_drawings()) {
            SCOPED_TRACE(d.name);
            zub::spec::DrawList list = d.list;
            NodeId frame = build_canvas(
                d.width, d.height, [list](zub::spec::DrawList& out, double, double) { out = list; });
            GtkWidget* canvas = laid_out_canvas(d.width, d.height);
            ASSERT_NE(canvas, nullptr);
            cairo_surface_t* kept = cairo_image_surface_create_from_png(
                (std::string(ZUB_GOLDEN_DIR) + "/" + d.name + ".png").c_str());
            ASSERT_EQ(cairo_surface_status(kept), CAIRO_STATUS_SUCCESS);
            cairo_surface_t* expected = on_white(kept, 0, 0, d.width, d.height);
            cairo_surface_t* shown = nullptr;
            ImageDifference diff;
            // The capture shows the canvas as GTK last drew it: wait for the drawing to arrive.
            run_until([&] {
                if (shown)
                    cairo_surface_destroy(shown);
                shown = captured(canvas, d.width, d.height);
                diff = compare_images(shown, expected, 24);
                return diff.same_size && double(diff.differing) <= 0.005 * double(diff.pixels);
            });
            EXPECT_TRUE(diff.same_size);
            EXPECT_LE(double(diff.differing), 0.005 * double(diff.pixels))
                << diff.differing << " of " << diff.pixels << " pixels differ, by up to " << diff.largest;
            cairo_surface_destroy(shown);
            cairo_surface_destroy(expected);
            cairo_surface_destroy(kept);
            zub::core::with_tree_remove_and_relayout(frame);
            run_pending();
        }
    }

    TEST_F(CanvasPieceOnGtk, ASignalTheDrawingReadsRepaintsTheCanvas)
    {
        auto colour = zub::reactive::Signal<double>::create_in(0.0, scope);
        build_canvas(20, 20, [colour](zub::spec::DrawList& out, double w, double h) {
            out.fill(
                zub::spec::Geometry::make_rect({ 0, 0, w, h }), { colour.get(), 0, 1 - colour.get(), 1 });
        });
        GtkWidget* canvas = laid_out_canvas(20, 20);
        ASSERT_NE(canvas, nullptr);
        auto centre = [&] {
            cairo_surface_t* shot = captured(canvas, 20, 20);
            uint32_t p = *reinterpret_cast<const uint32_t*>(
                cairo_image_surface_get_data(shot) + 10 * cairo_image_surface_get_stride(shot) + 10 * 4);
            cairo_surface_destroy(shot);
            return p;
        };
        EXPECT_TRUE(run_until([&] { return centre() == 0xff0000ffu; })) << std::hex << centre();
        colour.set(1.0);
        zub::reactive::drain_now();
        EXPECT_TRUE(run_until([&] { return centre() == 0xffff0000u; })) << std::hex << centre();
    }

    TEST_F(CanvasPieceOnGtk, AResizedCanvasIsRecordedAndPaintedAgainAtItsNewSize)
    {
        // Red on the left half, blue on the right: where the halves meet moves with the width,
        // which the frame takes from a signal.
        auto sizes = std::make_shared<std::vector<std::pair<double, double>>>();
        auto width = zub::reactive::Signal<double>::create_in(120.0, scope);
        auto height = zub::reactive::Signal<double>::create_in(60.0, scope);
        zub::reactive::with_scope(scope, [&] {
            pieces::Decorated(
                std::make_unique<pieces::Canvas>([sizes](zub::spec::DrawList& out, double w, double h) {
                    sizes->emplace_back(w, h);
                    out.fill(zub::spec::Geometry::make_rect({ 0, 0, w / 2, h }), { 1, 0, 0, 1 });
                    out.fill(zub::spec::Geometry::make_rect({ w / 2, 0, w - w / 2, h }), { 0, 0, 1, 1 });
                }))
                .frame_size(
                    { pieces::NumberSource::from_signal(width), pieces::NumberSource::from_signal(height) })
                .build(root());
        });
        GtkWidget* canvas = laid_out_canvas(120, 60);
        ASSERT_NE(canvas, nullptr);
        auto pixel = [&](int w, int h, int x, int y) {
            cairo_surface_t* shot = captured(canvas, w, h);
            uint32_t p = *reinterpret_cast<const uint32_t*>(
                cairo_image_surface_get_data(shot) + y * cairo_image_surface_get_stride(shot) + x * 4);
            cairo_surface_destroy(shot);
            return p;
        };
        const uint32_t red = 0xffff0000u, blue = 0xff0000ffu;
        EXPECT_TRUE(run_until([&] { return pixel(120, 60, 50, 30) == red; }))
            << std::hex << pixel(120, 60, 50, 30);
        EXPECT_EQ(pixel(120, 60, 70, 30), blue);
        ASSERT_FALSE(sizes->empty());
        EXPECT_EQ(sizes->back(), (std::pair<double, double> { 120, 60 }));

        // Twice as wide and a little lower: the canvas is told its new size, records once at it,
        // and GTK paints the new drawing, whose halves now meet at 120.
        size_t recorded = sizes->size();
        zub::reactive::batch([&] {
            width.set(240.0);
            height.set(40.0);
        });
        zub::reactive::drain_now();
        zub::core::with_tree_call(&zub::core::NativeTree::flush_layout);
        zub::core::pump_events();
        ASSERT_TRUE(run_until(
            [&] { return gtk_widget_get_width(canvas) == 240 && gtk_widget_get_height(canvas) == 40; }));
        EXPECT_TRUE(run_until([&] {
            return pixel(240, 40, 70, 20) == red && pixel(240, 40, 230, 20) == blue;
        })) << std::hex
            << pixel(240, 40, 70, 20) << " " << pixel(240, 40, 230, 20);
        EXPECT_EQ(pixel(240, 40, 110, 20), red);
        EXPECT_EQ(pixel(240, 40, 130, 20), blue);
        ASSERT_EQ(sizes->size(), recorded + 1) << "one recording for the one new size";
        EXPECT_EQ(sizes->back(), (std::pair<double, double> { 240, 40 }));
    }

}
}
