#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include <zub/core/images/image_encoding.hpp>

namespace zub::core::testing {
namespace {

    TEST(ImageEncoding, MaximumSizeShrinksOnly)
    {
        struct Case {
            const char* name;
            uint32_t width, height;
            double max_w, max_h;
            uint32_t out_w, out_h;
        };
        const double nan = std::nan("");
        const Case cases[] = {
            { "400 × 200 into 100 × 100", 400, 200, 100, 100, 100, 50 },
            { "no upscaling", 50, 50, 100, 100, 50, 50 },
            { "each side at least one pixel", 1000, 1, 10, 10, 10, 1 },
            { "a NaN side does not limit", 400, 200, nan, 50, 100, 50 },
            { "both NaN keep the size", 400, 200, nan, nan, 400, 200 },
            { "zero maximum still leaves a pixel", 400, 200, 0, 0, 1, 1 },
            { "rounded halves", 3, 3, 1.5, 10, 2, 2 },
            { "the tighter side decides", 4000, 3000, 400, 400, 400, 300 },
            { "never enlarged", 40, 30, 400, 400, 40, 30 },
            { "at least one pixel on the short side", 1000, 10, 10, 10, 10, 1 },
            { "a maximum of nothing", 20, 20, 0, 0, 1, 1 },
            { "a NaN width leaves the height to decide", 20, 20, nan, 5, 5, 5 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto plan = plan_encode({ std::nullopt, std::make_pair(c.max_w, c.max_h), 1 }, c.width, c.height);
            ASSERT_TRUE(plan);
            EXPECT_EQ(plan->width, c.out_w);
            EXPECT_EQ(plan->height, c.out_h);
            EXPECT_FALSE(plan->texture_writer);
        }
    }

    TEST(ImageEncoding, FormatsWritersAndQuality)
    {
        struct Case {
            const char* name;
            EncodeOptions options;
            bool encodable;
            bool texture_writer;
            std::string_view type;
            std::optional<std::string> quality;
        };
        const Case cases[] = {
            { "PNG by the texture writer", { 0.5, {}, 0 }, true, true, "png", std::nullopt },
            { "PNG with a maximum size by the saver", { {}, std::make_pair(10.0, 10.0), 0 }, true, false,
                "png", std::nullopt },
            { "TIFF by the texture writer", { {}, {}, 5 }, true, true, "tiff", std::nullopt },
            { "JPEG quality 0.85", { 0.85, {}, 1 }, true, false, "jpeg", "85" },
            { "JPEG quality 1.7 is clamped", { 1.7, {}, 1 }, true, false, "jpeg", "100" },
            { "JPEG quality below 0", { -3.0, {}, 1 }, true, false, "jpeg", "0" },
            { "JPEG without quality", { {}, {}, 1 }, true, false, "jpeg", std::nullopt },
            { "BMP", { {}, {}, 4 }, true, false, "bmp", std::nullopt },
            { "GIF cannot be written", { {}, {}, 3 }, false, false, "", std::nullopt },
            { "WebP cannot be written", { {}, std::make_pair(10.0, 10.0), 2 }, false, false, "",
                std::nullopt },
            { "unknown", { {}, {}, 255 }, false, false, "", std::nullopt },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto plan = plan_encode(c.options, 40, 20);
            ASSERT_EQ(plan.has_value(), c.encodable);
            if (!plan)
                continue;
            EXPECT_EQ(plan->texture_writer, c.texture_writer);
            EXPECT_EQ(plan->type_name, c.type);
            EXPECT_EQ(plan->quality, c.quality);
        }
        EXPECT_EQ(quality_text(0.005), "1"); // half away from zero
        EXPECT_EQ(quality_text(std::nan("")), "0");
        EXPECT_EQ(quality_text(1.7), "100");
        EXPECT_EQ(quality_text(-0.5), "0");
        EXPECT_EQ(quality_text(0.304), "30");
    }

}
}
