#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <zub/reactive/result.hpp>

namespace zub::push {

// The registration a push relay hands out for a device: its id and the bearer credential of every
// later request about it. Kept by the caller (the push page keeps it in the keychain).
struct Registration {
    std::string id;
    std::string credential;
    bool operator==(const Registration&) const = default;
};

// {"id":…,"credential":…}, compact.
std::string write_registration(const Registration& registration);

// From a stored text: object or array form, unknown members skipped, a repeated member refused,
// nothing but white space after the value; the reader's message on failure.
Result<Registration, std::string> read_registration(std::string_view text);

// From an already parsed value (a relay's answer), where a member given twice kept its last value.
Result<Registration, std::string> registration_from_value(const nlohmann::json& value);

}
