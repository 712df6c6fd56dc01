#include <cmath>
#include <numbers>

#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/callbacks.hpp>
#include <zub/pieces/canvas_handlers.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

using zub::core::EventKind;
using zub::core::NativeEvent;

void install_canvas_resize(NodeId canvas, zub::reactive::Trigger redraw)
{
    on_native_event(canvas, [redraw](const NativeEvent& event) {
        if (event.kind == EventKind::Resized)
            redraw.notify();
    });
}

bool shape_hit(const ShapeTap& shape, zub::core::Size frame, double x, double y)
{
    return zub::reactive::untrack([&] {
        zub::core::Rect rect { 0.0, 0.0, frame.width, frame.height };
        if (shape.relative) {
            rect = zub::core::Rect { frame.width * shape.relative->x, frame.height * shape.relative->y,
                frame.width * shape.relative->width, frame.height * shape.relative->height };
        }
        double g = shape.inset.evaluate();
        rect.x += g;
        rect.y += g;
        rect.width = std::max(rect.width - 2.0 * g, 0.0);
        rect.height = std::max(rect.height - 2.0 * g, 0.0);

        double angle = shape.rotation_degrees.evaluate() * std::numbers::pi / 180.0;
        double s = shape.scale.evaluate();
        double px = x;
        double py = y;
        // The forward map is p ↦ s·R·(p − c) + c + offset; its determinant is s².
        if (!(std::abs(s * s) < 1e-12)) {
            double cx = rect.x + rect.width / 2.0;
            double cy = rect.y + rect.height / 2.0;
            double qx = x - cx - shape.offset_x.evaluate();
            double qy = y - cy - shape.offset_y.evaluate();
            // R⁻¹ is R transposed.
            double c = std::cos(angle);
            double sn = std::sin(angle);
            px = (c * qx + sn * qy) / s + cx;
            py = (-sn * qx + c * qy) / s + cy;
        }
        return shape.contains && shape.contains(rect, px, py);
    });
}

void install_shape_tap(NodeId canvas, ShapeTap shape)
{
    on_native_event(canvas, [canvas, shape = std::move(shape)](const NativeEvent& event) {
        if (event.kind != EventKind::TapAt)
            return;
        const auto* at = event.as<zub::core::payload::Point>();
        if (!at)
            return;
        std::optional<zub::core::Rect> frame
            = zub::core::with_tree_call(&zub::core::NativeTree::frame, canvas);
        if (!frame)
            return;
        if (shape_hit(shape, zub::core::Size { frame->width, frame->height }, at->x, at->y) && shape.on_tap)
            shape.on_tap();
    });
}

void install_canvas_drag(
    NodeId canvas, std::function<void(const zub::core::payload::Drag&, zub::core::Vec2 velocity)> on_drag)
{
    on_native_event(canvas, [canvas, on_drag = std::move(on_drag)](const NativeEvent& event) {
        if (event.kind != EventKind::Drag)
            return;
        if (const auto* drag = event.as<zub::core::payload::Drag>())
            on_drag(*drag, zub::core::gesture_velocity(canvas, zub::core::GestureKind::Drag));
    });
}

}
