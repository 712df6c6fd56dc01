#pragma once

#include <optional>

#include <gtk/gtk.h>

#include <zub/spec/transform.hpp>

// Node transforms of the children of absolute-layout containers. GTK places such a child by the
// child transform of its GtkFixed, so a node's transform is composed with the child's position.
namespace zub::gtk {

// The child transform for a child at (x, y) of width × height: a pure translation to the position
// for the identity, else the offset, rotation and scale pivoting on the anchor point. The caller
// owns the answer.
GskTransform* child_transform_at(
    float x, float y, const zub::spec::Transform& transform, double width, double height);

// Records the widget's transform and installs it when its parent is a GtkFixed; a width or height
// that is not positive is the widget's own. False when the widget is not a fixed container's child
// (the transform stays recorded and applies once it is placed in one).
bool set_child_transform(
    GtkWidget* widget, const zub::spec::Transform& transform, double width, double height);

// Installs the recorded transform again after the child moved or was resized.
void reapply_child_transform(GtkWidget* widget, double width, double height);

// The transform recorded for the widget, if any.
std::optional<zub::spec::Transform> recorded_child_transform(GtkWidget* widget);

}
