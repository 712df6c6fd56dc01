#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <cairo.h>

#include <zub/spec/drawing.hpp>

namespace zub::gtk {

// Replays a canvas drawing on a cairo context in the context's own units. Theme colours resolve
// against the palette in force; an image operation draws the image registered under its handle
// (nothing for a handle without one).
// `device_scale` is the number of device pixels per unit: shadows are blurred at that resolution.
void paint_draw_list(cairo_t* cr, const zub::spec::DrawList& list, double device_scale = 1.0);

// One wedge of a conic gradient: from `start` to `end` degrees, its colour going from `from` to `to`.
struct ConicSegment {
    double start { 0 };
    double end { 0 };
    zub::spec::Rgba from;
    zub::spec::Rgba to;
};
// The wedges a conic gradient is painted with, clockwise from `start_angle` degrees: a solid band
// before the first stop and after the last, a band between each two stops of increasing offset
// (offsets clamped to 0..1, none below the one before), each cut into 2° wedges where the colour
// changes and 30° ones where it does not. A stop exactly on another gives a hard edge.
std::vector<ConicSegment> conic_segments(
    const std::vector<zub::spec::GradientStop>& stops, double start_angle);

// How far a blur of `sigma` pixels reaches beyond the ink it blurs.
double shadow_blur_margin(double sigma);
// Blurs an 8-bit alpha mask in place, rows first, then columns; pixels outside count as 0. A
// Gaussian kernel below a sigma of 2, three running boxes from there on; nothing for an empty mask,
// a sigma of 0 or less or a buffer too short for the mask.
void blur_alpha_mask(std::span<uint8_t> pixels, int stride, int width, int height, double sigma);

}
