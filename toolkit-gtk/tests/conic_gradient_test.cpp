// Conic gradients: the wedges the painter cuts them into, and the hard edge a repeated stop gives.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "drawing/draw_list_painter.hpp"
#include "pixels.hpp"

namespace zub::gtk {
namespace {

    using zub::spec::Color;
    using zub::spec::GradientStop;
    using zub::spec::Rgba;

    const Rgba CONIC_RED { 1, 0, 0, 1 };
    const Rgba CONIC_GREEN { 0, 1, 0, 1 };
    const Rgba CONIC_BLUE { 0, 0, 1, 1 };

    GradientStop conic_stop(double offset, const Rgba& c)
    {
        return { offset, Color::rgba(c.red, c.green, c.blue, c.alpha) };
    }

    TEST(ConicSegments, BandsAreCutByWhetherTheirColourChanges)
    {
        struct Case {
            const char* name;
            std::vector<GradientStop> stops;
            double start;
            size_t count;
            double first_start, last_end;
            Rgba first_colour, last_colour;
        };
        const Case cases[] = {
            { "solid bands in 30°, the change in 2°",
                { conic_stop(0.25, CONIC_RED), conic_stop(0.75, CONIC_BLUE) }, 0, 3 + 90 + 3, 0, 360,
                CONIC_RED, CONIC_BLUE },
            { "a stop below the one before counts as that one",
                { conic_stop(0.8, CONIC_RED), conic_stop(0.2, CONIC_BLUE) }, 0, 10 + 3, 0, 360, CONIC_RED,
                CONIC_BLUE },
            { "a repeated stop leaves no band between",
                { conic_stop(0, CONIC_RED), conic_stop(0.5, CONIC_RED), conic_stop(0.5, CONIC_BLUE),
                    conic_stop(1, CONIC_BLUE) },
                0, 6 + 6, 0, 360, CONIC_RED, CONIC_BLUE },
            { "the start angle turns every wedge", { conic_stop(0, CONIC_GREEN) }, -90, 12, -90, 270,
                CONIC_GREEN, CONIC_GREEN },
            { "a NaN offset counts as the one before",
                { conic_stop(0.5, CONIC_RED), conic_stop(NAN, CONIC_GREEN), conic_stop(1, CONIC_BLUE) }, 0,
                6 + 90, 0, 360, CONIC_RED, CONIC_BLUE },
        };
        for (const Case& c : cases) {
            std::vector<ConicSegment> segments = conic_segments(c.stops, c.start);
            ASSERT_EQ(segments.size(), c.count) << c.name;
            EXPECT_DOUBLE_EQ(segments.front().start, c.first_start) << c.name;
            EXPECT_DOUBLE_EQ(segments.back().end, c.last_end) << c.name;
            EXPECT_EQ(segments.front().from, c.first_colour) << c.name;
            EXPECT_EQ(segments.back().to, c.last_colour) << c.name;
            for (size_t i = 1; i < segments.size(); ++i)
                EXPECT_DOUBLE_EQ(segments[i].start, segments[i - 1].end) << c.name << ": wedges follow on";
        }
        EXPECT_TRUE(conic_segments({}, 0).empty()) << "no stops, nothing painted";

        // Within the change, each 2° wedge takes its share of the way from red to blue.
        std::vector<ConicSegment> change
            = conic_segments({ conic_stop(0.25, CONIC_RED), conic_stop(0.75, CONIC_BLUE) }, 0);
        EXPECT_DOUBLE_EQ(change[3].start, 90);
        EXPECT_DOUBLE_EQ(change[3].end, 92);
        EXPECT_EQ(change[3].from, CONIC_RED);
        EXPECT_DOUBLE_EQ(change[3 + 45].from.red, 0.5);
        EXPECT_DOUBLE_EQ(change[3 + 45].from.blue, 0.5);
    }

    TEST(ConicGradient, ARepeatedStopPaintsAHardEdgeAndTheColourFollowsTheAngle)
    {
        constexpr int SIZE = 200;
        zub::spec::DrawList list;
        // Red up to 0.31 of the turn (111.6° clockwise from the right), blue after it.
        list.fill_paint(zub::spec::Geometry::make_rect({ 0, 0, SIZE, SIZE }),
            zub::spec::Paint::conic({ conic_stop(0, CONIC_RED), conic_stop(0.31, CONIC_RED),
                                        conic_stop(0.31, CONIC_BLUE), conic_stop(1, CONIC_BLUE) },
                0.5, 0.5, 0));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SIZE, SIZE);
        cairo_t* cr = cairo_create(surface);
        paint_draw_list(cr, list);
        ASSERT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
        cairo_destroy(cr);
        auto at_angle = [&](double degrees) {
            double a = degrees * std::numbers::pi / 180;
            return test::argb_at(
                surface, int(std::floor(100 + 90 * std::cos(a))), int(std::floor(100 + 90 * std::sin(a))));
        };
        struct Probe {
            double degrees;
            uint32_t colour;
        };
        // 2° either side of the edge is about three pixels out here: no blend of the two reaches them.
        const Probe probes[] = { { 20, 0xffff0000 }, { 109.6, 0xffff0000 }, { 113.6, 0xff0000ff },
            { 200, 0xff0000ff }, { 350, 0xff0000ff } };
        for (const Probe& p : probes)
            EXPECT_EQ(at_angle(p.degrees), p.colour) << p.degrees << "°: " << std::hex << at_angle(p.degrees);
        cairo_surface_destroy(surface);
    }

}
}
