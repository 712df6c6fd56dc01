#include <zub/spec/drawing.hpp>

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace zub::spec;

namespace {

using SegmentTag = PathSegment::Tag;

std::vector<SegmentTag> tags(const PathSegments& segments)
{
    std::vector<SegmentTag> out;
    for (const PathSegment& s : segments)
        out.push_back(s.tag);
    return out;
}

TEST(PathBuilder, EachStepAppendsOneSegmentInCallOrder)
{
    Path path = Path().move_to(1, 2).line_to(3, 4).cubic_to(5, 6, 7, 8, 9, 10).close();
    ASSERT_EQ(tags(path.segments),
        (std::vector<SegmentTag> {
            SegmentTag::MoveTo, SegmentTag::LineTo, SegmentTag::CubicTo, SegmentTag::Close }));
    EXPECT_EQ(path.segments[0].p[0], (Point { 1, 2 }));
    EXPECT_EQ(path.segments[1].p[0], (Point { 3, 4 }));
    EXPECT_EQ(path.segments[2].p[0], (Point { 5, 6 }));
    EXPECT_EQ(path.segments[2].p[1], (Point { 7, 8 }));
    EXPECT_EQ(path.segments[2].p[2], (Point { 9, 10 }));

    // A step on a named path leaves that path as it was.
    Path base = Path().move_to(0, 0);
    Path longer = base.line_to(1, 1);
    EXPECT_EQ(base.segments.size(), 1u);
    EXPECT_EQ(longer.segments.size(), 2u);

    Path even = std::move(longer);
    even.even_odd = true;
    Geometry shape = Geometry::make_path(even);
    EXPECT_EQ(shape.tag, Geometry::Tag::Path);
    EXPECT_TRUE(shape.even_odd);
    EXPECT_EQ(shape.segments, even.segments);
}

TEST(PathBuilder, ArcCases)
{
    struct Case {
        const char* name;
        Path before;
        double radius, start, sweep;
        std::vector<SegmentTag> appended;
    };
    const Case cases[] = {
        { "radius 0: only the move to the centre", Path(), 0, 0, 90, { SegmentTag::MoveTo } },
        { "a full turn: four cubics", Path(), 10, 0, 360,
            { SegmentTag::MoveTo, SegmentTag::CubicTo, SegmentTag::CubicTo, SegmentTag::CubicTo,
                SegmentTag::CubicTo } },
        { "90.5 degrees: two cubics", Path(), 10, 0, 90.5,
            { SegmentTag::MoveTo, SegmentTag::CubicTo, SegmentTag::CubicTo } },
        { "exactly 90: one cubic", Path(), 10, 0, 90, { SegmentTag::MoveTo, SegmentTag::CubicTo } },
        { "after a close: a move", Path().move_to(0, 0).line_to(5, 0).close(), 10, 0, 45,
            { SegmentTag::MoveTo, SegmentTag::CubicTo } },
        { "after a line: a line", Path().move_to(0, 0).line_to(5, 0), 10, 0, 45,
            { SegmentTag::LineTo, SegmentTag::CubicTo } },
        { "zero sweep: only the move", Path(), 10, 30, 0, { SegmentTag::MoveTo } },
        { "NaN sweep: only the move", Path(), 10, 30, NAN, { SegmentTag::MoveTo } },
        { "infinite radius: only the move", Path(), INFINITY, 30, 90, { SegmentTag::MoveTo } },
        { "negative radius: only the move", Path(), -4, 30, 90, { SegmentTag::MoveTo } },
        { "backwards half turn: two cubics", Path(), 10, 0, -180,
            { SegmentTag::MoveTo, SegmentTag::CubicTo, SegmentTag::CubicTo } },
    };
    for (const Case& c : cases) {
        size_t before = c.before.segments.size();
        Path after = c.before.arc(50, 60, c.radius, c.start, c.sweep);
        std::vector<SegmentTag> appended(after.segments.size() - before);
        for (size_t i = before; i < after.segments.size(); ++i)
            appended[i - before] = after.segments[i].tag;
        EXPECT_EQ(appended, c.appended) << c.name;
        double start = c.start * std::numbers::pi / 180;
        double r = c.radius;
        const PathSegment& first = after.segments[before];
        if (std::isfinite(r)) {
            EXPECT_NEAR(first.p[0].x, 50 + r * std::cos(start), 1e-9) << c.name;
            EXPECT_NEAR(first.p[0].y, 60 + r * std::sin(start), 1e-9) << c.name;
        }
    }
}

TEST(PathBuilder, APositiveSweepRunsClockwiseOnScreen)
{
    // From 0° (right of the centre) through +90°: down, since y grows downward.
    Path quarter = Path().arc(0, 0, 10, 0, 90);
    ASSERT_EQ(quarter.segments.size(), 2u);
    const PathSegment& cubic = quarter.segments[1];
    double k = 10 * 4.0 / 3.0 * std::tan(std::numbers::pi / 8);
    EXPECT_NEAR(cubic.p[0].x, 10, 1e-9);
    EXPECT_NEAR(cubic.p[0].y, k, 1e-9) << "the first control point: start plus k·(−sin, cos)";
    EXPECT_NEAR(cubic.p[1].x, k, 1e-9) << "the second control point: end minus k·(−sin, cos)";
    EXPECT_NEAR(cubic.p[1].y, 10, 1e-9);
    EXPECT_NEAR(cubic.p[2].x, 0, 1e-9);
    EXPECT_NEAR(cubic.p[2].y, 10, 1e-9);
    // Every end point of a full turn lies on the circle, a quarter apart.
    Path turn = Path().arc(5, 5, 2, 45, 360);
    for (size_t i = 1; i < turn.segments.size(); ++i) {
        double a = (45 + 90.0 * double(i)) * std::numbers::pi / 180;
        EXPECT_NEAR(turn.segments[i].p[2].x, 5 + 2 * std::cos(a), 1e-9);
        EXPECT_NEAR(turn.segments[i].p[2].y, 5 + 2 * std::sin(a), 1e-9);
    }
}

const FillCommand& fill_at(const DrawList& list, size_t i) { return std::get<FillCommand>(list.at(i)); }

TEST(DrawListRecording, EachOperationAppendsItsRecordInCallOrder)
{
    DrawList list;
    list.save();
    list.transform(1, 2, 3, 4, 5, 6);
    list.clip(Geometry::make_ellipse({ 0, 0, 10, 10 }));
    list.fill(Geometry::make_rect({ 1, 2, 3, 4 }), { 0.1, 0.2, 0.3, 0.4 });
    list.set_blend_mode(9);
    list.stroke(Geometry::make_line({ 0, 0 }, { 5, 5 }), StrokeStyle::dashed({ 2, 1 }, 3),
        Paint::solid(Color::rgba(1, 0, 0, 1)));
    list.restore();
    ASSERT_EQ(list.size(), 7u);
    EXPECT_TRUE(std::holds_alternative<SaveCommand>(list[0]));
    EXPECT_EQ(std::get<TransformCommand>(list[1]), (TransformCommand { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(std::get<ClipCommand>(list[2]).geometry, Geometry::make_ellipse({ 0, 0, 10, 10 }));
    EXPECT_EQ(fill_at(list, 3).geometry, Geometry::make_rect({ 1, 2, 3, 4 }));
    EXPECT_EQ(fill_at(list, 3).paint, Paint::solid(Color::rgba(0.1, 0.2, 0.3, 0.4)));
    EXPECT_EQ(std::get<BlendCommand>(list[4]).mode, 9) << "kept as given; the painter reads it as normal";
    EXPECT_EQ(std::get<StrokeCommand>(list[5]).style.dash, (std::vector<double> { 2, 1 }));
    EXPECT_TRUE(std::holds_alternative<RestoreCommand>(list[6]));
}

TEST(DrawListRecording, ThemeColoursAreRecordedResolved)
{
    Palette palette = theme_palette();
    Rgba accent = palette[ColorRole::Accent];
    Rgba fill = palette[ColorRole::Fill];
    DrawList list;
    list.fill_linear_gradient(Geometry::make_rect({ 0, 0, 10, 10 }),
        { { { 0, Color::rgba(1, 0, 0, 1) }, { 1, Color::role(ColorRole::Accent) } }, { 0, 0.5 },
            { 1, 0.5 } });
    list.fill_paint(Geometry::make_rect({ 0, 0, 10, 10 }), Paint::solid(Color::role(ColorRole::Fill, 0.25)));
    list.fill_paint(Geometry::make_rect({ 0, 0, 10, 10 }),
        Paint::solid(Color::adaptive({ 0.1, 0.1, 0.1, 1 }, { 0.9, 0.9, 0.9, 1 })));
    list.stroke(Geometry::make_rect({ 0, 0, 10, 10 }), StrokeStyle {},
        Paint::radial({ { 0, Color::role(ColorRole::Accent) } }, 0.5, 0.5, 0.5));

    const Paint& gradient = fill_at(list, 0).paint;
    EXPECT_EQ(gradient.tag, Paint::Tag::LinearGradient);
    EXPECT_EQ(gradient.x0, 0);
    EXPECT_EQ(gradient.y0, 0.5);
    EXPECT_EQ(gradient.x1, 1);
    EXPECT_EQ(gradient.y1, 0.5);
    ASSERT_EQ(gradient.stops.size(), 2u);
    EXPECT_EQ(gradient.stops[0].color, Color::rgba(1, 0, 0, 1));
    EXPECT_EQ(gradient.stops[1].color, Color::rgba(accent));
    EXPECT_EQ(fill_at(list, 1).paint, Paint::solid(Color::rgba(fill.red, fill.green, fill.blue, 0.25)))
        << "a role's opacity replaces its alpha";
    Rgba side = palette.is_dark ? Rgba { 0.9, 0.9, 0.9, 1 } : Rgba { 0.1, 0.1, 0.1, 1 };
    EXPECT_EQ(fill_at(list, 2).paint, Paint::solid(Color::rgba(side)));
    const Paint& radial = std::get<StrokeCommand>(list[3]).paint;
    EXPECT_EQ(radial.tag, Paint::Tag::RadialGradient);
    EXPECT_EQ(radial.stops[0].color, Color::rgba(accent));
    for (const DrawCommand& c : list) {
        const Paint* p = std::holds_alternative<FillCommand>(c) ? &std::get<FillCommand>(c).paint
                                                                : &std::get<StrokeCommand>(c).paint;
        EXPECT_FALSE(p->is_dynamic());
    }
}

TEST(DrawListRecording, FillTextCopiesTheStyleAndResolvesItsColour)
{
    TextStyle style;
    style.family = "Serif";
    style.italic = true;
    style.weight = FontWeight::Bold;
    style.color = Color::role(ColorRole::Foreground);
    style.size = 17;
    style.h_align = 1;
    style.v_align = 2;
    std::string text = "Hello";
    DrawList list;
    list.fill_text(text, style, 3, 4);
    text = "changed";
    style.color = Color::rgba(0.2, 0.4, 0.6, 0.8);
    list.fill_text("", style, 0, 0);
    ASSERT_EQ(list.size(), 2u);
    const TextCommand& first = std::get<TextCommand>(list[0]);
    EXPECT_EQ(first.text, "Hello") << "the text is copied";
    EXPECT_EQ(first.family, std::optional<std::string>("Serif"));
    EXPECT_EQ(first.italic, 1);
    EXPECT_EQ(first.weight, std::optional<FontWeight>(FontWeight::Bold));
    EXPECT_EQ(first.position, (Point { 3, 4 }));
    EXPECT_EQ(first.size, 17);
    EXPECT_EQ(first.h_align, 1);
    EXPECT_EQ(first.v_align, 2);
    EXPECT_EQ(first.color, theme_palette()[ColorRole::Foreground]);
    EXPECT_EQ(std::get<TextCommand>(list[1]).color, (Rgba { 0.2, 0.4, 0.6, 0.8 }));
}

TEST(DrawListRecording, ImagesKeepTheirIdAndAClampedOpacity)
{
    ImageHandle image { 42, 640, 480 };
    DrawList list;
    list.draw_image(image, { 1, 2, 3, 4 });
    list.draw_image_part(image, { 10, 20, 30, 40 }, { 0, 0, 5, 5 });
    struct Case {
        double asked, recorded;
    } cases[] = { { 2, 1 }, { -1, 0 }, { 0.25, 0.25 }, { NAN, 0 }, { INFINITY, 1 } };
    for (const Case& c : cases)
        list.draw_image_part_with_opacity(image, { 0, 0, 1, 1 }, { 0, 0, 1, 1 }, c.asked);
    ASSERT_EQ(list.size(), 2u + std::size(cases));
    const ImageCommand& whole = std::get<ImageCommand>(list[0]);
    EXPECT_EQ(whole, (ImageCommand { false, {}, 42, { 1, 2, 3, 4 }, 1.0 }));
    const ImageCommand& part = std::get<ImageCommand>(list[1]);
    EXPECT_EQ(part, (ImageCommand { true, { 10, 20, 30, 40 }, 42, { 0, 0, 5, 5 }, 1.0 }));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(std::get<ImageCommand>(list[2 + i]).opacity, cases[i].recorded) << cases[i].asked;
}

TEST(DrawListEquality, Cases)
{
    auto rect = [](double x) {
        DrawList l;
        l.fill(Geometry::make_rect({ x, 0, 10, 10 }), { 1, 0, 0, 1 });
        return l;
    };
    DrawList saves;
    saves.save();
    saves.restore();
    DrawList dashed, solid, other_paint;
    dashed.stroke(Geometry::make_rect({ 0, 0, 1, 1 }), StrokeStyle::dashed({ 1 }, 1),
        Paint::solid(Color::rgba(0, 0, 0)));
    solid.stroke(Geometry::make_rect({ 0, 0, 1, 1 }), StrokeStyle {}, Paint::solid(Color::rgba(0, 0, 0)));
    other_paint.stroke(Geometry::make_rect({ 0, 0, 1, 1 }), StrokeStyle {},
        Paint::linear({ { 0, Color::rgba(0, 0, 0) } }, 0, 0, 1, 1));
    DrawList with_family, without_family;
    TextStyle style;
    without_family.fill_text("a", style, 0, 0);
    style.family = "Sans";
    with_family.fill_text("a", style, 0, 0);
    struct Case {
        const char* name;
        DrawList a, b;
        bool equal;
    } cases[] = {
        { "the same operations", rect(1), rect(1), true },
        { "a different coordinate", rect(1), rect(2), false },
        { "a NaN coordinate never compares equal", rect(NAN), rect(NAN), false },
        { "saves and restores", saves, saves, true },
        { "a longer list", rect(1),
            [&] {
                DrawList l = rect(1);
                l.save();
                return l;
            }(),
            false },
        { "a dashed and a solid stroke", dashed, solid, false },
        { "a solid paint and a gradient", solid, other_paint, false },
        { "a family and none", with_family, without_family, false },
        { "empty lists", DrawList {}, DrawList {}, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(draw_lists_equal(c.a, c.b), c.equal) << c.name;
        EXPECT_EQ(draw_lists_equal(c.b, c.a), c.equal) << c.name;
    }
}

}
