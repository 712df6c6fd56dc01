#include <gtest/gtest.h>

#include <zub/spec/gradients.hpp>

#include "pixels.hpp"

namespace zub::gtk::test {
namespace {

    // The vertical gradient painted over the whole 20 × 20 surface: the top colour along the top
    // edge, the bottom colour along the bottom edge, the same across each row.
    TEST(VerticalGradient, IsTheTopColourAtTheTopEdgeAndTheBottomColourAtTheBottom)
    {
        zub::spec::DrawList list;
        list.fill_linear_gradient(zub::spec::Geometry::make_rect({ 0, 0, 20, 20 }),
            zub::spec::vertical_gradient({ 1, 0, 0, 1 }, { 0, 0, 1, 1 }));
        auto red = [](uint32_t argb) { return (argb >> 16) & 0xff; };
        auto blue = [](uint32_t argb) { return argb & 0xff; };
        for (int x : { 0, 10, 19 }) {
            uint32_t top = painted_pixel(list, x, 0);
            uint32_t bottom = painted_pixel(list, x, 19);
            EXPECT_GE(red(top), 240u) << "x " << x;
            EXPECT_LE(blue(top), 15u) << "x " << x;
            EXPECT_GE(blue(bottom), 240u) << "x " << x;
            EXPECT_LE(red(bottom), 15u) << "x " << x;
            EXPECT_EQ(painted_pixel(list, x, 10), painted_pixel(list, 0, 10)) << "x " << x;
        }
        uint32_t middle = painted_pixel(list, 5, 10);
        EXPECT_NEAR(double(red(middle)), 127.0, 16.0) << "half way between";
    }

}
}
