#pragma once

#include <cstdint>

#include <gtk/gtk.h>

#include <zub/core/tree/props.hpp>
#include <zub/spec/node_props.hpp>

// The picture of "zub.image" nodes: its source loaded, tinted and fitted.
namespace zub::gtk {

// The node's GtkPicture, or the bracketed kind label with one warning for props of another kind.
GtkWidget* create_image(const zub::core::PropsValue& props);
// Applies an image change (tint or source); false when the change is another kind's.
bool update_image(GtkWidget* widget, const zub::core::PropsValue& change);
// Loads the source (a file, an image resource or encoded bytes) and sets it as the picture's
// content, tinted when a tint is given; a source that cannot be loaded leaves the picture empty.
void apply_image(
    GtkPicture* picture, const zub::spec::ImageSource& source, const std::optional<zub::spec::Color>& tint);
// Renders every picture tinted with a colour of the theme again, in the colour the theme gives it
// now; pictures with a literal tint or none keep their pixels. Answers how many were rendered.
size_t refresh_theme_images();

}
