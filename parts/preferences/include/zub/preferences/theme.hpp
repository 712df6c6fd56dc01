#pragma once

#include <zub/preferences/value.hpp>

#include <zub/core/environment/color_scheme.hpp>

namespace zub::preferences {

// "light", "dark" or "system": the appearance the user picked, as the preference file stores it.
std::string_view color_scheme_text(zub::core::ColorScheme scheme);

// Stored exactly as "light", "dark" or "system"; any other text (another case, surrounding white
// space, empty) does not decode.
template <> struct PreferenceValue<zub::core::ColorScheme> {
    static std::optional<zub::core::ColorScheme> decode(std::string_view text);
    static std::string encode(zub::core::ColorScheme scheme)
    {
        return std::string(color_scheme_text(scheme));
    }
};

}
