#include <zub/spec/color.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zub::spec {

namespace {

    constexpr Rgba channel(int r, int g, int b, double alpha)
    {
        return Rgba { r / 255.0, g / 255.0, b / 255.0, alpha };
    }

    Palette make_light()
    {
        return Palette { {
                             channel(10, 102, 255, 1.0),
                             channel(29, 29, 31, 1.0),
                             channel(110, 110, 115, 1.0),
                             channel(255, 255, 255, 1.0),
                             channel(243, 242, 247, 1.0),
                             channel(60, 60, 67, 0.3),
                             channel(60, 60, 67, 0.3),
                             channel(0, 102, 204, 1.0),
                             channel(60, 60, 67, 0.29),
                             channel(120, 120, 128, 0.2),
                             channel(242, 242, 247, 1.0),
                             channel(255, 255, 255, 1.0),
                             channel(10, 102, 255, 0.25),
                             channel(255, 59, 48, 1.0),
                             channel(52, 199, 89, 1.0),
                             channel(255, 149, 0, 1.0),
                         },
            false };
    }

    Palette make_dark()
    {
        return Palette { {
                             channel(63, 131, 255, 1.0),
                             channel(245, 245, 247, 1.0),
                             channel(152, 152, 157, 1.0),
                             channel(30, 30, 32, 1.0),
                             channel(44, 44, 46, 1.0),
                             channel(235, 235, 245, 0.3),
                             channel(235, 235, 245, 0.3),
                             channel(77, 163, 255, 1.0),
                             channel(84, 84, 88, 0.6),
                             channel(120, 120, 128, 0.36),
                             channel(22, 22, 24, 1.0),
                             channel(58, 58, 60, 1.0),
                             channel(63, 131, 255, 0.35),
                             channel(255, 69, 58, 1.0),
                             channel(48, 209, 88, 1.0),
                             channel(255, 159, 10, 1.0),
                         },
            true };
    }

    thread_local std::optional<Palette> t_override;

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

bool operator==(const Color& a, const Color& b)
{
    if (a.m_tag != b.m_tag)
        return false;
    switch (a.m_tag) {
    case Color::Tag::Rgba:
        return a.m_first == b.m_first;
    case Color::Tag::Adaptive:
        return a.m_first == b.m_first && a.m_second == b.m_second;
    case Color::Tag::Role:
        return a.m_role == b.m_role && a.m_opacity == b.m_opacity;
    }
    return false;
}

const Palette& builtin_palette(bool is_dark)
{
    static const Palette light = make_light();
    static const Palette dark = make_dark();
    return is_dark ? dark : light;
}

Palette theme_palette()
{
    if (t_override)
        return *t_override;
    const char* theme = std::getenv("ZUB_THEME");
    return builtin_palette(theme && std::string_view(theme) == "dark");
}

void set_palette_override(const Palette& palette) { t_override = palette; }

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
