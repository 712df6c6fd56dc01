#include <zub/core/geometry/theme_color.hpp>

#include <cstdlib>
#include <string_view>

namespace zub::core {

namespace {

    constexpr Color channel(int r, int g, int b, double alpha)
    {
        return Color { r / 255.0, g / 255.0, b / 255.0, alpha };
    }

    constexpr ThemePalette LIGHT { {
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

    constexpr ThemePalette DARK { {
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

    thread_local std::optional<ThemePalette> t_current;

}

const ThemePalette& builtin_theme_palette(bool is_dark) { return is_dark ? DARK : LIGHT; }

ThemePalette theme_palette()
{
    if (t_current)
        return *t_current;
    const char* theme = std::getenv("ZUB_THEME");
    return builtin_theme_palette(theme && std::string_view(theme) == "dark");
}

void set_current_palette(const ThemePalette& palette) { t_current = palette; }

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
