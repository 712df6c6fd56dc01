// The canvas painter against the same drawing made with cairo calls directly, both into a
// 1000 × 1000 ARGB surface in the same process ("<drawing>/ours" against "<drawing>/cairo":
// scripts/run-benchmarks prints the ratio of the pair's medians): a stroked path of 10,000
// segments, and a list of 1,000 filled and stroked shapes.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <zub/spec/drawing.hpp>

#include "drawing/draw_list_painter.hpp"

namespace {

using namespace zub::spec;

constexpr int SIZE = 1000;
constexpr int SEGMENTS = 10000;
constexpr int SHAPES = 1000;

// A wandering line across the surface, a line or a cubic for each segment.
PathSegments long_path()
{
    PathSegments out;
    out.push_back(PathSegment::move_to({ 0, 500 }));
    for (int i = 1; i <= SEGMENTS; ++i) {
        double x = double(i % 1000), y = 500 + 400 * std::sin(i * 0.013) * std::cos(i * 0.0007);
        if (i % 4 == 0)
            out.push_back(PathSegment::cubic_to({ x - 0.7, y - 6 }, { x - 0.3, y + 6 }, { x, y }));
        else
            out.push_back(PathSegment::line_to({ x, y }));
    }
    return out;
}

struct ShapeSpec {
    int kind; // 0 rectangle, 1 rounded rectangle, 2 ellipse, 3 stroked rectangle
    double x, y, w, h;
    Rgba colour;
};

std::vector<ShapeSpec> shapes()
{
    std::vector<ShapeSpec> out;
    for (int i = 0; i < SHAPES; ++i) {
        double x = double((i * 37) % 960), y = double((i * 91) % 960);
        out.push_back({ i % 4, x, y, 20.0 + i % 21, 15.0 + i % 17,
            { (i % 7) / 7.0, (i % 11) / 11.0, (i % 13) / 13.0, 0.5 + (i % 5) / 10.0 } });
    }
    return out;
}

DrawList path_list(const PathSegments& path)
{
    DrawList list;
    StrokeStyle style;
    style.width = 1.5;
    list.stroke(Geometry::make_path(path, false), style, Paint::solid(Color::rgba(0.1, 0.2, 0.7, 1)));
    return list;
}

DrawList shape_list(const std::vector<ShapeSpec>& specs)
{
    DrawList list;
    StrokeStyle style;
    style.width = 2;
    for (const ShapeSpec& s : specs) {
        Rect r { s.x, s.y, s.w, s.h };
        switch (s.kind) {
        case 0:
            list.fill(Geometry::make_rect(r), s.colour);
            break;
        case 1:
            list.fill(Geometry::make_rounded(5, r), s.colour);
            break;
        case 2:
            list.fill(Geometry::make_ellipse(r), s.colour);
            break;
        default:
            list.stroke(Geometry::make_rect(r), style, Paint::solid(Color::rgba(s.colour)));
            break;
        }
    }
    return list;
}

struct Surface {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SIZE, SIZE);
    cairo_t* cr = cairo_create(surface);
    ~Surface()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    void clear()
    {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    }
};

void path_ours(benchmark::State& state)
{
    DrawList list = path_list(long_path());
    Surface s;
    for (auto _ : state) {
        s.clear();
        zub::gtk::paint_draw_list(s.cr, list);
        cairo_surface_flush(s.surface);
    }
}

void path_cairo(benchmark::State& state)
{
    PathSegments path = long_path();
    Surface s;
    for (auto _ : state) {
        s.clear();
        cairo_t* cr = s.cr;
        cairo_save(cr);
        cairo_new_path(cr);
        for (const PathSegment& seg : path) {
            if (seg.tag == PathSegment::Tag::MoveTo)
                cairo_move_to(cr, seg.p[0].x, seg.p[0].y);
            else if (seg.tag == PathSegment::Tag::LineTo)
                cairo_line_to(cr, seg.p[0].x, seg.p[0].y);
            else
                cairo_curve_to(cr, seg.p[0].x, seg.p[0].y, seg.p[1].x, seg.p[1].y, seg.p[2].x, seg.p[2].y);
        }
        cairo_set_line_width(cr, 1.5);
        cairo_set_source_rgba(cr, 0.1, 0.2, 0.7, 1);
        cairo_stroke(cr);
        cairo_restore(cr);
        cairo_surface_flush(s.surface);
    }
}

void shapes_ours(benchmark::State& state)
{
    DrawList list = shape_list(shapes());
    Surface s;
    for (auto _ : state) {
        s.clear();
        zub::gtk::paint_draw_list(s.cr, list);
        cairo_surface_flush(s.surface);
    }
}

void shapes_cairo(benchmark::State& state)
{
    std::vector<ShapeSpec> specs = shapes();
    Surface s;
    for (auto _ : state) {
        s.clear();
        cairo_t* cr = s.cr;
        for (const ShapeSpec& sp : specs) {
            cairo_save(cr);
            cairo_new_path(cr);
            cairo_set_source_rgba(cr, sp.colour.red, sp.colour.green, sp.colour.blue, sp.colour.alpha);
            switch (sp.kind) {
            case 0:
                cairo_rectangle(cr, sp.x, sp.y, sp.w, sp.h);
                cairo_fill(cr);
                break;
            case 1: {
                double r = 5, k = M_PI / 2;
                cairo_new_sub_path(cr);
                cairo_arc(cr, sp.x + sp.w - r, sp.y + r, r, -k, 0);
                cairo_arc(cr, sp.x + sp.w - r, sp.y + sp.h - r, r, 0, k);
                cairo_arc(cr, sp.x + r, sp.y + sp.h - r, r, k, 2 * k);
                cairo_arc(cr, sp.x + r, sp.y + r, r, 2 * k, 3 * k);
                cairo_close_path(cr);
                cairo_fill(cr);
                break;
            }
            case 2:
                cairo_save(cr);
                cairo_translate(cr, sp.x + sp.w / 2, sp.y + sp.h / 2);
                cairo_scale(cr, sp.w / 2, sp.h / 2);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
                cairo_fill(cr);
                break;
            default:
                cairo_set_line_width(cr, 2);
                cairo_rectangle(cr, sp.x, sp.y, sp.w, sp.h);
                cairo_stroke(cr);
                break;
            }
            cairo_restore(cr);
        }
        cairo_surface_flush(s.surface);
    }
}

}

BENCHMARK(path_ours)->Name("path10k/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(path_cairo)->Name("path10k/cairo")->Unit(benchmark::kMillisecond);
BENCHMARK(shapes_ours)->Name("shapes1k/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(shapes_cairo)->Name("shapes1k/cairo")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
