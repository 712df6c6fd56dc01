// Blurred shadows of canvas drawings: the blur itself, how far it reaches, and shadows cast by the
// painter at the context's own scale.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/draw_list_painter.hpp"

namespace zub::gtk {
namespace {

    using namespace zub::spec;

    TEST(ShadowBlurMargin, FollowsTheKernelThatBlurs)
    {
        struct Case {
            const char* name;
            double sigma;
            double margin;
        };
        const Case cases[] = {
            { "no blur", 0, 0 },
            { "negative", -3, 0 },
            { "NaN", std::nan(""), 0 },
            { "a small Gaussian still reaches one pixel", 0.1, 1 },
            { "Gaussian: three sigmas", 1.5, 5 },
            { "boxes: d = 4 at sigma 2, three half boxes", 2, 6 },
            { "boxes: d = 19 at sigma 10", 10, 27 },
        };
        for (const Case& c : cases)
            EXPECT_EQ(shadow_blur_margin(c.sigma), c.margin) << c.name;
    }

    // A mask with one opaque pixel in the middle, blurred.
    std::vector<uint8_t> blurred_dot(int size, double sigma, int stride_extra = 0)
    {
        int stride = size + stride_extra;
        std::vector<uint8_t> mask(size_t(stride) * size_t(size), 0);
        mask[size_t(size / 2) * size_t(stride) + size_t(size / 2)] = 255;
        blur_alpha_mask(mask, stride, size, size, sigma);
        return mask;
    }

    TEST(BlurAlphaMask, SpreadsAlphaSymmetricallyAndKeepsItsAmount)
    {
        for (double sigma : { 0.8, 1.5, 2.0, 4.0 }) {
            SCOPED_TRACE(sigma);
            const int size = 41, mid = size / 2;
            std::vector<uint8_t> mask = blurred_dot(size, sigma);
            auto at = [&](int x, int y) { return int(mask[size_t(y) * size + size_t(x)]); };
            EXPECT_LT(at(mid, mid), 255) << "the dot is spread out";
            EXPECT_GT(at(mid + 1, mid), 0);
            EXPECT_EQ(at(mid - 1, mid), at(mid + 1, mid)) << "as much on each side";
            EXPECT_EQ(at(mid, mid - 2), at(mid, mid + 2));
            EXPECT_GE(at(mid, mid), at(mid + 1, mid)) << "falling off from the centre";
            EXPECT_EQ(at(0, 0), 0) << "nothing reaches the far corner";
        }
        // A wide blur of a filled area keeps its inside opaque and ramps at the edge.
        const int width = 60, height = 10;
        std::vector<uint8_t> band(size_t(width) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 20; x < 60; ++x)
                band[size_t(y) * width + size_t(x)] = 255;
        blur_alpha_mask(band, width, width, height, 3.0);
        int row = height / 2;
        EXPECT_LT(band[size_t(row) * width + 20], 255);
        EXPECT_GT(band[size_t(row) * width + 19], 0) << "the blur reaches outside the edge";
        EXPECT_LT(band[size_t(row) * width + 12], band[size_t(row) * width + 18]);
    }

    TEST(BlurAlphaMask, LeavesTheMaskAloneWhenThereIsNothingToDo)
    {
        struct Case {
            const char* name;
            int width, height, stride;
            double sigma;
            size_t buffer;
        };
        const Case cases[] = {
            { "sigma 0", 9, 9, 9, 0, 81 },
            { "negative sigma", 9, 9, 9, -1, 81 },
            { "no pixels", 0, 9, 9, 1, 81 },
            { "a buffer shorter than the mask", 9, 9, 9, 1, 80 },
            { "a stride narrower than a row", 9, 9, 8, 1, 81 },
        };
        for (const Case& c : cases) {
            std::vector<uint8_t> mask(c.buffer, 0);
            mask[40] = 255;
            std::vector<uint8_t> before = mask;
            blur_alpha_mask(mask, c.stride, c.width, c.height, c.sigma);
            EXPECT_EQ(mask, before) << c.name;
        }
        // Padding at the end of each row is never read into the mask or written.
        std::vector<uint8_t> padded = blurred_dot(9, 1.0, 3);
        for (int y = 0; y < 9; ++y)
            for (int x = 9; x < 12; ++x)
                EXPECT_EQ(padded[size_t(y) * 12 + size_t(x)], 0) << x << "," << y;
    }

    // The alpha (0..255) of each pixel of a row painted by the drawing.
    std::vector<int> alpha_row(
        const DrawList& list, int row, int width = 60, int height = 30, double context_scale = 1.0)
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, context_scale, context_scale);
        paint_draw_list(cr, list);
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        std::vector<int> out;
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        for (int x = 0; x < width; ++x)
            out.push_back(int(reinterpret_cast<const uint32_t*>(data + row * stride)[x] >> 24));
        cairo_surface_destroy(surface);
        return out;
    }

    FillCommand square(double x, double y, double size)
    {
        return FillCommand { Geometry::make_rect({ x, y, size, size }),
            Paint::solid(Color::rgba(1, 0, 0, 1)) };
    }

    // How many pixels of the row are partly covered (neither clear nor opaque).
    int soft_pixels(const std::vector<int>& row)
    {
        return int(std::count_if(row.begin(), row.end(), [](int a) { return a > 0 && a < 255; }));
    }

    TEST(PainterShadow, ABlurredShadowIsSoftAndAHardOneIsAnOffsetCopy)
    {
        ShadowCommand hard { Color::rgba(0, 0, 0, 1), 0, { 20, 0 } };
        std::vector<int> crisp = alpha_row({ hard, square(5, 5, 10) }, 10);
        EXPECT_EQ(crisp[30], 255) << "the shadow's inside";
        EXPECT_EQ(crisp[24], 0) << "just before the shadow";
        EXPECT_EQ(soft_pixels(crisp), 0) << "no blur: hard edges";

        ShadowCommand soft { Color::rgba(0, 0, 0, 1), 6, { 20, 0 } };
        std::vector<int> blurred = alpha_row({ soft, square(5, 5, 10) }, 10);
        EXPECT_GT(blurred[24], 0) << "the blur reaches past the shadow's edge";
        EXPECT_LT(blurred[25], 255);
        EXPECT_GT(soft_pixels(blurred), 4);
        EXPECT_EQ(blurred[10], 255) << "the shape itself stays sharp over its shadow";

        ShadowCommand transparent { Color::rgba(0, 0, 0, 0), 6, { 20, 0 } };
        EXPECT_EQ(alpha_row({ transparent, square(5, 5, 10) }, 10)[30], 0) << "alpha 0 turns shadows off";
    }

    TEST(PainterShadow, TheBlurGrowsWithTheContextsScaleNotWithRecordedTransforms)
    {
        ShadowCommand soft { Color::rgba(0, 0, 0, 1), 2, { 10, 0 } };
        // The same square twice as large, once by the context's own scale, once by a transform in
        // the drawing.
        std::vector<int> by_context = alpha_row({ soft, square(2, 2, 10) }, 10, 60, 30, 2.0);
        TransformCommand doubled { 2, 0, 0, 2, 0, 0 };
        std::vector<int> by_drawing = alpha_row({ doubled, soft, square(2, 2, 10) }, 10, 60, 30, 1.0);
        EXPECT_GT(soft_pixels(by_context), soft_pixels(by_drawing))
            << "a recorded transform scales the ink but not the blur";
        // The offset follows the context's scale only: 10 units are 20 pixels with a scaled
        // context, 10 pixels when the transform is the drawing's own.
        EXPECT_EQ(by_context[4 + 20 + 10], 255);
        EXPECT_EQ(by_drawing[4 + 10 + 10], 255);
    }

}
}
