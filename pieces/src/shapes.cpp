#include <zub/pieces/shapes.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/canvas.hpp>
#include <zub/pieces/canvas_handlers.hpp>

namespace zub::pieces {

using zub::spec::Geometry;
using zub::spec::Point;
using zub::spec::Rect;

Shape Shape::rounded(double radius, RadiusKind kind)
{
    Shape s = of(Tag::RoundedRectangle);
    s.radius_kind = kind;
    s.radius = radius;
    return s;
}

Shape Shape::arc(double start_degrees, double sweep_degrees)
{
    Shape s = of(Tag::Arc);
    s.start_degrees = start_degrees;
    s.sweep_degrees = sweep_degrees;
    return s;
}

Shape Shape::line(Point from, Point to)
{
    Shape s = of(Tag::Line);
    s.from = from;
    s.to = to;
    return s;
}

Shape Shape::polygon(std::vector<Point> points)
{
    Shape s = of(Tag::Polygon);
    s.points = std::make_shared<const std::vector<Point>>(std::move(points));
    return s;
}

Geometry Shape::resolve(const Shape& shape, double x, double y, double w, double h)
{
    // A NaN height counts as the width.
    double shorter = std::isnan(h) ? w : std::min(w, h);
    Rect bounds { x, y, w, h };
    switch (shape.tag) {
    case Tag::Rectangle:
        break;
    case Tag::RoundedRectangle: {
        double half = std::max(shorter / 2, 0.0);
        double r = std::max(shape.radius, 0.0);
        double corner
            = shape.radius_kind == RadiusKind::Relative ? std::min(r, 1.0) * half : std::min(half, r);
        return Geometry::make_rounded(corner, bounds);
    }
    case Tag::Circle:
        return Geometry::make_ellipse({ x + (w - shorter) / 2, y + (h - shorter) / 2, shorter, shorter });
    case Tag::Ellipse:
        return Geometry::make_ellipse(bounds);
    case Tag::Capsule:
        return Geometry::make_rounded(shorter / 2, bounds);
    case Tag::Arc:
        return Geometry::make_arc(shape.start_degrees, shape.sweep_degrees, bounds);
    case Tag::Line:
        return Geometry::make_line(
            { x + shape.from.x * w, y + shape.from.y * h }, { x + shape.to.x * w, y + shape.to.y * h });
    case Tag::Polygon: {
        std::vector<Point> mapped;
        if (shape.points) {
            mapped.reserve(shape.points->size());
            for (Point p : *shape.points)
                mapped.push_back({ x + p.x * w, y + p.y * h });
        }
        return Geometry::make_polygon(std::move(mapped));
    }
    }
    return Geometry::make_rect(bounds);
}

bool Shape::contains(const Shape& shape, const Rect& bounds, double px, double py)
{
    Geometry g = resolve(shape, bounds.x, bounds.y, bounds.width, bounds.height);
    auto in_box = [&](const Rect& r) {
        return r.x <= px && px <= r.x + r.width && r.y <= py && py <= r.y + r.height;
    };
    switch (g.tag) {
    case Geometry::Tag::Rect:
    case Geometry::Tag::RoundedRect:
        return in_box(g.rect);
    case Geometry::Tag::Ellipse: {
        const Rect& r = g.rect;
        if (!(r.width > 0) || !(r.height > 0))
            return false;
        double nx = (px - (r.x + r.width / 2)) / (r.width / 2);
        double ny = (py - (r.y + r.height / 2)) / (r.height / 2);
        return nx * nx + ny * ny <= 1;
    }
    case Geometry::Tag::Polygon: {
        const std::vector<Point>& p = g.points;
        if (p.size() < 3)
            return false;
        bool inside = false;
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
            if ((py < p[i].y) != (py < p[j].y)
                && px < (p[j].x - p[i].x) * (py - p[i].y) / (p[j].y - p[i].y) + p[i].x)
                inside = !inside;
        }
        return inside;
    }
    default:
        return in_box(bounds);
    }
}

void Shape::draw(const ShapeStyle& style, zub::spec::DrawList& list, const Rect& bounds)
{
    Rect frame = bounds;
    if (style.relative_frame) {
        const Rect& f = *style.relative_frame;
        frame = Rect { bounds.x + f.x * bounds.width, bounds.y + f.y * bounds.height, f.width * bounds.width,
            f.height * bounds.height };
    }
    Shape shape = style.shape.evaluate();
    bool open_kind = shape.tag == Tag::Line || shape.tag == Tag::Polygon;
    double stroke_inset = !open_kind && style.stroke_color ? style.stroke_width.evaluate() / 2 : 0.0;
    double m = stroke_inset + style.inset.evaluate();
    Rect drawn { frame.x + m, frame.y + m, std::max(frame.width - 2 * m, 0.0),
        std::max(frame.height - 2 * m, 0.0) };
    if (!open_kind && (!(drawn.width > 0) || !(drawn.height > 0)))
        return;
    Geometry g = resolve(shape, drawn.x, drawn.y, drawn.width, drawn.height);

    double theta = style.rotation_degrees.evaluate() * std::numbers::pi / 180.0;
    double k = style.scale.evaluate();
    double ox = style.offset_x.evaluate(), oy = style.offset_y.evaluate();
    double cx = drawn.x + drawn.width / 2, cy = drawn.y + drawn.height / 2;
    double a = k * std::cos(theta), b = k * std::sin(theta), c = -k * std::sin(theta),
           d = k * std::cos(theta);
    double e = cx - (a * cx + c * cy) + ox, f = cy - (b * cx + d * cy) + oy;
    bool transformed = !(a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0);
    if (transformed) {
        list.save();
        list.transform(a, b, c, d, e, f);
    }
    if (g.tag != Geometry::Tag::Line && style.fill)
        list.fill_paint(g, style.fill->evaluate());
    if (style.stroke_color) {
        zub::spec::Color colour = style.stroke_color->evaluate();
        zub::spec::StrokeStyle stroke;
        stroke.width = style.stroke_width.evaluate();
        list.stroke(std::move(g), std::move(stroke), zub::spec::Paint::solid(colour));
    }
    if (transformed)
        list.restore();
}

double DragInfo::speed(const DragInfo& drag) { return std::hypot(drag.vx, drag.vy); }

NodeId ShapeView::build(const ShapeView& view, NodeId parent)
{
    auto style = std::make_shared<const ShapeStyle>(view.style);
    NodeId node = Canvas::build_with_draw(parent, {}, [style](zub::spec::DrawList& list, double w, double h) {
        Shape::draw(*style, list, Rect { 0, 0, w, h });
    });
    if (view.on_tap) {
        zub::core::with_tree_call(&zub::core::NativeTree::enable_gesture, node, zub::core::GestureKind::Tap);
        ShapeTap tap;
        if (style->relative_frame) {
            const Rect& f = *style->relative_frame;
            tap.relative = ShapeTap::Relative { f.x, f.y, f.width, f.height };
        }
        tap.inset = style->inset;
        tap.rotation_degrees = style->rotation_degrees;
        tap.scale = style->scale;
        tap.offset_x = style->offset_x;
        tap.offset_y = style->offset_y;
        tap.contains = [style](const zub::core::Rect& r, double x, double y) {
            return Shape::contains(style->shape.evaluate(), Rect { r.x, r.y, r.width, r.height }, x, y);
        };
        tap.on_tap = [action = view.on_tap] { (*action)(); };
        install_shape_tap(node, std::move(tap));
    }
    if (view.on_drag) {
        zub::core::with_tree_call(&zub::core::NativeTree::enable_gesture, node, zub::core::GestureKind::Drag);
        install_canvas_drag(
            node, [handler = view.on_drag](const zub::core::payload::Drag& drag, zub::core::Vec2 v) {
                (*handler)(DragInfo { drag.x, drag.y, drag.dx, drag.dy, v.x, v.y, drag.phase });
            });
    }
    return node;
}

}
