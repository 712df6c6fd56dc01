// The SVG paintable and rasteriser: what they make of good, odd and hostile documents, and the
// pixels a tint draws.

#include "gtk_tree_fixture.hpp"

#include <cstring>

#include "drawing/svg_paintable.hpp"
#include "vector_pixels.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::gtk::test;

    class SvgPaintableTest : public GtkTreeFixture {
    protected:
        std::string file(const std::string& name, const std::string& text)
        {
            std::filesystem::path path = dir.path() / name;
            write_text(path, text);
            return path.string();
        }
        zub::testing::TempDir dir;
    };

    TEST_F(SvgPaintableTest, DocumentsBecomePaintablesOfTheirSizeOrNone)
    {
        struct Case {
            const char* name;
            std::string text;
            bool fit;
            double size;
            int width, height; // 0 × 0: no paintable
            double aspect;
        };
        const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
        const Case cases[] = {
            { "own size", SQUARE_SVG, false, 0, 24, 24, 1.0 },
            { "fitted to 20", svg + "width=\"200\" height=\"100\"/>", true, 20, 20, 10, 2.0 },
            { "viewBox only", svg + "viewBox=\"0 0 30 10\"/>", false, 0, 30, 10, 3.0 },
            { "no width, height or viewBox", svg + "/>", false, 0, 0, 0, 0 },
            { "zero width", svg + "width=\"0\" height=\"10\"/>", false, 0, 0, 0, 0 },
            { "not XML", "<svg <<<", false, 0, 0, 0, 0 },
            { "truncated", SQUARE_SVG.substr(0, 60), false, 0, 0, 0, 0 },
            { "not SVG", "<html><body/></html>", false, 0, 0, 0, 0 },
        };
        for (const Case& c : cases) {
            std::string path = file("doc.svg", c.text);
            GdkPaintable* paintable = svg_paintable_new(path, std::nullopt, c.fit, c.size);
            if (c.width == 0) {
                EXPECT_EQ(paintable, nullptr) << c.name;
                if (paintable)
                    g_object_unref(paintable);
                continue;
            }
            ASSERT_TRUE(paintable) << c.name;
            EXPECT_TRUE(is_svg_paintable(paintable));
            EXPECT_EQ(gdk_paintable_get_intrinsic_width(paintable), c.width) << c.name;
            EXPECT_EQ(gdk_paintable_get_intrinsic_height(paintable), c.height) << c.name;
            EXPECT_DOUBLE_EQ(gdk_paintable_get_intrinsic_aspect_ratio(paintable), c.aspect) << c.name;
            EXPECT_EQ(gdk_paintable_get_flags(paintable), GDK_PAINTABLE_STATIC_SIZE);
            EXPECT_TRUE(svg_paintable_has_path(paintable, path));
            EXPECT_FALSE(svg_paintable_has_path(paintable, path + "x"));
            g_object_unref(paintable);
        }
        EXPECT_FALSE(svg_paintable_has_path(nullptr, ""));
    }

    TEST_F(SvgPaintableTest, APathThatIsNoTextGivesNothingAndSaysNothing)
    {
        ::testing::internal::CaptureStderr();
        GdkPaintable* bad_utf8 = svg_paintable_new("/tmp/\xff\xfe.svg", std::nullopt, false, 0);
        GdkPaintable* nul = svg_paintable_new(std::string_view("/tmp/a\0b.svg", 12), std::nullopt, false, 0);
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(bad_utf8, nullptr);
        EXPECT_EQ(nul, nullptr);
        EXPECT_EQ(said, "");

        ::testing::internal::CaptureStderr();
        GdkPaintable* missing
            = svg_paintable_new((dir.path() / "absent.svg").string(), std::nullopt, false, 0);
        said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(missing, nullptr);
        EXPECT_NE(said.find("SVG load failed for "), std::string::npos) << said;
    }

    TEST_F(SvgPaintableTest, ATintDrawsTheShapeInOneColourAndKeepsTheClearParts)
    {
        GdkPaintable* paintable = svg_paintable_new(file("square.svg", SQUARE_SVG), std::nullopt, false, 0);
        ASSERT_TRUE(paintable);
        // 48 × 48: the square covers 12..36 each way.
        auto at = [](const std::vector<uint32_t>& pixels, int x, int y) {
            return pixels.at(size_t(y) * 48 + size_t(x));
        };
        std::vector<uint32_t> own = paintable_pixels(paintable, 48, 48, window);
        ASSERT_EQ(own.size(), 48u * 48u);
        EXPECT_TRUE(near_argb(at(own, 24, 24), 0xff000000)) << std::hex << at(own, 24, 24);
        EXPECT_EQ(at(own, 2, 2) >> 24, 0u);

        struct Case {
            zub::spec::Rgba tint;
            uint32_t inside;
        };
        const Case cases[] = {
            { { 1, 0, 0, 1 }, 0xffff0000 },
            { { 0, 0.5, 1, 1 }, 0xff0080ff },
            { { 0, 1, 0, 0.5 }, 0x8000ff00 },
        };
        for (const Case& c : cases) {
            svg_paintable_set_tint(paintable, c.tint);
            EXPECT_EQ(svg_paintable_tint(paintable), c.tint);
            std::vector<uint32_t> pixels = paintable_pixels(paintable, 48, 48, window);
            EXPECT_TRUE(near_argb(at(pixels, 24, 24), c.inside)) << std::hex << at(pixels, 24, 24);
            EXPECT_EQ(at(pixels, 2, 2) >> 24, 0u) << "clear parts stay clear";
            EXPECT_EQ(at(pixels, 45, 45) >> 24, 0u);
        }
        svg_paintable_set_tint(paintable, std::nullopt);
        std::vector<uint32_t> back = paintable_pixels(paintable, 48, 48, window);
        EXPECT_TRUE(near_argb(at(back, 24, 24), 0xff000000));

        // Nothing is drawn into an empty area.
        EXPECT_TRUE(paintable_pixels(paintable, 0, 20, window).empty());
        g_object_unref(paintable);
    }

    TEST_F(SvgPaintableTest, TheRasteriserFitsTheLargerSideAndRefusesHostileText)
    {
        struct Case {
            const char* name;
            std::string text;
            int size;
            int width, height; // 0 × 0: none
        };
        const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
        const Case cases[] = {
            { "24 at 16", SQUARE_SVG, 16, 16, 16 },
            { "wide", svg + "width=\"200\" height=\"100\"/>", 40, 40, 20 },
            { "very thin", svg + "width=\"1000\" height=\"1\"/>", 16, 16, 1 },
            { "huge document at 80", svg + "width=\"30000000\" height=\"30000000\"/>", 80, 80, 80 },
            { "no size", svg + "/>", 16, 0, 0 },
            { "malformed", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\"><path d=", 16, 0, 0 },
            { "empty", "", 16, 0, 0 },
            { "binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 12), 16, 0, 0 },
        };
        for (const Case& c : cases) {
            GdkPixbuf* pixbuf = render_svg_pixbuf(c.text, c.size);
            if (c.width == 0) {
                EXPECT_EQ(pixbuf, nullptr) << c.name;
                if (pixbuf)
                    g_object_unref(pixbuf);
                continue;
            }
            ASSERT_TRUE(pixbuf) << c.name;
            EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), c.width) << c.name;
            EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), c.height) << c.name;
            EXPECT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
            EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
            g_object_unref(pixbuf);
        }
        // The square drawn at 24: opaque black inside, clear outside, straight alpha.
        GdkPixbuf* square = render_svg_pixbuf(SQUARE_SVG, 24);
        ASSERT_TRUE(square);
        const guchar* p = gdk_pixbuf_get_pixels(square);
        int stride = gdk_pixbuf_get_rowstride(square);
        EXPECT_EQ(std::vector<int>(p + 12 * stride + 12 * 4, p + 12 * stride + 12 * 4 + 4),
            (std::vector<int> { 0, 0, 0, 255 }));
        EXPECT_EQ(p[1 * stride + 1 * 4 + 3], 0);
        g_object_unref(square);
    }

    TEST(UnpremultiplyRows, PixelsComeOutStraightInRgbaOrderWithoutPadding)
    {
        auto px = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
            return (a << 24) | (r << 16) | (g << 8) | b;
        };
        // Two rows of two pixels and 4 bytes of padding each.
        std::vector<uint32_t> words {
            px(0, 40, 50, 60),
            px(128, 64, 0, 128),
            0xdeadbeef,
            px(255, 10, 20, 30),
            px(1, 1, 0, 1),
            0xdeadbeef,
        };
        std::vector<uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        std::vector<uint8_t> out = unpremultiply_rows(bytes.data(), bytes.size(), 12, 8);
        EXPECT_EQ(out,
            (std::vector<uint8_t> {
                0, 0, 0, 0, // clear, whatever its colour bytes held
                128, 0, 255, 128, // premultiplied red 64 at alpha 128 is 128
                10, 20, 30, 255, //
                255, 0, 255, 1, //
            }));
        EXPECT_TRUE(unpremultiply_rows(bytes.data(), bytes.size(), 0, 8).empty());
    }

}
}
