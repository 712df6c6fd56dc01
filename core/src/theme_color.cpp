#include <zub/core/geometry/theme_color.hpp>

namespace zub::core {

Color resolve_color_with(const ThemeColor& color, const ThemePalette& palette)
{
    const auto& value = color.value();
    if (auto literal = std::get_if<Color>(&value))
        return *literal;
    if (auto pair = std::get_if<ThemeColor::LightDark>(&value))
        return palette.is_dark ? pair->dark : pair->light;
    const auto& role = std::get<ThemeColor::Role>(value);
    if (role.index >= palette.colors.size())
        return Color { 0, 0, 0, 0 };
    Color resolved = palette.colors[role.index];
    if (role.alpha)
        resolved.alpha = *role.alpha;
    return resolved;
}

ThemeColor ThemeColor::mix(const ThemeColor& from, const ThemeColor& to, double t, const ThemePalette& light,
    const ThemePalette& dark)
{
    if (t == 0.0)
        return from;
    if (t == 1.0)
        return to;
    if (from.literal() && to.literal())
        return Color::mix_oklab(*from.literal(), *to.literal(), t);
    return light_dark(Color::mix_oklab(resolve_color_with(from, light), resolve_color_with(to, light), t),
        Color::mix_oklab(resolve_color_with(from, dark), resolve_color_with(to, dark), t));
}

}
