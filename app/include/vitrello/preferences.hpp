#pragma once

#include <cstdint>
#include <string>

#include <zub/preferences/preference.hpp>
#include <zub/preferences/settings.hpp>

// The application's own typed preferences. The appearance ("zub.appearance", overridden by
// ZUB_THEME) and the language ("zub.locale", ZUB_LOCALE) are the settings piece's.
namespace vitrello {

// The note of the preferences page; empty by default.
inline const zub::preferences::Preference<std::string> NOTE_PREFERENCE {
    "vitrello.prefs.note",
    [] { return std::string(); },
};

// How many times the application was launched.
inline constexpr zub::preferences::Preference<uint64_t> LAUNCHES_PREFERENCE {
    "vitrello.prefs.launches",
    [] { return uint64_t(0); },
};

// Adds one to the launch counter, once per process; the write-back stores it at the next drain.
void count_launch();

// Whether ZUB_LOG_ACTIONS (its value, none when unset) asks for action logging: anything but
// exactly "0" does.
bool action_logging_requested(const char* value);

// Applies ZUB_LOG_ACTIONS to the recorder: unless it is "0", the scripting page's own ids
// ("scripting_") are left out and actions are echoed.
void apply_action_logging();

}
