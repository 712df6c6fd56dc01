#pragma once

#include <zub/preferences/value.hpp>

#include <cstdint>

namespace zub::preferences {

// The appearance the user picked, held in one byte; other components receive it as that byte.
enum class ThemeChoice : uint8_t {
    Light = 0, // the colour scheme is forced to light
    Dark = 1, // forced to dark
    System = 2, // follow the desktop
};

// "light", "dark" or "system".
std::string_view theme_choice_text(ThemeChoice choice);

// Stored exactly as "light", "dark" or "system"; any other text (another case, surrounding white
// space, empty) does not decode.
template <> struct PreferenceValue<ThemeChoice> {
    static std::optional<ThemeChoice> decode(std::string_view text);
    static std::string encode(ThemeChoice choice) { return std::string(theme_choice_text(choice)); }
};

}
