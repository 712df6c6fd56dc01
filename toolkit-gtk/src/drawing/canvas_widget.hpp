#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <gtk/gtk.h>

#include <zub/spec/drawing.hpp>

// The canvas of "zub.canvas" nodes: a drawing area that replays the node's latest drawing, takes
// the keyboard focus and reports keys and typed text to the node.
namespace zub::gtk {

GtkWidget* create_canvas(uint64_t node_key);
bool is_canvas(GtkWidget* widget);
// The node a canvas was made for.
std::optional<uint64_t> canvas_node(GtkWidget* widget);
// Keeps the drawing for the canvas and asks for a redraw; a null drawing draws nothing.
void set_canvas_drawing(GtkWidget* widget, std::shared_ptr<const zub::spec::DrawList> drawing);
// The scale a canvas draws at: the widget's scale factor (below 2 counts as 1) or the capture scale,
// whichever is larger.
double canvas_scale(int scale_factor, std::optional<double> capture_scale);

}
