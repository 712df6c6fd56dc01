#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <zub/core/environment/size_class.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/spec/color.hpp>
#include <zub/spec/drawing.hpp>

// Small pieces of application code the pages and the shell call.
namespace vitrello::pages {

// Parallel strokes rising at 45° from lower left to upper right, one every `step` along x, that
// together cover the rectangle (they reach past it: clip to keep them inside). Each is a line of
// width 1 in the colour. A step that is not a positive number draws nothing.
void draw_hatching(zub::spec::DrawList& list, zub::spec::Rect rect, zub::spec::Rgba color, double step);

// The canvas page's four symbols, each one path in a 24 × 24 box: a coral heart, a violet bolt and
// an amber star filled, a blue check stroked 2.5 wide with round ends and joins.
enum class CanvasSymbol : uint8_t { Heart = 0, Bolt = 1, Check = 2, Star = 3 };
void draw_symbol(zub::spec::DrawList& list, CanvasSymbol symbol);

// One bit per rounded corner: 1 top-left, 2 top-right, 4 bottom-right, 8 bottom-left.
enum CornerBits : uint8_t { TopLeft = 1, TopRight = 2, BottomRight = 4, BottomLeft = 8 };
struct CornerTile {
    std::string_view message;
    uint8_t corners;
};
// The corners card's tiles in card order: both top corners, both right ones, top-right with
// bottom-left, bottom-right alone.
const std::array<CornerTile, 4>& corner_tiles();
// The four corner radii (top-left, top-right, bottom-right, bottom-left) of a corner set: the
// radius where its bit is set, 0 elsewhere.
std::array<double, 4> corner_radii(uint8_t corners, double radius);

// The size-class readouts: "Compact", "Medium", "Expanded" for a height class, and also "Large"
// and "ExtraLarge" for a width class; "Unknown" before the window's first size is known.
std::string_view height_class_name(zub::core::WindowSizeClass height);
std::string_view width_class_name(zub::core::WindowSizeClass width);

// The printed names of a text's alignments, across ("Leading", "Center", "Trailing",
// "Justified") and down ("Top", "Middle", "Baseline", "Bottom"); "Unknown" past them.
std::string_view horizontal_alignment_name(uint8_t alignment);
std::string_view vertical_alignment_name(uint8_t alignment);

// The framing of the layout page's composition card: padded 16 on a background of grey at 0.12
// opacity, corners rounded 12.
zub::pieces::BoxedPiece framed_card(zub::pieces::BoxedPiece card);

}
