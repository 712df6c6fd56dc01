#pragma once

#include <functional>
#include <optional>

#include <zub/core/input/gesture.hpp>
#include <zub/core/layout/layout_protocol.hpp>
#include <zub/core/runtime/native_event.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/reactive/trigger.hpp>

// The node handlers of canvases. Each runs under its owner scope while
// that scope lives and ignores every event kind it does not name.
namespace zub::pieces {

using zub::core::NodeId;

// A resize of the canvas (32) notifies its redraw trigger, so its redraw binding runs in the next
// drain with the new frame.
void install_canvas_resize(NodeId canvas, zub::reactive::Trigger redraw);

// A tappable shape drawn on a canvas. Placed relatively, its rectangle is the given fraction of
// the canvas frame; otherwise it covers the frame. Either way it is inset by `inset` on each side.
struct ShapeTap {
    struct Relative {
        double x { 0.0 }, y { 0.0 }, width { 1.0 }, height { 1.0 };
    };
    std::optional<Relative> relative;
    ValueSource<double> inset { 0.0 };
    ValueSource<double> rotation_degrees { 0.0 };
    ValueSource<double> scale { 1.0 };
    ValueSource<double> offset_x { 0.0 };
    ValueSource<double> offset_y { 0.0 };
    // Whether the shape's outline, laid into the rectangle, contains the point.
    std::function<bool(const zub::core::Rect& rect, double x, double y)> contains;
    std::function<void()> on_tap;
};

// Whether a tap at (x, y) of a canvas of the frame's size falls on the shape: the point is taken
// back through the shape's transform (rotation about the rectangle's centre, scale, offset) unless
// the transform is degenerate, in which case it is tested as it is. Sources are read untracked.
bool shape_hit(const ShapeTap& shape, zub::core::Size frame, double x, double y);

// A tap (12) on the canvas runs the shape's closure when the tap falls on the shape; a canvas
// without a frame ignores taps.
void install_shape_tap(NodeId canvas, ShapeTap shape);

// A drag (22) on the canvas calls the closure with the event and the velocity the gesture layer
// keeps for the node's drag.
void install_canvas_drag(
    NodeId canvas, std::function<void(const zub::core::payload::Drag&, zub::core::Vec2 velocity)> on_drag);

}
