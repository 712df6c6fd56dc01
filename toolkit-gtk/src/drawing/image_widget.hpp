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
// Loads the source (a vector symbol or SVG file, a raster file, an image resource, encoded bytes, an
// image handle or a drawing rendered at its scale) and sets it as the picture's content, tinted when a tint
// is given (a symbolic image without one takes the style's foreground); a source that cannot be loaded leaves
// the picture empty. A picture that already shows the same SVG file keeps its paintable and only changes
// colour.
void apply_image(GtkPicture* picture, const zub::spec::ImageSource& source,
    const std::optional<zub::spec::Color>& tint, bool symbolic = false);
// Renders every picture tinted with a colour of the theme, and every symbolic picture without a
// tint, again in the colour the theme gives it now; pictures with a literal tint or none keep
// their pixels. Answers how many were rendered.
size_t refresh_theme_images();

}
