#include <zub/spec/drawing.hpp>
#include <zub/spec/value_equality.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zub::spec {

bool operator==(const PathSegment& a, const PathSegment& b)
{
    if (a.tag != b.tag)
        return false;
    int used = a.tag == PathSegment::Tag::Close ? 0
        : a.tag == PathSegment::Tag::QuadTo     ? 2
        : a.tag == PathSegment::Tag::CubicTo    ? 3
                                                : 1;
    for (int i = 0; i < used; ++i)
        if (!(a.p[i] == b.p[i]))
            return false;
    return true;
}

Geometry Geometry::make_rect(spec::Rect r)
{
    Geometry g;
    g.tag = Tag::Rect;
    g.rect = r;
    return g;
}

Geometry Geometry::make_rounded(double radius, spec::Rect r)
{
    Geometry g;
    g.tag = Tag::RoundedRect;
    g.radius = radius;
    g.rect = r;
    return g;
}

Geometry Geometry::make_ellipse(spec::Rect r)
{
    Geometry g;
    g.tag = Tag::Ellipse;
    g.rect = r;
    return g;
}

Geometry Geometry::make_arc(double start, double sweep, spec::Rect r)
{
    Geometry g;
    g.tag = Tag::Arc;
    g.start_degrees = start;
    g.sweep_degrees = sweep;
    g.rect = r;
    return g;
}

Geometry Geometry::make_line(Point from, Point to)
{
    Geometry g;
    g.tag = Tag::Line;
    g.from = from;
    g.to = to;
    return g;
}

Geometry Geometry::make_polygon(std::vector<Point> points)
{
    Geometry g;
    g.tag = Tag::Polygon;
    g.points = std::move(points);
    return g;
}

Geometry Geometry::make_path(spec::Path path) { return make_path(std::move(path.segments), path.even_odd); }

Geometry Geometry::make_path(PathSegments segments, bool even_odd)
{
    Geometry g;
    g.tag = Tag::Path;
    g.segments = std::move(segments);
    g.even_odd = even_odd;
    return g;
}

namespace {

    bool positive_finite(double v) { return std::isfinite(v) && v > 0; }

    void append_arc(PathSegments& path, Point centre, double radius, double start, double sweep)
    {
        for (const PathSegment& s : arc_to_cubics(centre, radius, start, sweep))
            path.push_back(s);
    }

    // Grows a box over points; NaN coordinates are skipped one axis at a time.
    struct Box {
        double min_x { std::numeric_limits<double>::infinity() };
        double min_y { std::numeric_limits<double>::infinity() };
        double max_x { -std::numeric_limits<double>::infinity() };
        double max_y { -std::numeric_limits<double>::infinity() };

        void add(Point p)
        {
            if (!std::isnan(p.x)) {
                min_x = std::min(min_x, p.x);
                max_x = std::max(max_x, p.x);
            }
            if (!std::isnan(p.y)) {
                min_y = std::min(min_y, p.y);
                max_y = std::max(max_y, p.y);
            }
        }
        spec::Rect rect() const
        {
            double x = min_x <= max_x ? min_x : 0;
            double y = min_y <= max_y ? min_y : 0;
            double w = min_x <= max_x ? max_x - min_x : 0;
            double h = min_y <= max_y ? max_y - min_y : 0;
            return spec::Rect { x, y, w, h };
        }
    };

}

Geometry Geometry::rounded_rect(spec::Rect r, const double (&radii)[4])
{
    double tl = positive_finite(radii[0]) ? radii[0] : 0;
    double tr = positive_finite(radii[1]) ? radii[1] : 0;
    double br = positive_finite(radii[2]) ? radii[2] : 0;
    double bl = positive_finite(radii[3]) ? radii[3] : 0;
    double w = r.width > 0 ? r.width : 0;
    double h = r.height > 0 ? r.height : 0;
    double f = 1;
    auto side = [&](double a, double b, double length) {
        if (a + b > 0)
            f = std::min(f, length / (a + b));
    };
    side(tl, tr, w);
    side(bl, br, w);
    side(tl, bl, h);
    side(tr, br, h);
    tl *= f;
    tr *= f;
    br *= f;
    bl *= f;
    if (!(r.width > 0) || !(r.height > 0) || (tl == 0 && tr == 0 && br == 0 && bl == 0))
        return make_rect(r);
    if (tl == tr && tr == br && br == bl)
        return make_rounded(tl, r);
    PathSegments p;
    p.push_back(PathSegment::move_to({ r.x, r.y + tl }));
    append_arc(p, { r.x + tl, r.y + tl }, tl, 180, 90);
    p.push_back(PathSegment::line_to({ r.x + r.width - tr, r.y }));
    append_arc(p, { r.x + r.width - tr, r.y + tr }, tr, 270, 90);
    p.push_back(PathSegment::line_to({ r.x + r.width, r.y + r.height - br }));
    append_arc(p, { r.x + r.width - br, r.y + r.height - br }, br, 0, 90);
    p.push_back(PathSegment::line_to({ r.x + bl, r.y + r.height }));
    append_arc(p, { r.x + bl, r.y + r.height - bl }, bl, 90, 90);
    p.push_back(PathSegment::close());
    return make_path(std::move(p), false);
}

spec::Rect Geometry::bounds() const
{
    switch (tag) {
    case Tag::Rect:
    case Tag::RoundedRect:
    case Tag::Ellipse:
    case Tag::Arc:
        return rect;
    case Tag::Line: {
        Box box;
        box.add(from);
        box.add(to);
        return box.rect();
    }
    case Tag::Polygon: {
        Box box;
        for (Point p : points)
            box.add(p);
        return box.rect();
    }
    case Tag::Path: {
        Box box;
        for (const PathSegment& s : segments) {
            switch (s.tag) {
            case PathSegment::Tag::MoveTo:
            case PathSegment::Tag::LineTo:
                box.add(s.p[0]);
                break;
            case PathSegment::Tag::QuadTo:
                box.add(s.p[0]);
                box.add(s.p[1]);
                break;
            case PathSegment::Tag::CubicTo:
                box.add(s.p[0]);
                box.add(s.p[1]);
                box.add(s.p[2]);
                break;
            case PathSegment::Tag::Close:
                break;
            }
        }
        return box.rect();
    }
    }
    return rect;
}

std::vector<PathSegment> arc_to_cubics(Point c, double radius, double start_degrees, double sweep_degrees)
{
    constexpr double to_radians = std::numbers::pi / 180.0;
    double sweep = sweep_degrees * to_radians;
    if (!positive_finite(radius) || sweep == 0 || !std::isfinite(sweep) || !std::isfinite(start_degrees))
        return {};
    double segments = std::ceil(std::fabs(sweep_degrees) / 90.0);
    size_t n = static_cast<size_t>(segments);
    double step = sweep / segments;
    double k = radius * 4.0 / 3.0 * std::tan(step / 4.0);
    double start = start_degrees * to_radians;
    std::vector<PathSegment> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        double a = start + static_cast<double>(i) * step;
        double b = a + step;
        out.push_back(PathSegment::cubic_to(
            { c.x + radius * std::cos(a) - k * std::sin(a), c.y + radius * std::sin(a) + k * std::cos(a) },
            { c.x + radius * std::cos(b) + k * std::sin(b), c.y + radius * std::sin(b) - k * std::cos(b) },
            { c.x + radius * std::cos(b), c.y + radius * std::sin(b) }));
    }
    return out;
}

Path Path::move_to(double x, double y) &&
{
    segments.push_back(PathSegment::move_to({ x, y }));
    return std::move(*this);
}

Path Path::line_to(double x, double y) &&
{
    segments.push_back(PathSegment::line_to({ x, y }));
    return std::move(*this);
}

Path Path::cubic_to(double c1x, double c1y, double c2x, double c2y, double x, double y) &&
{
    segments.push_back(PathSegment::cubic_to({ c1x, c1y }, { c2x, c2y }, { x, y }));
    return std::move(*this);
}

Path Path::close() &&
{
    segments.push_back(PathSegment::close());
    return std::move(*this);
}

Path Path::arc(double cx, double cy, double radius, double start, double sweep) &&
{
    constexpr double to_radians = std::numbers::pi / 180.0;
    Point from { cx + radius * std::cos(start * to_radians), cy + radius * std::sin(start * to_radians) };
    bool fresh = segments.empty() || segments.back().tag == PathSegment::Tag::Close;
    segments.push_back(fresh ? PathSegment::move_to(from) : PathSegment::line_to(from));
    for (const PathSegment& s : arc_to_cubics({ cx, cy }, radius, start, sweep))
        segments.push_back(s);
    return std::move(*this);
}

Paint Paint::solid(Color color)
{
    Paint p;
    p.tag = static_cast<Tag>(color.tag());
    p.color = color;
    return p;
}

Paint Paint::linear(std::vector<GradientStop> stops, double x0, double y0, double x1, double y1)
{
    Paint p;
    p.tag = Tag::LinearGradient;
    p.stops = std::move(stops);
    p.x0 = x0;
    p.y0 = y0;
    p.x1 = x1;
    p.y1 = y1;
    return p;
}

Paint Paint::radial(std::vector<GradientStop> stops, double cx, double cy, double radius)
{
    Paint p;
    p.tag = Tag::RadialGradient;
    p.stops = std::move(stops);
    p.x0 = cx;
    p.y0 = cy;
    p.radius = radius;
    return p;
}

Paint Paint::conic(std::vector<GradientStop> stops, double cx, double cy, double start_angle)
{
    Paint p;
    p.tag = Tag::ConicGradient;
    p.stops = std::move(stops);
    p.x0 = cx;
    p.y0 = cy;
    p.start_angle = start_angle;
    return p;
}

bool fill_eq(const Paint& a, const Paint& b)
{
    using Tag = Paint::Tag;
    auto colour = [](Tag tag) { return tag == Tag::Rgba || tag == Tag::Adaptive || tag == Tag::Role; };
    if (colour(a.tag) || colour(b.tag))
        return a.tag == b.tag && colour_eq(a.color, b.color);
    if (a.tag != b.tag || a.stops != b.stops)
        return false;
    switch (a.tag) {
    case Tag::LinearGradient:
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    case Tag::RadialGradient:
        return a.x0 == b.x0 && a.y0 == b.y0 && a.radius == b.radius;
    case Tag::ConicGradient:
        return a.x0 == b.x0 && a.y0 == b.y0 && a.start_angle == b.start_angle;
    default:
        return false;
    }
}

bool Paint::is_dynamic() const
{
    switch (tag) {
    case Tag::Rgba:
        return false;
    case Tag::Adaptive:
    case Tag::Role:
        return true;
    default:
        return std::any_of(stops.begin(), stops.end(),
            [](const GradientStop& s) { return s.color.tag() != Color::Tag::Rgba; });
    }
}

Paint Paint::resolve(const Palette& palette) const
{
    Paint out = *this;
    if (tag == Tag::Rgba || tag == Tag::Adaptive || tag == Tag::Role) {
        out.color = Color::rgba(resolve_color_with(color, palette));
        out.tag = Tag::Rgba;
        return out;
    }
    for (GradientStop& stop : out.stops)
        stop.color = Color::rgba(resolve_color_with(stop.color, palette));
    return out;
}

StrokeStyle StrokeStyle::dashed(std::vector<double> dash, double width)
{
    StrokeStyle s;
    s.dash = std::move(dash);
    s.width = width;
    return s;
}

namespace {
    Paint resolved(Paint paint) { return paint.is_dynamic() ? paint.resolve(theme_palette()) : paint; }
}

void DrawList::fill(Geometry geometry, Rgba color)
{
    emplace_back(FillCommand { std::move(geometry), Paint::solid(Color::rgba(color)) });
}

void DrawList::fill_paint(Geometry geometry, Paint paint)
{
    emplace_back(FillCommand { std::move(geometry), resolved(std::move(paint)) });
}

void DrawList::fill_linear_gradient(Geometry geometry, LinearGradient gradient)
{
    fill_paint(std::move(geometry),
        Paint::linear(
            std::move(gradient.stops), gradient.start.x, gradient.start.y, gradient.end.x, gradient.end.y));
}

void DrawList::stroke(Geometry geometry, StrokeStyle style, Paint paint)
{
    emplace_back(StrokeCommand { std::move(geometry), std::move(style), resolved(std::move(paint)) });
}

void DrawList::clip(Geometry geometry) { emplace_back(ClipCommand { std::move(geometry) }); }

void DrawList::save() { emplace_back(SaveCommand {}); }

void DrawList::restore() { emplace_back(RestoreCommand {}); }

void DrawList::transform(double a, double b, double c, double d, double e, double f)
{
    emplace_back(TransformCommand { a, b, c, d, e, f });
}

void DrawList::set_blend_mode(uint8_t mode) { emplace_back(BlendCommand { mode }); }

void DrawList::fill_text(std::string_view text, const TextStyle& style, double x, double y)
{
    Rgba color = style.color.tag() == Color::Tag::Rgba ? style.color.first() : resolve_color(style.color);
    emplace_back(TextCommand { std::string(text), style.family, uint8_t(style.italic ? 1 : 0), style.weight,
        { x, y }, style.size, color, style.h_align, style.v_align });
}

void DrawList::draw_image(const ImageHandle& image, Rect destination)
{
    emplace_back(ImageCommand { false, {}, image.id, destination, 1.0 });
}

void DrawList::draw_image_part(const ImageHandle& image, Rect source, Rect destination)
{
    emplace_back(ImageCommand { true, source, image.id, destination, 1.0 });
}

void DrawList::draw_image_part_with_opacity(
    const ImageHandle& image, Rect source, Rect destination, double opacity)
{
    emplace_back(ImageCommand {
        true, source, image.id, destination, std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0) });
}

bool draw_lists_equal(const DrawList& a, const DrawList& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

uint32_t saturating_ceil_u32(double value)
{
    if (std::isnan(value) || value <= 0)
        return 0;
    double up = std::ceil(value);
    if (up >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(up);
}

std::pair<uint32_t, uint32_t> raster_size(double width, double height, double scale)
{
    return { saturating_ceil_u32(width * scale), saturating_ceil_u32(height * scale) };
}

}
