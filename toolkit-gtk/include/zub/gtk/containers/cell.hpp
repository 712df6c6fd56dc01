#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <gtk/gtk.h>

#include <zub/core/layout/layout_protocol.hpp>

// Cells host content whose layout the core computes: a cell tells the core its width, asks it for
// its height at that width, and places its children at the frames it was given. A filling cell
// (window content, hosts) gives every child its whole area instead.
namespace zub::gtk {

using CellWidthCallback = std::function<void(GtkWidget* cell, int width)>;
using CellHeightCallback = std::function<double(GtkWidget* cell, int width)>;
using CellFillCallback = std::function<void(int width, int height)>;

GtkWidget* new_cell(bool fill_mode);
bool is_cell(GtkWidget* widget);

// A filling cell whose drawing is clipped to it: the content host of windows and containers.
GtkWidget* new_host_cell();

// Replaces both callbacks; a cell that already has a width reports it at once.
void set_cell_layout(GtkWidget* cell, CellWidthCallback on_width, CellHeightCallback height_for_width);
// Called with the whole area before a filling cell allocates its children.
void set_cell_fill_allocate(GtkWidget* cell, CellFillCallback fill_allocate);

// Where the child sits in the cell (cell coordinates); the cell allocates it there.
void set_cell_child_frame(GtkWidget* cell, GtkWidget* child, const zub::core::Rect& frame);
std::optional<zub::core::Rect> cell_child_frame(GtkWidget* cell, GtkWidget* child);
// Drops the child's frame and unparents it when the cell is its parent.
void remove_cell_child(GtkWidget* cell, GtkWidget* child);

// A node's transform: translation, scale and rotation (degrees) around an anchor given as
// fractions of the child's size.
struct NodeTransform {
    double tx { 0.0 }, ty { 0.0 };
    double sx { 1.0 }, sy { 1.0 };
    double rotation { 0.0 };
    double ax { 0.5 }, ay { 0.5 };
    bool is_identity() const
    {
        return tx == 0 && ty == 0 && sx == 1 && sy == 1 && rotation == 0 && ax == 0.5 && ay == 0.5;
    }
};

// The transform that puts a child at (x, y) with the node transform applied around its anchor on
// a width × height box (the caller owns the result).
GskTransform* child_transform(
    double x, double y, const NodeTransform& transform, double width, double height);
// Installs it on a child of a fixed container, at the child's recorded position; explicit sizes
// above 0 replace the child's current size.
void set_child_transform(GtkWidget* fixed, GtkWidget* child, const NodeTransform& transform,
    std::optional<double> width, std::optional<double> height);

// Marks a widget as drawing outside its bounds (or a container as clipping until opened).
void register_overflow(GtkWidget* widget, bool draws_outside);
// Lets the widget's drawing show: each registered ancestor up to the first unregistered or
// already opened one stops clipping.
void open_overflow_ancestors(GtkWidget* widget);

// Sets the text direction (2 right-to-left, anything else left-to-right) on the widget and its
// descendants, stopping at absolute-layout containers (the core mirrors their content itself).
void set_direction_tree(GtkWidget* widget, uint8_t direction);

}
