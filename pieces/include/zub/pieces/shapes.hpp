#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/spec/drawing.hpp>

// Shapes: resolution-independent outlines laid into a bounding rectangle, hit-tested and drawn
// with a style; and the shape piece, a canvas that draws one styled shape and answers taps on it.
namespace zub::pieces {

using zub::core::NodeId;

struct ShapeStyle;

struct Shape {
    enum class Tag : uint64_t {
        Rectangle = 0,
        RoundedRectangle = 1,
        Circle = 2,
        Ellipse = 3,
        Capsule = 4,
        Arc = 5,
        Line = 6,
        Polygon = 7,
    };
    enum class RadiusKind : int32_t { Absolute = 0, Relative = 1 };

    Tag tag { Tag::Rectangle };
    RadiusKind radius_kind { RadiusKind::Absolute }; // rounded rectangle
    double radius { 0 }; // rounded rectangle: units, or a fraction of half the shorter side
    double start_degrees { 0 }, sweep_degrees { 0 }; // arc
    zub::spec::Point from {}, to {}; // line, in unit coordinates of the bounds
    std::shared_ptr<const std::vector<zub::spec::Point>> points; // polygon, unit coordinates

    static Shape of(Tag tag)
    {
        Shape s;
        s.tag = tag;
        return s;
    }
    static Shape rectangle() { return of(Tag::Rectangle); }
    static Shape rounded(double radius, RadiusKind kind = RadiusKind::Absolute);
    static Shape circle() { return of(Tag::Circle); }
    static Shape ellipse() { return of(Tag::Ellipse); }
    static Shape capsule() { return of(Tag::Capsule); }
    static Shape arc(double start_degrees, double sweep_degrees);
    static Shape line(zub::spec::Point from, zub::spec::Point to);
    static Shape polygon(std::vector<zub::spec::Point> points);

    // The concrete outline in the bounds.
    static zub::spec::Geometry resolve(const Shape& shape, double x, double y, double width, double height);
    // Whether the point lies in the shape laid into the bounds. Rounded corners are not cut off;
    // an arc or a line answers for its whole bounds; a polygon goes by the even-odd rule.
    static bool contains(const Shape& shape, const zub::spec::Rect& bounds, double x, double y);
    // Records the styled shape into the list over the bounds: fill, then stroke (inset by half the
    // stroke width, except lines and polygons), turned, scaled and moved about its centre.
    static void draw(const ShapeStyle& style, zub::spec::DrawList& list, const zub::spec::Rect& bounds);
};

struct ShapeStyle {
    // None: the bounds as they are; else the part of the bounds this unit rectangle selects.
    std::optional<zub::spec::Rect> relative_frame;
    ValueSource<Shape> shape { Shape::rectangle() };
    std::optional<ValueSource<zub::spec::Color>> stroke_color;
    ValueSource<double> stroke_width { 1.0 };
    std::optional<ValueSource<zub::spec::Paint>> fill;
    ValueSource<double> inset { 0.0 };
    ValueSource<double> rotation_degrees { 0.0 };
    ValueSource<double> scale { 1.0 };
    ValueSource<double> offset_x { 0.0 };
    ValueSource<double> offset_y { 0.0 };
};

// What a drag handler of a canvas receives: the drag event's two pairs in their order, the
// velocity the core tracks for the node's drag, and the event's phase.
struct DragInfo {
    double x { 0 }, y { 0 };
    double dx { 0 }, dy { 0 };
    double vx { 0 }, vy { 0 };
    uint8_t phase { 0 };

    // The length of the velocity.
    static double speed(const DragInfo& drag);
    friend bool operator==(const DragInfo&, const DragInfo&) = default;
};

// The shape piece's builder.
struct ShapeView {
    ShapeStyle style;
    std::shared_ptr<const std::function<void()>> on_tap;
    std::shared_ptr<const std::function<void(const DragInfo&)>> on_drag;

    // A canvas drawing the style over its whole size; with a tap action, taps inside the shape
    // (taken back through its transform; the stroke does not count) run it; with a drag handler,
    // drags are passed on with their velocity.
    static NodeId build(const ShapeView& view, NodeId parent);
};

}
