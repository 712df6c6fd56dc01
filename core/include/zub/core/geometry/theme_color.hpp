#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include <zub/core/geometry/color.hpp>
#include <zub/core/geometry/color_role.hpp>

namespace zub::core {

// The sixteen role colours of one appearance of the theme, indexed by role number.
struct ThemePalette {
    std::array<Color, 16> colors {};
    bool is_dark { false };

    friend bool operator==(const ThemePalette&, const ThemePalette&) = default;
};

// A colour that may depend on the appearance: a literal, a light/dark pair, or a theme role whose
// optional alpha replaces the role colour's alpha.
class ThemeColor {
public:
    struct LightDark {
        Color light;
        Color dark;
        friend bool operator==(const LightDark&, const LightDark&) = default;
    };
    struct Role {
        uint8_t index { 0 };
        std::optional<double> alpha;
        friend bool operator==(const Role&, const Role&) = default;
    };
    using Value = std::variant<Color, LightDark, Role>;

    ThemeColor(Color literal)
        : m_value(literal)
    {
    }
    static ThemeColor light_dark(Color light, Color dark) { return ThemeColor(LightDark { light, dark }); }
    static ThemeColor role(uint8_t index, std::optional<double> alpha = std::nullopt)
    {
        return ThemeColor(Role { index, alpha });
    }

    const Value& value() const { return m_value; }
    const Color* literal() const { return std::get_if<Color>(&m_value); }

    // Mixes two theme colours at t in OKLab. t = 0 and t = 1 return the endpoints unchanged; two
    // literals give a literal; anything else gives a light/dark pair mixed against each palette, so an
    // animation between theme colours stays right in both appearances.
    static ThemeColor mix(const ThemeColor& from, const ThemeColor& to, double t, const ThemePalette& light,
        const ThemePalette& dark);

    friend bool operator==(const ThemeColor&, const ThemeColor&) = default;

private:
    explicit ThemeColor(Value value)
        : m_value(value)
    {
    }
    Value m_value;
};

// The 16 role colours of a tree's current appearance, asked of its role-colour operation for the
// roles 0, 1, …, 15 in this order. Works with any tree offering `role_color(ColorRole) -> Color`.
template <class Tree> std::array<Color, 16> tree_role_palette(Tree& tree)
{
    std::array<Color, 16> palette {};
    for (uint8_t role = 0; role < palette.size(); ++role)
        palette[role] = tree.role_color(ColorRole(role));
    return palette;
}

// The colour against one palette: a literal stays itself, a pair gives its dark colour for a dark
// palette and its light colour otherwise, a role gives the palette's colour with the role's alpha
// when it carries one. A role number above 15 names no colour and resolves as transparent black.
Color resolve_color_with(const ThemeColor& color, const ThemePalette& palette);

// The built-in light and dark palettes, used where no platform answers for the theme.
const ThemePalette& builtin_theme_palette(bool is_dark);

// The palette in force on this thread: the one last stored with set_current_palette, else the
// built-in dark palette when ZUB_THEME is exactly "dark", else the built-in light one.
ThemePalette theme_palette();

// Stores the thread's palette in force, replacing an earlier one. Nothing clears it.
void set_current_palette(const ThemePalette& palette);

}
