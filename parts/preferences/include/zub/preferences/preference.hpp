#pragma once

#include <zub/preferences/store.hpp>
#include <zub/preferences/value.hpp>

#include <cstdlib>
#include <string_view>

namespace zub::preferences {

// A typed preference, declared once as a constant: its dotted key, the function that makes its
// default value and, optionally, an environment variable that overrides the stored value.
template <StoredPreference T> struct Preference {
    std::string_view key;
    T (*make_default)();
    // When this variable is set and not empty as the preference's signal is created, the stored
    // value is ignored for the run and the default is used.
    const char* env_override { nullptr };

    // Whether the override variable is in force right now.
    bool overridden() const
    {
        if (env_override == nullptr)
            return false;
        const char* value = std::getenv(env_override);
        return value != nullptr && *value != '\0';
    }

    // The value a new signal of this preference starts from: the default under an override, for a
    // key that is not stored, or for a text that does not decode; else the decoded stored text.
    T initial_value() const
    {
        if (overridden())
            return make_default();
        if (auto text = read_stored(key)) {
            if (auto value = PreferenceValue<T>::decode(*text))
                return std::move(*value);
        }
        return make_default();
    }
};

}
