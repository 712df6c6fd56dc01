#pragma once

#include <cairo.h>

#include <zub/spec/drawing.hpp>

namespace zub::gtk {

// Replays a canvas drawing on a cairo context in the context's own units. Theme colours resolve
// against the palette in force; an image operation draws nothing (no image is registered for it
// on this side).
void paint_draw_list(cairo_t* cr, const zub::spec::DrawList& list);

}
