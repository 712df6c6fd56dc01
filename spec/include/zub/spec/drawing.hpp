#pragma once

#include <zub/spec/color.hpp>
#include <zub/spec/font.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The rendering-neutral drawing model: what canvases record and backends replay.
namespace zub::spec {

struct Point {
    double x { 0 };
    double y { 0 };
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double x { 0 };
    double y { 0 };
    double width { 0 };
    double height { 0 };
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct PathSegment {
    enum class Tag : uint8_t { MoveTo = 0, LineTo = 1, QuadTo = 2, CubicTo = 3, Close = 4 };
    Tag tag { Tag::Close };
    // MoveTo/LineTo use p[0]; QuadTo control p[0], end p[1]; CubicTo controls p[0], p[1], end p[2].
    Point p[3] {};

    static PathSegment move_to(Point a) { return { Tag::MoveTo, { a, {}, {} } }; }
    static PathSegment line_to(Point a) { return { Tag::LineTo, { a, {}, {} } }; }
    static PathSegment quad_to(Point c, Point e) { return { Tag::QuadTo, { c, e, {} } }; }
    static PathSegment cubic_to(Point c1, Point c2, Point e) { return { Tag::CubicTo, { c1, c2, e } }; }
    static PathSegment close() { return { Tag::Close, {} }; }

    friend bool operator==(const PathSegment& a, const PathSegment& b);
};

using PathSegments = std::vector<PathSegment>;

// A path under construction: each step returns the path with one more segment, so calls chain
// (`Path().move_to(0, 0).line_to(10, 0).close()`). Angles are degrees, y grows downward.
struct Path {
    PathSegments segments;
    bool even_odd { false };

    Path move_to(double x, double y) &&;
    Path line_to(double x, double y) &&;
    Path cubic_to(double c1x, double c1y, double c2x, double c2y, double x, double y) &&;
    Path close() &&;
    // A circular arc about (cx, cy) from `start` through `sweep` degrees (clockwise on screen when
    // positive): a move to its start point on an empty path or after a close, else a line to it,
    // then at most 90° per cubic segment. A radius that is not a positive finite number, or a zero
    // or non-finite sweep, adds only the move or line.
    Path arc(double cx, double cy, double radius, double start, double sweep) &&;

    Path move_to(double x, double y) const& { return Path(*this).move_to(x, y); }
    Path line_to(double x, double y) const& { return Path(*this).line_to(x, y); }
    Path cubic_to(double c1x, double c1y, double c2x, double c2y, double x, double y) const&
    {
        return Path(*this).cubic_to(c1x, c1y, c2x, c2y, x, y);
    }
    Path close() const& { return Path(*this).close(); }
    Path arc(double cx, double cy, double radius, double start, double sweep) const&
    {
        return Path(*this).arc(cx, cy, radius, start, sweep);
    }

    friend bool operator==(const Path&, const Path&) = default;
};

struct Geometry {
    enum class Tag : uint8_t {
        Rect = 0,
        RoundedRect = 1,
        Ellipse = 2,
        Arc = 3,
        Line = 4,
        Polygon = 5,
        Path = 6
    };
    Tag tag { Tag::Rect };
    spec::Rect rect {}; // Rect, RoundedRect, Ellipse, Arc
    double radius { 0 }; // RoundedRect
    double start_degrees { 0 }; // Arc
    double sweep_degrees { 0 }; // Arc
    Point from {}, to {}; // Line
    std::vector<Point> points; // Polygon
    PathSegments segments; // Path
    bool even_odd { false }; // Path

    static Geometry make_rect(spec::Rect r);
    static Geometry make_rounded(double radius, spec::Rect r);
    static Geometry make_ellipse(spec::Rect r);
    static Geometry make_arc(double start_degrees, double sweep_degrees, spec::Rect r);
    static Geometry make_line(Point from, Point to);
    static Geometry make_polygon(std::vector<Point> points);
    static Geometry make_path(PathSegments segments, bool even_odd);
    // The finished path as a shape, with its fill rule.
    static Geometry make_path(spec::Path path);

    // A rectangle with corner radii (top-left, top-right, bottom-right, bottom-left), scaled down
    // together when two corners of a side would overlap: a Rect, a RoundedRect when all four agree,
    // else a Path.
    static Geometry rounded_rect(spec::Rect r, const double (&radii)[4]);

    // The box of the shape; a path's box includes its control points.
    spec::Rect bounds() const;

    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// Cubic segments approximating a circular arc (angles in degrees, clockwise on screen); at most
// 90° per segment; empty for a non-positive radius or a zero sweep.
std::vector<PathSegment> arc_to_cubics(
    Point centre, double radius, double start_degrees, double sweep_degrees);

struct Paint {
    enum class Tag : uint8_t {
        Rgba = 0,
        Adaptive = 1,
        Role = 2,
        LinearGradient = 3,
        RadialGradient = 4,
        ConicGradient = 5,
    };
    Tag tag { Tag::Rgba };
    Color color; // tags 0..2
    std::vector<GradientStop> stops; // gradients
    double x0 { 0 }, y0 { 0 }, x1 { 0 }, y1 { 0 }; // linear: start and end; radial/conic: centre in x0, y0
    double radius { 0 }; // radial
    double start_angle { 0 }; // conic

    static Paint solid(Color color);
    static Paint linear(std::vector<GradientStop> stops, double x0, double y0, double x1, double y1);
    static Paint radial(std::vector<GradientStop> stops, double cx, double cy, double radius);
    static Paint conic(std::vector<GradientStop> stops, double cx, double cy, double start_angle);

    // Whether the paint depends on the theme (a non-literal colour anywhere).
    bool is_dynamic() const;
    // Every colour made a literal against `palette`.
    Paint resolve(const Palette& palette) const;

    friend bool operator==(const Paint&, const Paint&) = default;
};

enum class LineCap : uint8_t { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin : uint8_t { Miter = 0, Round = 1, Bevel = 2 };

struct StrokeStyle {
    std::vector<double> dash;
    double width { 1 };
    double miter_limit { 10 };
    double dash_phase { 0 };
    uint8_t cap { 0 };
    uint8_t join { 0 };

    static StrokeStyle dashed(std::vector<double> dash, double width);
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

// Values above 7 draw as Normal.
enum class BlendMode : uint8_t {
    Normal = 0,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    Add,
    DestinationOut,
};

struct StrokeCommand {
    Geometry geometry;
    StrokeStyle style;
    Paint paint;
    friend bool operator==(const StrokeCommand&, const StrokeCommand&) = default;
};
struct FillCommand {
    Geometry geometry;
    Paint paint;
    friend bool operator==(const FillCommand&, const FillCommand&) = default;
};
struct TextCommand {
    std::string text;
    std::optional<std::string> family;
    uint8_t italic { 0 };
    std::optional<FontWeight> weight;
    Point position {};
    double size { 0 };
    Rgba color {};
    uint8_t h_align { 0 };
    uint8_t v_align { 0 };
    friend bool operator==(const TextCommand&, const TextCommand&) = default;
};
struct RepeatRecord {
    Geometry geometry;
    std::vector<Point> offsets;
    std::optional<StrokeStyle> stroke;
    Paint paint;
    friend bool operator==(const RepeatRecord&, const RepeatRecord&) = default;
};
struct RepeatCommand {
    std::shared_ptr<const RepeatRecord> record;
    friend bool operator==(const RepeatCommand& a, const RepeatCommand& b)
    {
        return a.record == b.record || (a.record && b.record && *a.record == *b.record);
    }
};
struct ImageCommand {
    bool has_source { false };
    Rect source {};
    uint64_t image { 0 };
    Rect destination {};
    double opacity { 1 };
    friend bool operator==(const ImageCommand&, const ImageCommand&) = default;
};
struct ClipCommand {
    Geometry geometry;
    friend bool operator==(const ClipCommand&, const ClipCommand&) = default;
};
struct ShadowCommand {
    std::optional<Color> color;
    double blur { 0 };
    Point offset {};
    friend bool operator==(const ShadowCommand&, const ShadowCommand&) = default;
};
struct BlendCommand {
    uint8_t mode { 0 };
    friend bool operator==(const BlendCommand&, const BlendCommand&) = default;
};
struct SaveCommand {
    friend bool operator==(const SaveCommand&, const SaveCommand&) = default;
};
struct RestoreCommand {
    friend bool operator==(const RestoreCommand&, const RestoreCommand&) = default;
};
struct TransformCommand {
    double a { 1 }, b { 0 }, c { 0 }, d { 1 }, e { 0 }, f { 0 };
    friend bool operator==(const TransformCommand&, const TransformCommand&) = default;
};

using DrawCommand = std::variant<StrokeCommand, FillCommand, TextCommand, RepeatCommand, ImageCommand,
    ClipCommand, ShadowCommand, BlendCommand, SaveCommand, RestoreCommand, TransformCommand>;

// A decoded image as the backend registered it: its id and its size in pixels. A drawing keeps
// only the id, so the handle must stay alive while the drawing can be painted.
struct ImageHandle {
    uint64_t id { 0 };
    double width { 0 };
    double height { 0 };
    friend bool operator==(const ImageHandle&, const ImageHandle&) = default;
};

// The style of a line of text recorded with `DrawList::fill_text`.
struct TextStyle {
    std::optional<std::string> family; // none: the platform's default family
    bool italic { false };
    std::optional<FontWeight> weight;
    Color color { Color::rgba(0, 0, 0, 1) };
    double size { 13 };
    uint8_t h_align { 0 }; // 0 start, 1 centre, 2 end
    uint8_t v_align { 0 }; // 0 top, 1 middle, 2 baseline, 3 bottom
};

struct LinearGradient {
    std::vector<GradientStop> stops;
    Point start {};
    Point end {};
};

// The recorded drawing of one canvas, in drawing order. The recording operations resolve theme
// roles and adaptive colours against the palette in force, so what is recorded is literal.
struct DrawList : std::vector<DrawCommand> {
    using std::vector<DrawCommand>::vector;

    void fill(Geometry geometry, Rgba color);
    // Any paint; theme colours resolved first.
    void fill_paint(Geometry geometry, Paint paint);
    void fill_linear_gradient(Geometry geometry, LinearGradient gradient);
    void stroke(Geometry geometry, StrokeStyle style, Paint paint);
    void clip(Geometry geometry);
    void save();
    void restore();
    // x' = a·x + c·y + e, y' = b·x + d·y + f.
    void transform(double a, double b, double c, double d, double e, double f);
    void set_blend_mode(uint8_t mode);
    void fill_text(std::string_view text, const TextStyle& style, double x, double y);
    // The whole image, or the part of it in `source` (image pixels), into `destination`.
    void draw_image(const ImageHandle& image, Rect destination);
    void draw_image_part(const ImageHandle& image, Rect source, Rect destination);
    // As draw_image_part, the opacity clamped to 0..1 (NaN draws nothing: 0).
    void draw_image_part_with_opacity(
        const ImageHandle& image, Rect source, Rect destination, double opacity);
};

// Same length and every pair of operations equal; a NaN anywhere makes two lists unequal.
bool draw_lists_equal(const DrawList& a, const DrawList& b);

// Pixel size of a drawing at `scale`: each side rounded up and clamped to 0..4294967295.
std::pair<uint32_t, uint32_t> raster_size(double width, double height, double scale);

// Rounds up and saturates into 0..4294967295 (NaN gives 0).
uint32_t saturating_ceil_u32(double value);

}
