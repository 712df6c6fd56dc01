#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zub::core {

// Perceptual lightness and the two opponent axes of the OKLab space.
struct OkLab {
    double l { 0 };
    double a { 0 };
    double b { 0 };
};

// A colour as pieces, styles, charts and animations pass it around: sRGB-encoded (not linear), not
// premultiplied, nominally 0..1 per component. Constructors clamp; a colour built field by field may
// hold anything.
struct Color {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
    double alpha { 1 };

    // Reads "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" (the "#" optional), or three or four decimal
    // numbers separated by white space, each clamped to 0..1. Surrounding Unicode white space is
    // ignored. Anything else, and any NaN component, gives no colour.
    static std::optional<Color> parse(std::string_view text);

    // The CSS HSL conversion; hue in degrees (any value, wrapped), saturation and lightness clamped to
    // 0..1 (NaN counts as 0), alpha stored unchanged.
    static Color from_hsl(double hue, double saturation, double lightness, double alpha = 1.0);

    // The HSV conversion; hue in degrees, saturation and value clamped to 0..1 (NaN counts as 0).
    static Color from_hsv(double hue, double saturation, double value, double alpha = 1.0);

    // Interpolates in OKLab. t = 0 and t = 1 return the endpoints bit for bit; every other t gives a
    // colour clamped to 0..1.
    static Color mix_oklab(const Color& from, const Color& to, double t);

    // "#rrggbb" when alpha is at least 1, else "#rrggbbaa"; lowercase, halves rounded away from zero.
    std::string to_hex() const;

    // The four components as shortest round-trip decimals separated by single spaces, the form
    // `parse` reads back.
    std::string to_text() const;

    friend bool operator==(const Color&, const Color&) = default;
};

// sRGB-encoded colour to OKLab (alpha ignored).
OkLab srgb_to_oklab(const Color& color);

// The shortest decimal text that reads back as the same double, without an exponent ("0.5", "1",
// "0.0000001", "-0", "NaN", "inf").
std::string shortest_decimal(double value);

}
