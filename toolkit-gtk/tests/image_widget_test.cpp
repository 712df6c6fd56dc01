#include "gtk_tree_fixture.hpp"

#include <fstream>
#include <iterator>

#include <zub/spec/node_updates.hpp>

#include "drawing/image_widget.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;
    using zub::spec::ImageSource;
    using zub::spec::ImageUpdate;

    // A w × h image of one colour; its right half transparent when `half_clear`.
    std::string write_png(const std::filesystem::path& path, int w, int h, guint32 rgba, bool half_clear)
    {
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
        gdk_pixbuf_fill(pixbuf, rgba);
        if (half_clear) {
            guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
            for (int y = 0; y < h; ++y)
                for (int x = w / 2; x < w; ++x)
                    pixels[y * gdk_pixbuf_get_rowstride(pixbuf) + x * 4 + 3] = 0;
        }
        gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
        g_object_unref(pixbuf);
        return path.string();
    }

    // The picture's pixel at (x, y) as 0xAARRGGBB.
    uint32_t pixel(GtkWidget* picture, int x, int y)
    {
        GdkPaintable* paintable = gtk_picture_get_paintable(GTK_PICTURE(picture));
        if (!paintable || !GDK_IS_TEXTURE(paintable))
            return 0;
        GdkTexture* texture = GDK_TEXTURE(paintable);
        int w = gdk_texture_get_width(texture), h = gdk_texture_get_height(texture);
        std::vector<guchar> data(size_t(w) * size_t(h) * 4);
        gdk_texture_download(texture, data.data(), size_t(w) * 4);
        const guchar* p = &data[(size_t(y) * size_t(w) + size_t(x)) * 4];
        // Downloads are premultiplied B, G, R, A in memory; undo the premultiplication.
        uint32_t a = p[3];
        auto un = [&](guchar c) { return a ? uint32_t((c * 255 + a / 2) / a) : 0u; };
        return (a << 24) | (un(p[2]) << 16) | (un(p[1]) << 8) | un(p[0]);
    }

    class ImageTest : public GtkTreeFixture {
    protected:
        std::pair<NodeId, GtkWidget*> make(zub::spec::ImageProps props)
        {
            NodeId node = append(*zub::core::current_root(), "zub.image", std::move(props));
            return { node, widget_for(node) };
        }
        zub::testing::TempDir dir;
    };

    TEST_F(ImageTest, APictureShowsItsSourceInItsFitAndIsNoPointerTarget)
    {
        std::string red = write_png(dir.path() / "red.png", 4, 2, 0xff0000ff, false);
        struct Case {
            const char* name;
            uint8_t fit;
            GtkContentFit expected;
        };
        const Case cases[] = {
            { "contain", 0, GTK_CONTENT_FIT_CONTAIN },
            { "cover", 1, GTK_CONTENT_FIT_COVER },
            { "fill", 2, GTK_CONTENT_FIT_FILL },
            { "the fourth mode fills too", 3, GTK_CONTENT_FIT_FILL },
        };
        for (const Case& c : cases) {
            auto [node, picture] = make({ ImageSource::file(red), {}, c.fit });
            ASSERT_TRUE(GTK_IS_PICTURE(picture)) << c.name;
            EXPECT_EQ(gtk_picture_get_content_fit(GTK_PICTURE(picture)), c.expected) << c.name;
            EXPECT_FALSE(gtk_widget_get_can_target(picture)) << c.name;
            EXPECT_EQ(pixel(picture, 0, 0), 0xffff0000u) << c.name;
        }
    }

    TEST_F(ImageTest, ATintRecoloursTheShapeAndANewSourceKeepsTheTint)
    {
        std::string half = write_png(dir.path() / "half.png", 4, 4, 0x00ff00ff, true);
        std::string blue = write_png(dir.path() / "blue.png", 2, 2, 0x0000ffff, false);
        auto [node, picture] = make({ ImageSource::file(half), {}, 0 });
        EXPECT_EQ(pixel(picture, 0, 0), 0xff00ff00u);

        zub::core::with_tree_update_node(node, ImageUpdate::tint(zub::spec::Color::rgba(1, 0, 0, 1)));
        EXPECT_EQ(pixel(picture, 0, 0), 0xffff0000u) << "the opaque half takes the tint";
        EXPECT_EQ(pixel(picture, 3, 0) >> 24, 0u) << "the clear half stays clear";

        zub::core::with_tree_update_node(node, ImageUpdate::tint(zub::spec::Color::rgba(1, 1, 1, 0.5)));
        EXPECT_NEAR(double(pixel(picture, 0, 0) >> 24), 127.0, 1.0) << "the tint's alpha scales the image's";

        zub::core::with_tree_update_node(node, ImageUpdate::source(ImageSource::file(blue)));
        EXPECT_EQ(gdk_texture_get_width(GDK_TEXTURE(gtk_picture_get_paintable(GTK_PICTURE(picture)))), 2);
        EXPECT_EQ(pixel(picture, 1, 1) & 0xffffff, 0xffffffu) << "drawn with the tint in force";

        zub::core::with_tree_update_node(node, ImageUpdate::tint(std::nullopt));
        EXPECT_EQ(pixel(picture, 1, 1), 0xff0000ffu) << "no tint: the image's own colours";
    }

    TEST_F(ImageTest, ADrawingSourceShowsItsPixelsAtItsScale)
    {
        // 40 × 20 units: red on the left half, blue on the right.
        zub::spec::DrawList halves;
        halves.fill(zub::spec::Geometry::make_rect({ 0, 0, 20, 20 }), { 1, 0, 0, 1 });
        halves.fill(zub::spec::Geometry::make_rect({ 20, 0, 20, 20 }), { 0, 0, 1, 1 });
        auto [node, picture] = make({ ImageSource::from_drawing(halves, 40, 20, 1), {}, 0 });
        struct Case {
            const char* name;
            double scale;
            int width, height;
        };
        const Case cases[] = {
            { "one pixel per unit", 1, 40, 20 },
            { "twice as many", 2, 80, 40 },
            { "a fractional scale rounds up", 1.05, 42, 21 },
        };
        for (const Case& c : cases) {
            zub::core::with_tree_update_node(
                node, ImageUpdate::source(ImageSource::from_drawing(halves, 40, 20, c.scale)));
            GdkPaintable* shown = gtk_picture_get_paintable(GTK_PICTURE(picture));
            ASSERT_TRUE(shown && GDK_IS_TEXTURE(shown)) << c.name;
            EXPECT_EQ(gdk_texture_get_width(GDK_TEXTURE(shown)), c.width) << c.name;
            EXPECT_EQ(gdk_texture_get_height(GDK_TEXTURE(shown)), c.height) << c.name;
            EXPECT_EQ(pixel(picture, c.width / 4, c.height / 2), 0xffff0000u) << c.name;
            EXPECT_EQ(pixel(picture, c.width * 3 / 4, c.height / 2), 0xff0000ffu) << c.name;
        }

        zub::core::with_tree_update_node(node, ImageUpdate::tint(zub::spec::Color::rgba(0, 1, 0, 1)));
        EXPECT_EQ(pixel(picture, 5, 10), 0xff00ff00u) << "a tint recolours the drawing";
        EXPECT_EQ(pixel(picture, 35, 10), 0xff00ff00u);
        zub::core::with_tree_update_node(node, ImageUpdate::tint(std::nullopt));

        // What the core would refuse to render leaves the picture empty, with a warning each.
        zub::testing::StderrCapture capture;
        const ImageSource refused[] = { ImageSource::from_drawing(halves, 0, 20, 1),
            ImageSource::from_drawing(halves, 40, 20, NAN), ImageSource::from_drawing(halves, 20000, 20, 1) };
        for (const ImageSource& source : refused) {
            zub::core::with_tree_update_node(node, ImageUpdate::source(source));
            EXPECT_EQ(gtk_picture_get_paintable(GTK_PICTURE(picture)), nullptr);
        }
        capture.restore();
        EXPECT_EQ(capture.count("drawing not shown"), 3u) << capture.text();
    }

    TEST_F(ImageTest, EncodedBytesLoadAndAnUnreadableSourceLeavesThePictureEmpty)
    {
        std::string path = write_png(dir.path() / "bytes.png", 3, 3, 0x336699ff, false);
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto [node, picture] = make({ ImageSource::encoded(bytes), {}, 0 });
        EXPECT_EQ(pixel(picture, 2, 2), 0xff336699u);

        zub::testing::StderrCapture capture;
        zub::core::with_tree_update_node(
            node, ImageUpdate::source(ImageSource::file((dir.path() / "absent.png").string())));
        EXPECT_EQ(gtk_picture_get_paintable(GTK_PICTURE(picture)), nullptr);
        zub::core::with_tree_update_node(node, ImageUpdate::source(ImageSource::encoded({ 1, 2, 3, 4 })));
        EXPECT_EQ(gtk_picture_get_paintable(GTK_PICTURE(picture)), nullptr);
        capture.restore();
        EXPECT_EQ(capture.count("image could not be loaded"), 2u) << capture.text();
    }

}
}
