#include <zub/spec/drawing.hpp>
#include <zub/spec/value_equality.hpp>

#include <cmath>
#include <gtest/gtest.h>

using namespace zub::spec;

namespace {

using SegmentTag = PathSegment::Tag;

std::vector<SegmentTag> tags(const PathSegments& p)
{
    std::vector<SegmentTag> out;
    for (const auto& s : p)
        out.push_back(s.tag);
    return out;
}

TEST(RoundedRect, RadiiCases)
{
    struct Case {
        const char* name;
        Rect rect;
        double radii[4];
        Geometry::Tag tag;
        double radius; // for RoundedRect
        std::vector<SegmentTag> segments; // for Path
    } cases[] = {
        { "uniform_scaled_by_short_side", { 0, 0, 100, 40 }, { 30, 30, 30, 30 }, Geometry::Tag::RoundedRect,
            20, {} },
        { "uniform_fits", { 0, 0, 100, 100 }, { 8, 8, 8, 8 }, Geometry::Tag::RoundedRect, 8, {} },
        { "two_zero_corners", { 0, 0, 100, 100 }, { 10, 0, 10, 0 }, Geometry::Tag::Path, 0,
            { SegmentTag::MoveTo, SegmentTag::CubicTo, SegmentTag::LineTo, SegmentTag::LineTo,
                SegmentTag::CubicTo, SegmentTag::LineTo, SegmentTag::Close } },
        { "all_different", { 0, 0, 100, 100 }, { 1, 2, 3, 4 }, Geometry::Tag::Path, 0,
            { SegmentTag::MoveTo, SegmentTag::CubicTo, SegmentTag::LineTo, SegmentTag::CubicTo,
                SegmentTag::LineTo, SegmentTag::CubicTo, SegmentTag::LineTo, SegmentTag::CubicTo,
                SegmentTag::Close } },
        { "zero_width", { 0, 0, 0, 50 }, { 10, 10, 10, 10 }, Geometry::Tag::Rect, 0, {} },
        { "negative_height", { 0, 0, 50, -5 }, { 10, 10, 10, 10 }, Geometry::Tag::Rect, 0, {} },
        { "all_zero", { 0, 0, 50, 50 }, { 0, 0, 0, 0 }, Geometry::Tag::Rect, 0, {} },
        { "nan_and_negative_count_as_zero", { 0, 0, 50, 50 }, { NAN, -4, INFINITY, 0 }, Geometry::Tag::Rect,
            0, {} },
    };
    for (const Case& c : cases) {
        Geometry g = Geometry::rounded_rect(c.rect, c.radii);
        ASSERT_EQ(g.tag, c.tag) << c.name;
        if (c.tag != Geometry::Tag::Path) {
            EXPECT_EQ(g.rect, c.rect) << c.name;
        }
        if (c.tag == Geometry::Tag::RoundedRect) {
            EXPECT_DOUBLE_EQ(g.radius, c.radius) << c.name;
        }
        if (c.tag == Geometry::Tag::Path) {
            EXPECT_EQ(tags(g.segments), c.segments) << c.name;
            EXPECT_FALSE(g.even_odd);
        }
    }
}

TEST(RoundedRect, PathCornersLandOnTheEdges)
{
    double radii[4] = { 10, 0, 20, 0 };
    Geometry g = Geometry::rounded_rect({ 5, 5, 100, 50 }, radii);
    ASSERT_EQ(g.tag, Geometry::Tag::Path);
    EXPECT_EQ(g.segments[0].p[0], (Point { 5, 15 }));
    // First arc ends on the top edge at x + r_tl.
    EXPECT_NEAR(g.segments[1].p[2].x, 15, 1e-9);
    EXPECT_NEAR(g.segments[1].p[2].y, 5, 1e-9);
    EXPECT_EQ(g.segments[2].p[0], (Point { 105, 5 }));
    EXPECT_EQ(g.segments[3].p[0], (Point { 105, 35 }));
    // Bottom-right arc ends on the bottom edge at x + width − r_br.
    EXPECT_NEAR(g.segments[4].p[2].x, 85, 1e-9);
    EXPECT_NEAR(g.segments[4].p[2].y, 55, 1e-9);
    EXPECT_EQ(g.segments[5].p[0], (Point { 5, 55 }));
}

TEST(ArcToCubics, SweepCases)
{
    struct Case {
        const char* name;
        double radius, start, sweep;
        size_t count;
    } cases[] = {
        { "quarter", 10, 0, 90, 1 },
        { "just_over_quarter", 10, 0, 91, 2 },
        { "full_backwards", 10, 0, -360, 4 },
        { "radius_zero", 0, 0, 90, 0 },
        { "sweep_zero", 10, 0, 0, 0 },
        { "sweep_nan", 10, 0, NAN, 0 },
        { "radius_inf", INFINITY, 0, 90, 0 },
        { "tiny", 10, 0, 1, 1 },
        { "three_quarters_and_a_bit", 5, 45, 271, 4 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(arc_to_cubics({ 0, 0 }, c.radius, c.start, c.sweep).size(), c.count) << c.name;
}

TEST(ArcToCubics, EndPointsLieOnTheCircleAndRunInTheSweepDirection)
{
    Point centre { 3, 4 };
    for (double sweep : { 360.0, -360.0, 135.0 }) {
        auto segments = arc_to_cubics(centre, 10, 30, sweep);
        double step = sweep / static_cast<double>(segments.size());
        for (size_t i = 0; i < segments.size(); ++i) {
            double b = (30 + step * static_cast<double>(i + 1)) * M_PI / 180;
            EXPECT_NEAR(segments[i].p[2].x, 3 + 10 * std::cos(b), 1e-9);
            EXPECT_NEAR(segments[i].p[2].y, 4 + 10 * std::sin(b), 1e-9);
        }
    }
    // A quarter from 0° to 90° on the unit circle: the classic control points (1, k) and (k, 1).
    auto q = arc_to_cubics({ 0, 0 }, 1, 0, 90);
    double k = 4.0 / 3.0 * std::tan(M_PI / 8);
    EXPECT_NEAR(q[0].p[0].x, 1, 1e-12);
    EXPECT_NEAR(q[0].p[0].y, k, 1e-12);
    EXPECT_NEAR(q[0].p[1].x, k, 1e-12);
    EXPECT_NEAR(q[0].p[1].y, 1, 1e-12);
    // Backwards sweep: the first control point goes the other way (y negative).
    auto back = arc_to_cubics({ 0, 0 }, 1, 0, -90);
    EXPECT_NEAR(back[0].p[0].y, -k, 1e-12);
}

TEST(GeometryBounds, PerKind)
{
    struct Case {
        const char* name;
        Geometry geometry;
        Rect expected;
    } cases[] = {
        { "rect", Geometry::make_rect({ 1, 2, 3, 4 }), { 1, 2, 3, 4 } },
        { "arc_uses_rect", Geometry::make_arc(0, 90, { 1, 2, 30, 40 }), { 1, 2, 30, 40 } },
        { "line_reversed", Geometry::make_line({ 10, 20 }, { 4, 5 }), { 4, 5, 6, 15 } },
        { "line_nan_ignored", Geometry::make_line({ NAN, 20 }, { 4, 5 }), { 4, 5, 0, 15 } },
        { "polygon", Geometry::make_polygon({ { 0, 0 }, { 5, -5 }, { -1, 2 } }), { -1, -5, 6, 7 } },
        { "empty_polygon", Geometry::make_polygon({}), { 0, 0, 0, 0 } },
        { "empty_path", Geometry::make_path({}, false), { 0, 0, 0, 0 } },
        { "cubic_control_points_count",
            Geometry::make_path(
                { PathSegment::move_to({ 0, 0 }), PathSegment::cubic_to({ -10, 50 }, { 20, -30 }, { 10, 0 }),
                    PathSegment::close() },
                false),
            { -10, -30, 30, 80 } },
        { "quad_control",
            Geometry::make_path(
                { PathSegment::move_to({ 0, 0 }), PathSegment::quad_to({ 5, 9 }, { 10, 0 }) }, true),
            { 0, 0, 10, 9 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.geometry.bounds(), c.expected) << c.name;
}

TEST(PaintTheme, DynamicAndResolve)
{
    GradientStop lit { 0, Color::rgba(1, 0, 0, 1) };
    GradientStop role { 1, Color::role(ColorRole::Accent) };
    struct Case {
        const char* name;
        Paint paint;
        bool dynamic;
    } cases[] = {
        { "literal", Paint::solid(Color::rgba(0, 0, 0, 1)), false },
        { "adaptive", Paint::solid(Color::adaptive({}, {})), true },
        { "role", Paint::solid(Color::role(ColorRole::Fill)), true },
        { "linear_literal_stops", Paint::linear({ lit, lit }, 0, 0, 1, 1), false },
        { "linear_with_role_stop", Paint::linear({ lit, role }, 0, 0, 1, 1), true },
        { "radial_role", Paint::radial({ role }, 0.5, 0.5, 0.5), true },
        { "conic_literal", Paint::conic({ lit }, 0.5, 0.5, 0), false },
    };
    const Palette& dark = builtin_palette(true);
    for (const Case& c : cases) {
        EXPECT_EQ(c.paint.is_dynamic(), c.dynamic) << c.name;
        Paint resolved = c.paint.resolve(dark);
        EXPECT_FALSE(resolved.is_dynamic()) << c.name;
        EXPECT_EQ(resolved.stops.size(), c.paint.stops.size()) << c.name;
    }
    Paint g = Paint::linear({ lit, role }, 0.1, 0.2, 0.3, 0.4).resolve(dark);
    EXPECT_EQ(g.tag, Paint::Tag::LinearGradient);
    EXPECT_EQ(g.x1, 0.3);
    EXPECT_EQ(g.stops[1].color, Color::rgba(dark[ColorRole::Accent]));
    EXPECT_EQ(Paint::solid(Color::role(ColorRole::Fill, 0.5)).resolve(dark).color,
        Color::rgba(dark[ColorRole::Fill].red, dark[ColorRole::Fill].green, dark[ColorRole::Fill].blue, 0.5));
}

TEST(FillEquality, GroupsTagsStopsAndNumbers)
{
    double nan = std::nan("");
    Color red = Color::rgba(1, 0, 0, 1);
    std::vector<GradientStop> stops { { 0, red }, { 1, Color::role(ColorRole::Accent) } };
    std::vector<GradientStop> moved { { 0, red }, { 0.5, Color::role(ColorRole::Accent) } };
    std::vector<GradientStop> recoloured { { 0, red }, { 1, Color::role(ColorRole::Fill) } };
    std::vector<GradientStop> nan_stop { { nan, red } };
    Paint radial_with_stray = Paint::radial(stops, 0.5, 0.5, 0.5);
    radial_with_stray.x1 = 7; // not a number of a radial gradient
    struct Case {
        const char* name;
        Paint a, b;
        bool equal;
    } cases[] = {
        { "same literal", Paint::solid(red), Paint::solid(red), true },
        { "NaN literal", Paint::solid(Color::rgba(nan, 0, 0, 1)), Paint::solid(Color::rgba(nan, 0, 0, 1)),
            false },
        { "literal against role", Paint::solid(red), Paint::solid(Color::role(ColorRole::Accent)), false },
        { "same role", Paint::solid(Color::role(ColorRole::Accent)),
            Paint::solid(Color::role(ColorRole::Accent)), true },
        { "literal against linear", Paint::solid(red), Paint::linear(stops, 0, 0, 1, 1), false },
        { "same linear", Paint::linear(stops, 0, 0, 1, 1), Paint::linear(stops, 0, 0, 1, 1), true },
        { "linear end differs", Paint::linear(stops, 0, 0, 1, 1), Paint::linear(stops, 0, 0, 1, 0.5), false },
        { "linear start differs", Paint::linear(stops, 0.5, 0, 1, 1), Paint::linear(stops, 0, 0, 1, 1),
            false },
        { "NaN coordinate", Paint::linear(stops, nan, 0, 1, 1), Paint::linear(stops, nan, 0, 1, 1), false },
        { "stop offset differs", Paint::linear(stops, 0, 0, 1, 1), Paint::linear(moved, 0, 0, 1, 1), false },
        { "stop colour differs", Paint::linear(stops, 0, 0, 1, 1), Paint::linear(recoloured, 0, 0, 1, 1),
            false },
        { "one stop fewer", Paint::linear(stops, 0, 0, 1, 1), Paint::linear({ stops[0] }, 0, 0, 1, 1),
            false },
        { "NaN stop offset", Paint::linear(nan_stop, 0, 0, 1, 1), Paint::linear(nan_stop, 0, 0, 1, 1),
            false },
        { "linear against radial", Paint::linear(stops, 0.5, 0.5, 0, 0), Paint::radial(stops, 0.5, 0.5, 0),
            false },
        { "same radial", Paint::radial(stops, 0.5, 0.5, 0.5), Paint::radial(stops, 0.5, 0.5, 0.5), true },
        { "radius differs", Paint::radial(stops, 0.5, 0.5, 0.5), Paint::radial(stops, 0.5, 0.5, 0.25),
            false },
        { "radial ignores the linear end", radial_with_stray, Paint::radial(stops, 0.5, 0.5, 0.5), true },
        { "radial against conic", Paint::radial(stops, 0.5, 0.5, 0), Paint::conic(stops, 0.5, 0.5, 0),
            false },
        { "same conic", Paint::conic(stops, 0.5, 0.5, 90), Paint::conic(stops, 0.5, 0.5, 90), true },
        { "start angle differs", Paint::conic(stops, 0.5, 0.5, 90), Paint::conic(stops, 0.5, 0.5, 45),
            false },
        { "centre differs", Paint::conic(stops, 0.5, 0.5, 90), Paint::conic(stops, 0.5, 0.25, 90), false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fill_eq(c.a, c.b), c.equal) << c.name;
        EXPECT_EQ(fill_eq(c.b, c.a), c.equal) << c.name << " (swapped)";
    }
}

TEST(StrokeStyle, DashedDefaults)
{
    StrokeStyle s = StrokeStyle::dashed({ 4, 2 }, 3);
    EXPECT_EQ(s.dash, (std::vector<double> { 4, 2 }));
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.miter_limit, 10);
    EXPECT_EQ(s.dash_phase, 0);
    EXPECT_EQ(s.cap, 0);
    EXPECT_EQ(s.join, 0);
}

TEST(RasterSize, RoundsUpAndSaturates)
{
    struct Case {
        double w, h, scale;
        std::pair<uint32_t, uint32_t> expected;
    } cases[] = {
        { 10.2, 5.0, 2.0, { 21, 10 } },
        { 0, 0, 3, { 0, 0 } },
        { -5, 5, 1, { 0, 5 } },
        { 1e12, 1, 1, { 4294967295u, 1 } },
        { NAN, INFINITY, 1, { 0, 4294967295u } },
        { 100.0001, 1, 1, { 101, 1 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(raster_size(c.w, c.h, c.scale), c.expected) << c.w << "x" << c.h;
}

}
