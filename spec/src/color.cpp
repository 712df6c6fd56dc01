#include <zub/spec/color.hpp>
#include <zub/spec/value_equality.hpp>

#include <zub/core/geometry/theme_color.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zub::spec {

namespace {

    Palette from_core(const zub::core::ThemePalette& core)
    {
        Palette palette;
        for (size_t i = 0; i < COLOR_ROLE_COUNT; ++i) {
            const zub::core::Color& c = core.colors[i];
            palette.entries[i] = Rgba { c.red, c.green, c.blue, c.alpha };
        }
        palette.is_dark = core.is_dark;
        return palette;
    }

    zub::core::ThemePalette to_core(const Palette& palette)
    {
        zub::core::ThemePalette core;
        for (size_t i = 0; i < COLOR_ROLE_COUNT; ++i) {
            const Rgba& c = palette.entries[i];
            core.colors[i] = zub::core::Color { c.red, c.green, c.blue, c.alpha };
        }
        core.is_dark = palette.is_dark;
        return core;
    }

    double linearise(double c)
    {
        c = std::clamp(std::isnan(c) ? 0.0 : c, 0.0, 1.0);
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }

    uint32_t pack_channel(double c)
    {
        if (c > 1)
            return 255;
        if (!(c >= 0))
            return 0;
        return static_cast<uint32_t>(c * 255.0);
    }

}

uint8_t channel_byte(double channel)
{
    if (std::isnan(channel))
        return 0;
    return static_cast<uint8_t>(std::round(std::clamp(channel, 0.0, 1.0) * 255.0));
}

std::string hex_rgb(const Rgba& color)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "#";
    for (uint8_t b : { channel_byte(color.red), channel_byte(color.green), channel_byte(color.blue) }) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

Color Color::rgba(double red, double green, double blue, double alpha)
{
    return rgba(Rgba { red, green, blue, alpha });
}

Color Color::rgba(Rgba literal)
{
    Color c;
    c.m_tag = Tag::Rgba;
    c.m_first = literal;
    return c;
}

Color Color::adaptive(Rgba light, Rgba dark)
{
    Color c;
    c.m_tag = Tag::Adaptive;
    c.m_first = light;
    c.m_second = dark;
    return c;
}

Color Color::role(ColorRole role, std::optional<double> opacity)
{
    Color c;
    c.m_tag = Tag::Role;
    c.m_role = role;
    c.m_opacity = opacity;
    return c;
}

bool colour_eq(const Color& a, const Color& b)
{
    if (a.tag() != b.tag())
        return false;
    switch (a.tag()) {
    case Color::Tag::Rgba:
        return a.first() == b.first();
    case Color::Tag::Adaptive:
        return a.first() == b.first() && a.second() == b.second();
    case Color::Tag::Role:
        if (a.color_role() != b.color_role())
            return false;
        if (!a.opacity())
            return !b.opacity();
        return b.opacity() && *a.opacity() == *b.opacity();
    }
    return false;
}

bool operator==(const Color& a, const Color& b) { return colour_eq(a, b); }

// The palettes themselves, and the thread's palette in force, are the core's (the platform's
// appearance reaches it there); these are their views in this layer's colour record.
const Palette& builtin_palette(bool is_dark)
{
    static const Palette light = from_core(zub::core::builtin_theme_palette(false));
    static const Palette dark = from_core(zub::core::builtin_theme_palette(true));
    return is_dark ? dark : light;
}

Palette theme_palette() { return from_core(zub::core::theme_palette()); }

void set_palette_override(const Palette& palette) { zub::core::set_current_palette(to_core(palette)); }

std::pair<Palette, Palette> theme_palettes()
{
    Palette in_force = theme_palette();
    if (in_force.is_dark)
        return { builtin_palette(false), in_force };
    return { in_force, builtin_palette(true) };
}

Rgba resolve_color_with(const Color& color, const Palette& palette)
{
    switch (color.tag()) {
    case Color::Tag::Rgba:
        return color.first();
    case Color::Tag::Adaptive:
        return palette.is_dark ? color.second() : color.first();
    case Color::Tag::Role: {
        size_t index = static_cast<size_t>(color.color_role());
        Rgba entry = index < COLOR_ROLE_COUNT ? palette.entries[index] : Rgba {};
        if (color.opacity())
            entry.alpha = *color.opacity();
        return entry;
    }
    }
    return color.first();
}

Rgba resolve_color(const Color& color) { return resolve_color_with(color, theme_palette()); }

std::pair<Rgba, Rgba> resolve_color_pair(const Color& color, const Palette& a, const Palette& b)
{
    return { resolve_color_with(color, a), resolve_color_with(color, b) };
}

Rgba contrasting_foreground(const Rgba& background)
{
    double luminance = 0.2126 * linearise(background.red) + 0.7152 * linearise(background.green)
        + 0.0722 * linearise(background.blue);
    double g = luminance + 0.05;
    if (g / 0.05 >= 1.05 / g)
        return Rgba { 0, 0, 0, 1 };
    return Rgba { 1, 1, 1, 1 };
}

uint32_t pack_argb(const Rgba& c)
{
    return pack_channel(c.alpha) << 24 | pack_channel(c.red) << 16 | pack_channel(c.green) << 8
        | pack_channel(c.blue);
}

std::vector<std::string> gradient_stop_strings(const std::vector<GradientStop>& stops)
{
    std::vector<std::string> out;
    out.reserve(stops.size());
    Palette palette = theme_palette();
    for (const GradientStop& stop : stops) {
        static const char digits[] = "0123456789abcdef";
        uint32_t packed = pack_argb(resolve_color_with(stop.color, palette));
        std::string text = shortest_decimal(stop.offset);
        text += ',';
        for (int shift = 28; shift >= 0; shift -= 4)
            text += digits[(packed >> shift) & 0xF];
        out.push_back(std::move(text));
    }
    return out;
}

std::vector<std::string> number_strings(const std::vector<double>& numbers)
{
    std::vector<std::string> out;
    out.reserve(numbers.size());
    for (double n : numbers)
        out.push_back(shortest_decimal(n));
    return out;
}

}
