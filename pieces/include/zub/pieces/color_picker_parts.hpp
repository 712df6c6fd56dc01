#pragma once

#include <cstdint>
#include <vector>

#include <zub/core/environment/native_support.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/drawing.hpp>

// The portable colour picker's parts, for backends without a native picker: preset swatches, the
// saturation/value square ("shade"), the hue track with its knob, and what each records into its
// canvas. Hues are degrees 0..360; saturation, value and alpha 0..1.
namespace zub::pieces::colorpicker {

// The colour a picker edits, as four signals; the alpha signal is written only when the picker
// edits alpha.
struct PickerColor {
    zub::reactive::Signal<double> hue;
    zub::reactive::Signal<double> saturation;
    zub::reactive::Signal<double> value;
    zub::reactive::Signal<double> alpha;
    bool edits_alpha { false };
};

struct Hsv {
    double hue { 0 };
    double saturation { 0 };
    double value { 0 };
    friend bool operator==(const Hsv&, const Hsv&) = default;
};

// The hue (0..360), saturation and value of an RGB colour.
Hsv hsv_from_rgb(double red, double green, double blue);
// The RGBA colour of a hue, saturation and value.
zub::spec::Rgba rgb_from_hsv(double hue, double saturation, double value, double alpha = 1.0);

// Twelve hues 30° apart at saturation 0.78 and value 0.92, then white, grey and black.
std::vector<zub::spec::Rgba> presets();

// The checkerboard under transparent colours: light ground, darker 6-unit cells.
void draw_track(zub::spec::DrawList& list, double width, double height);
// The white knob on a track at the position (0..1); nothing for a width that is not a number.
void draw_knob(zub::spec::DrawList& list, double position, double width, double height);
// The shade square R clipped to `clip`: the hue at full saturation and value, whitened towards the
// left, darkened towards the bottom, and the handle at (saturation, 1 − value).
void draw_shade(zub::spec::DrawList& list, const zub::spec::Geometry& clip, const zub::spec::Rect& square,
    double hue, double saturation, double value);
// The hue track: a rainbow capsule and the knob at hue / 360.
void draw_hue_track(zub::spec::DrawList& list, double hue, double width, double height);
// One colour's swatch: the checkerboard first when it is not opaque, the colour, a light border.
void draw_swatch(zub::spec::DrawList& list, const zub::spec::Rgba& color, double width, double height);

// The picker's fixed sizes, which the pointer handling measures against.
inline constexpr double SHADE_WIDTH = 264, SHADE_HEIGHT = 160, HUE_HEIGHT = 20, SWATCH_SIZE = 26;

// A wrapping row of 26 × 26 swatches, one per preset, 6 apart; a tap sets the colour.
BoxedPiece presets_row(std::vector<zub::spec::Rgba> presets, PickerColor color);
// The 264 × 160 shade square; a tap or drag sets saturation, then value.
BoxedPiece shade(PickerColor color);
// The 264 × 20 hue track; a tap or drag sets the hue.
BoxedPiece hue(PickerColor color);

// The backend's support for the colour picker (feature 4) and the stepper (feature 2) folded to
// native or emulated; the pager's (feature 6) as the backend answers it.
zub::core::Support native_support_4();
zub::core::Support native_support_2();
zub::core::Support native_support_6();

}
