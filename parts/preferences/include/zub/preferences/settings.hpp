#pragma once

#include <zub/preferences/preference.hpp>
#include <zub/preferences/theme.hpp>

#include <string>

// The two choices the settings piece keeps: the appearance and the interface language.
namespace zub::preferences {

// The appearance: core's colour scheme, stored by name.
inline constexpr Preference<zub::core::ColorScheme> APPEARANCE_PREFERENCE {
    "zub.appearance",
    [] { return zub::core::ColorScheme::System; },
    "ZUB_THEME",
};

// A locale tag; empty when none was chosen.
inline const Preference<std::string> LOCALE_PREFERENCE {
    "zub.locale",
    [] { return std::string(); },
    "ZUB_LOCALE",
};

}
