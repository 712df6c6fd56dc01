#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zub/core/geometry/color.hpp>
#include <zub/core/geometry/color_role.hpp>

namespace zub::spec {

using zub::core::shortest_decimal;

// Red, green, blue and alpha, nominally 0..1; stored as given, never clamped.
struct Rgba {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
    double alpha { 1 };

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

using zub::core::COLOR_ROLE_COUNT;
using zub::core::ColorRole;

// A colour as pieces describe it: a literal, a light/dark pair, or a palette role whose optional
// opacity replaces the palette entry's alpha.
class Color {
public:
    enum class Tag : uint8_t { Rgba = 0, Adaptive = 1, Role = 2 };

    static Color rgba(double red, double green, double blue, double alpha = 1.0);
    static Color rgba(Rgba literal);
    static Color adaptive(Rgba light, Rgba dark);
    static Color role(ColorRole role, std::optional<double> opacity = std::nullopt);

    Tag tag() const { return m_tag; }
    // The literal (Rgba), the light literal (Adaptive); unspecified for Role.
    const Rgba& first() const { return m_first; }
    // The dark literal of an Adaptive colour.
    const Rgba& second() const { return m_second; }
    ColorRole color_role() const { return m_role; }
    const std::optional<double>& opacity() const { return m_opacity; }

    // Same tag and equal components; a NaN component is never equal.
    friend bool operator==(const Color& a, const Color& b);

private:
    Tag m_tag { Tag::Rgba };
    Rgba m_first {};
    Rgba m_second {};
    ColorRole m_role { ColorRole::Accent };
    std::optional<double> m_opacity;
};

struct Palette {
    std::array<Rgba, COLOR_ROLE_COUNT> entries {};
    bool is_dark { false };

    const Rgba& operator[](ColorRole role) const { return entries[static_cast<size_t>(role)]; }
};

struct GradientStop {
    double offset { 0 };
    Color color;

    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// The built-in dark palette when `is_dark`, else the built-in light one.
const Palette& builtin_palette(bool is_dark);

// The palette in force on this thread: the override when one was set, else the built-in dark
// palette when ZUB_THEME is exactly "dark", else the built-in light palette.
Palette theme_palette();

// Installs this thread's palette override, replacing an earlier one. Nothing clears it.
void set_palette_override(const Palette& palette);

// (light, dark) for writers that emit both appearances; the palette in force takes its own side.
std::pair<Palette, Palette> theme_palettes();

Rgba resolve_color(const Color& color);
Rgba resolve_color_with(const Color& color, const Palette& palette);
std::pair<Rgba, Rgba> resolve_color_pair(const Color& color, const Palette& a, const Palette& b);

// Opaque black or white, whichever has the higher WCAG contrast on `background` (ties: black).
Rgba contrasting_foreground(const Rgba& background);

// "offset,aarrggbb" per stop, colours resolved against the palette in force.
std::vector<std::string> gradient_stop_strings(const std::vector<GradientStop>& stops);

// Each number in its shortest round-trip decimal form, without exponent.
std::vector<std::string> number_strings(const std::vector<double>& numbers);

// One colour channel as a byte, the one rule of every colour written as text (HTML, RTF, Pango
// markup): clamped to 0..1, × 255, rounded to the nearest integer with halves away from zero; NaN
// gives 0.
uint8_t channel_byte(double channel);

// "#rrggbb" in lower-case hexadecimal from `channel_byte`; alpha is not written.
std::string hex_rgb(const Rgba& color);

// 0xAARRGGBB with each channel above 1 as 255, negative or NaN as 0, otherwise truncated × 255.
uint32_t pack_argb(const Rgba& color);

}
