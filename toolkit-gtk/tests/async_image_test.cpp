// The asynchronous image on GTK: encoded bytes decoded by the backend and drawn on a canvas widget,
// the placeholder while there is no image or when the bytes do not decode.

#include "gtk_tree_fixture.hpp"

#include <zub/core/layout/modifier_layouts.hpp>
#include <zub/pieces/async_image.hpp>
#include <zub/reactive/drain.hpp>

#include "drawing/canvas_widget.hpp"
#include "vector_pixels.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::reactive::Signal;
    using zub::spec::Color;
    using zub::spec::Paint;

    // An encoded PNG of one colour (0xRRGGBBAA), made here.
    zub::core::SharedBytes png_of(int width, int height, uint32_t rgba)
    {
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
        gdk_pixbuf_fill(pixbuf, rgba);
        gchar* buffer = nullptr;
        gsize size = 0;
        EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
        g_object_unref(pixbuf);
        auto out = std::make_shared<const zub::core::Bytes>(
            reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + size);
        g_free(buffer);
        return out;
    }

    class AsyncImageTest : public GtkTreeFixture {
    protected:
        void SetUp() override
        {
            GtkTreeFixture::SetUp();
            scope = zub::reactive::Scope::new_root();
        }
        void TearDown() override
        {
            if (zub::reactive::Scope::is_alive(scope))
                zub::reactive::Scope::dispose(scope);
            GtkTreeFixture::TearDown();
        }
        // The canvas pixel at (x, y) once the window drew a frame that shows `expected` there (or
        // what it shows when that does not come).
        uint32_t drawn_at(GtkWidget* canvas, int x, int y, uint32_t expected)
        {
            auto sample = [&] {
                GdkPaintable* drawn = gtk_widget_paintable_new(canvas);
                std::vector<uint32_t> pixels = paintable_pixels(drawn, 40, 40, window);
                g_object_unref(drawn);
                return pixels.empty() ? 0u : pixels.at(size_t(y) * 40 + size_t(x));
            };
            for (int i = 0; i < 200 && !near_argb(sample(), expected); ++i) {
                run_pending();
                g_usleep(5000);
            }
            return sample();
        }
        zub::reactive::ScopeKey scope;
    };

    TEST_F(AsyncImageTest, TheDecodedImageIsDrawnOverThePlaceholderAndABadSourceLeavesThePlaceholder)
    {
        Signal<pieces::EncodedImage> source
            = Signal<pieces::EncodedImage>::create_in(png_of(20, 10, 0xff0000ff), scope);
        pieces::AsyncImage piece(source);
        // Laid out in a frame of 40 × 40, as a page gives it its space.
        NodeId sized = append(root(), "zub.container", zub::spec::ContainerProps {},
            std::make_shared<zub::core::FixedFrameLayout>(40.0, 40.0));
        NodeId frame = append(sized, "zub.container", zub::spec::ContainerProps {},
            std::make_shared<zub::core::StackLayout>(zub::core::StackLayout::Config { 0.0 }));
        NodeId node = zub::reactive::with_scope(scope,
            [&] { return std::move(piece).placeholder(Paint::solid(Color::rgba(0, 0, 1))).build(frame); });
        // The canvas fills the expanding wrapper the piece answers.
        std::vector<NodeId> inside
            = zub::core::with_tree([&](zub::core::NativeTree& tree) { return tree.node(node)->children; });
        ASSERT_EQ(inside.size(), 1u);
        GtkWidget* canvas = widget_for(inside[0]);
        ASSERT_TRUE(is_canvas(canvas));
        zub::core::with_tree([](zub::core::NativeTree& tree) { tree.flush_layout(); });
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(canvas) >= 40; }));
        run_pending();
        zub::reactive::drain_effects();

        // A 20 × 10 image fitted into 40 × 40: 40 × 20 across the middle, placeholder above.
        EXPECT_TRUE(near_argb(drawn_at(canvas, 20, 20, 0xffff0000), 0xffff0000)) << "the image";
        EXPECT_TRUE(near_argb(drawn_at(canvas, 20, 3, 0xff0000ff), 0xff0000ff)) << "the placeholder";

        // Bytes that are no image (a truncated PNG among them) show the placeholder everywhere.
        zub::core::SharedBytes good = png_of(8, 8, 0x00ff00ff);
        source.set(
            std::make_shared<const zub::core::Bytes>(good->begin(), good->begin() + long(good->size() / 2)));
        zub::reactive::drain_effects();
        EXPECT_TRUE(near_argb(drawn_at(canvas, 20, 20, 0xff0000ff), 0xff0000ff)) << "a failed load";
    }

}
}
