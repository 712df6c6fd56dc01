#pragma once

#include <zub/preferences/preference.hpp>
#include <zub/preferences/theme.hpp>

#include <string>

// The two choices the settings piece keeps: the appearance and the interface language.
namespace zub::preferences {

inline constexpr Preference<ThemeChoice> APPEARANCE_PREFERENCE {
    "zub.appearance",
    [] { return ThemeChoice::System; },
    "ZUB_THEME",
};

// A locale tag; empty when none was chosen.
inline const Preference<std::string> LOCALE_PREFERENCE {
    "zub.locale",
    [] { return std::string(); },
    "ZUB_LOCALE",
};

}
