#pragma once

// A table of drawings, one per kind of drawing operation, and the images they are compared with:
// PNGs painted once by the painter (ZUB_WRITE_GOLDEN=1 paints them again) and kept next to the
// tests, so a change to how anything is painted shows up as a difference.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <zub/spec/drawing.hpp>

namespace zub::gtk::test {

struct GoldenDrawing {
    std::string name; // the PNG's name without ".png"
    int width { 64 };
    int height { 64 };
    zub::spec::DrawList list;
};

namespace golden_detail {
    using zub::spec::Color;
    using zub::spec::DrawList;
    using zub::spec::FontWeight;
    using zub::spec::Geometry;
    using zub::spec::GradientStop;
    using zub::spec::Paint;
    using zub::spec::Path;
    using zub::spec::PathSegment;
    using zub::spec::RepeatCommand;
    using zub::spec::RepeatRecord;
    using zub::spec::ShadowCommand;
    using zub::spec::StrokeStyle;
    using zub::spec::TextStyle;

    inline Geometry rect(double x, double y, double w, double h)
    {
        return Geometry::make_rect({ x, y, w, h });
    }
    inline Paint solid(double r, double g, double b, double a = 1)
    {
        return Paint::solid(Color::rgba(r, g, b, a));
    }
    inline StrokeStyle width(double w)
    {
        StrokeStyle s;
        s.width = w;
        return s;
    }
    inline std::vector<GradientStop> stops3()
    {
        return { { 0, Color::rgba(0.9, 0.1, 0.1, 1) }, { 0.5, Color::rgba(0.1, 0.8, 0.2, 1) },
            { 1, Color::rgba(0.1, 0.2, 0.9, 1) } };
    }
}

inline std::vector<GoldenDrawing> golden_drawings()
{
    using namespace golden_detail;
    std::vector<GoldenDrawing> out;
    auto add = [&](std::string name, int w, int h, auto&& draw) {
        GoldenDrawing d { std::move(name), w, h, {} };
        draw(d.list);
        out.push_back(std::move(d));
    };

    add("rectangles", 64, 64, [](DrawList& l) {
        l.fill(rect(4, 4, 24, 16), { 0.85, 0.2, 0.2, 1 });
        l.stroke(rect(36.5, 4.5, 23, 15), width(3), solid(0.1, 0.3, 0.8));
        l.fill(rect(4, 28, 56, 32), { 0.2, 0.6, 0.3, 0.5 });
        l.fill(rect(20, 36, 24, 16), { 0.9, 0.8, 0.1, 0.8 });
    });
    add("rounded_rectangles", 64, 64, [](DrawList& l) {
        l.fill(Geometry::make_rounded(8, { 4, 4, 56, 24 }), { 0.2, 0.5, 0.9, 1 });
        l.stroke(Geometry::make_rounded(4, { 6.5, 36.5, 20, 22 }), width(2), solid(0.8, 0.2, 0.3));
        // A radius past half the shorter side makes a capsule.
        l.fill(Geometry::make_rounded(40, { 32, 38, 28, 18 }), { 0.3, 0.7, 0.3, 1 });
    });
    add("arcs", 64, 64, [](DrawList& l) {
        StrokeStyle round = width(4);
        round.cap = 1;
        l.stroke(Geometry::make_arc(0, 270, { 6, 6, 52, 52 }), round, solid(0.9, 0.4, 0.1));
        l.stroke(Geometry::make_arc(-90, -120, { 18, 18, 28, 28 }), width(3), solid(0.1, 0.4, 0.8));
        l.fill(Geometry::make_ellipse({ 26, 26, 12, 12 }), { 0.3, 0.3, 0.3, 1 });
    });
    add("paths", 64, 64, [](DrawList& l) {
        Path curve = Path().move_to(4, 40).cubic_to(16, 4, 40, 60, 60, 20);
        l.stroke(Geometry::make_path(curve), width(3), solid(0.2, 0.2, 0.7));
        Path quad;
        quad.segments = { PathSegment::move_to({ 4, 60 }), PathSegment::quad_to({ 32, 30 }, { 60, 60 }),
            PathSegment::close() };
        l.fill(Geometry::make_path(quad), { 0.9, 0.5, 0.1, 0.8 });
        // A five-pointed star: even-odd leaves the middle open, non-zero fills it.
        Path star;
        for (int i = 0; i < 5; ++i) {
            double a = (-90 + i * 144) * M_PI / 180;
            double x = 18 + 13 * std::cos(a), y = 18 + 13 * std::sin(a);
            star = i == 0 ? std::move(star).move_to(x, y) : std::move(star).line_to(x, y);
        }
        star = std::move(star).close();
        Path odd = star;
        odd.even_odd = true;
        l.fill(Geometry::make_path(odd), { 0.8, 0.1, 0.5, 1 });
        l.save();
        l.transform(1, 0, 0, 1, 28, 0);
        l.fill(Geometry::make_path(star), { 0.1, 0.6, 0.5, 1 });
        l.restore();
        l.stroke(Geometry::make_path(Path().arc(46, 50, 8, 180, 180).close()), width(1.5), solid(0, 0, 0));
    });
    add("polygons", 64, 64, [](DrawList& l) {
        l.fill(Geometry::make_polygon({ { 32, 4 }, { 60, 56 }, { 4, 56 } }), { 0.3, 0.6, 0.9, 1 });
        StrokeStyle joined = width(4);
        joined.join = 1;
        l.stroke(
            Geometry::make_polygon({ { 16, 20 }, { 48, 20 }, { 32, 48 } }), joined, solid(0.9, 0.2, 0.2));
        StrokeStyle bevel = width(3);
        bevel.join = 2;
        l.stroke(Geometry::make_polygon({ { 6, 6 }, { 14, 6 }, { 6, 14 } }), bevel, solid(0.1, 0.1, 0.1));
    });
    add("linear_gradient", 64, 48, [](DrawList& l) {
        l.fill_linear_gradient(rect(0, 0, 64, 20), { stops3(), { 0, 0.5 }, { 1, 0.5 } });
        // Fractions of the shape's own box: a diagonal of the second rectangle only.
        l.fill_linear_gradient(rect(16, 24, 40, 20), { stops3(), { 0, 0 }, { 1, 1 } });
        l.stroke(Geometry::make_line({ 4, 28 }, { 4, 44 }), width(4),
            Paint::linear({ { 0, Color::rgba(0, 0, 0, 1) }, { 1, Color::rgba(0, 0, 0, 0) } }, 0, 0, 0, 1));
    });
    add("radial_gradient", 64, 64, [](DrawList& l) {
        l.fill_paint(rect(0, 0, 64, 32), Paint::radial(stops3(), 0.5, 0.5, 0.5));
        l.fill_paint(Geometry::make_ellipse({ 16, 36, 28, 28 }), Paint::radial(stops3(), 0.3, 0.3, 0.8));
    });
    add("conic_gradient", 64, 64, [](DrawList& l) {
        std::vector<GradientStop> wheel { { 0, Color::rgba(1, 0, 0, 1) }, { 0.33, Color::rgba(0, 1, 0, 1) },
            { 0.66, Color::rgba(0, 0, 1, 1) }, { 1, Color::rgba(1, 0, 0, 1) } };
        l.fill_paint(Geometry::make_ellipse({ 4, 4, 56, 56 }), Paint::conic(wheel, 0.5, 0.5, -90));
        l.fill(Geometry::make_ellipse({ 24, 24, 16, 16 }), { 1, 1, 1, 1 });
    });
    add("dashes", 64, 64, [](DrawList& l) {
        l.stroke(
            Geometry::make_line({ 4, 8 }, { 60, 8 }), StrokeStyle::dashed({ 6, 4 }, 3), solid(0.1, 0.1, 0.1));
        StrokeStyle round = StrokeStyle::dashed({ 0.01, 8 }, 5);
        round.cap = 1;
        l.stroke(Geometry::make_line({ 6, 20 }, { 60, 20 }), round, solid(0.8, 0.2, 0.2));
        StrokeStyle offset = StrokeStyle::dashed({ 10, 3, 2, 3 }, 2);
        offset.dash_phase = 5;
        l.stroke(rect(8.5, 30.5, 47, 27), offset, solid(0.2, 0.4, 0.9));
        StrokeStyle square = StrokeStyle::dashed({ 4, 6 }, 3);
        square.cap = 2;
        l.stroke(Geometry::make_ellipse({ 20, 36, 24, 16 }), square, solid(0.2, 0.6, 0.2));
    });
    add("shadows", 64, 64, [](DrawList& l) {
        l.fill(rect(0, 0, 64, 64), { 1, 1, 1, 1 });
        l.save();
        l.emplace_back(ShadowCommand { Color::rgba(0, 0, 0, 0.6), 6, { 3, 4 } });
        l.fill(Geometry::make_rounded(6, { 8, 8, 28, 20 }), { 0.3, 0.6, 0.9, 1 });
        l.restore();
        // A blur of 0 is a hard, offset copy; a shadow without a colour ends shadows.
        l.emplace_back(ShadowCommand { Color::rgba(0.8, 0, 0, 1), 0, { 4, 4 } });
        l.fill(Geometry::make_ellipse({ 36, 36, 16, 16 }), { 0.9, 0.8, 0.2, 1 });
        l.emplace_back(ShadowCommand { std::nullopt, 0, {} });
        l.fill(rect(8, 44, 16, 12), { 0.2, 0.7, 0.3, 1 });
    });
    add("text_alignments", 96, 72, [](DrawList& l) {
        l.fill(rect(0, 0, 96, 72), { 1, 1, 1, 1 });
        TextStyle style;
        style.family = "DejaVu Sans";
        style.size = 14;
        style.color = Color::rgba(0.1, 0.1, 0.1, 1);
        // Three anchors on a cross-hair each: start/top, centre/middle, end/baseline; and bottom.
        struct Anchor {
            double x, y;
            uint8_t h, v;
            const char* text;
        } anchors[] = { { 8, 8, 0, 0, "Ag" }, { 48, 36, 1, 1, "Mid" }, { 88, 56, 2, 2, "End" },
            { 8, 68, 0, 3, "Bo" } };
        for (const Anchor& a : anchors) {
            l.fill(rect(a.x - 4, a.y, 8, 1), { 0.9, 0.2, 0.2, 1 });
            l.fill(rect(a.x, a.y - 4, 1, 8), { 0.9, 0.2, 0.2, 1 });
            style.h_align = a.h;
            style.v_align = a.v;
            l.fill_text(a.text, style, a.x, a.y);
        }
        style.weight = FontWeight::Bold;
        style.italic = true;
        style.h_align = 2;
        style.v_align = 0;
        style.color = Color::rgba(0.1, 0.3, 0.8, 1);
        l.fill_text("Bi", style, 92, 4);
    });
    add("clips", 64, 64, [](DrawList& l) {
        l.save();
        l.clip(Geometry::make_ellipse({ 4, 4, 28, 28 }));
        l.fill(rect(0, 0, 64, 64), { 0.2, 0.5, 0.9, 1 });
        l.restore();
        // An even-odd path clip leaves a window in the middle.
        Path frame = Path()
                         .move_to(34, 4)
                         .line_to(60, 4)
                         .line_to(60, 30)
                         .line_to(34, 30)
                         .close()
                         .move_to(42, 12)
                         .line_to(52, 12)
                         .line_to(52, 22)
                         .line_to(42, 22)
                         .close();
        frame.even_odd = true;
        l.save();
        l.clip(Geometry::make_path(frame));
        l.fill(rect(0, 0, 64, 64), { 0.9, 0.4, 0.1, 1 });
        l.restore();
        // Clips intersect: a rounded rectangle and a rectangle.
        l.save();
        l.clip(Geometry::make_rounded(10, { 4, 36, 40, 24 }));
        l.clip(rect(20, 30, 40, 40));
        l.fill(rect(0, 0, 64, 64), { 0.2, 0.7, 0.3, 1 });
        l.restore();
        l.fill(rect(50, 50, 10, 10), { 0.1, 0.1, 0.1, 1 });
    });
    add("blend_modes", 160, 20, [](DrawList& l) {
        // One cell per mode 0..9, each over the same two-colour background; 8 and 9 draw as normal.
        for (int mode = 0; mode < 10; ++mode) {
            double x = mode * 16;
            l.save();
            l.clip(rect(x, 0, 16, 20));
            l.fill(rect(x, 0, 16, 10), { 0.2, 0.6, 0.9, 1 });
            l.fill(rect(x, 10, 16, 10), { 0.95, 0.9, 0.3, 1 });
            l.set_blend_mode(uint8_t(mode));
            l.fill(Geometry::make_ellipse({ x + 2, 2, 12, 16 }), { 0.9, 0.2, 0.3, 0.8 });
            l.restore();
        }
    });
    add("transforms_and_stamps", 64, 64, [](DrawList& l) {
        l.save();
        double a = 30 * M_PI / 180, c = std::cos(a), s = std::sin(a);
        // Rotation by 30° about (20, 20).
        l.transform(c, s, -s, c, 20 - (c * 20 - s * 20), 20 - (s * 20 + c * 20));
        l.fill(rect(10, 14, 20, 12), { 0.3, 0.5, 0.9, 1 });
        l.restore();
        auto marker = std::make_shared<RepeatRecord>(RepeatRecord { Geometry::make_ellipse({ -3, -3, 6, 6 }),
            { { 40, 44 }, { 48, 52 }, { 56, 40 } }, width(1), solid(0.9, 0.3, 0.1) });
        l.emplace_back(RepeatCommand { marker });
        l.save();
        l.transform(2, 0, 0, 2, 0, 0);
        l.stroke(rect(2.5, 22.5, 10, 6), width(1), solid(0.1, 0.6, 0.3));
        l.restore();
    });
    return out;
}

// How two ARGB32 images differ: pixels whose largest channel difference (premultiplied, as
// painted) passes `tolerance`, and the largest difference seen.
struct ImageDifference {
    bool same_size { false };
    size_t differing { 0 };
    size_t pixels { 0 };
    int largest { 0 };
};

inline ImageDifference compare_images(cairo_surface_t* a, cairo_surface_t* b, int tolerance)
{
    ImageDifference d;
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    d.same_size = w == cairo_image_surface_get_width(b) && h == cairo_image_surface_get_height(b);
    if (!d.same_size)
        return d;
    d.pixels = size_t(w) * size_t(h);
    const unsigned char* da = cairo_image_surface_get_data(a);
    const unsigned char* db = cairo_image_surface_get_data(b);
    int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t pa = *reinterpret_cast<const uint32_t*>(da + y * sa + x * 4);
            uint32_t pb = *reinterpret_cast<const uint32_t*>(db + y * sb + x * 4);
            int worst = 0;
            for (int shift : { 24, 16, 8, 0 })
                worst = std::max(worst, std::abs(int((pa >> shift) & 0xff) - int((pb >> shift) & 0xff)));
            d.largest = std::max(d.largest, worst);
            if (worst > tolerance)
                ++d.differing;
        }
    return d;
}

}
