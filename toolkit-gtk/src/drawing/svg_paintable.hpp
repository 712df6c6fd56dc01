#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>

#include <zub/spec/color.hpp>

// Vector images drawn by librsvg: ZubSvgPaintable, a paintable that draws an SVG file at any size
// (optionally in one flat colour), and the rasteriser the icon cache renders symbols with.
namespace zub::gtk {

// A new ZubSvgPaintable of the file, or null: a path that is not UTF-8 or holds a NUL byte, a file
// librsvg cannot load (one warning), a document without a size or with an empty one. With `fit`
// the larger side becomes `size` pixels, the aspect kept; otherwise the document's own size.
GdkPaintable* svg_paintable_new(
    std::string_view path, const std::optional<zub::spec::Rgba>& tint, bool fit, double size);
bool is_svg_paintable(GdkPaintable* paintable);
// Whether the paintable is a ZubSvgPaintable loaded from exactly this path.
bool svg_paintable_has_path(GdkPaintable* paintable, std::string_view path);
// Replaces the tint (none draws the document's own colours) and redraws; nothing else is reloaded.
void svg_paintable_set_tint(GdkPaintable* paintable, const std::optional<zub::spec::Rgba>& tint);
std::optional<zub::spec::Rgba> svg_paintable_tint(GdkPaintable* paintable);

// The SVG text rasterised so that its larger side is `size` pixels (aspect kept, at least one pixel
// each way), as a new straight-alpha RGBA pixbuf; null when it cannot be parsed, has no size or
// cannot be rendered (each with one warning but the missing size).
GdkPixbuf* render_svg_pixbuf(std::string_view svg, int size);

// Cairo's premultiplied ARGB32 rows as tightly packed straight-alpha RGBA bytes; the padding at the
// end of each row is dropped.
std::vector<uint8_t> unpremultiply_rows(const uint8_t* data, size_t length, size_t stride, size_t row_bytes);

}
