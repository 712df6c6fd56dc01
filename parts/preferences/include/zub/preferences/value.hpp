#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How a value type is kept in the preferences file: decode from the stored text (a failure
// means the preference's default is used), encode to it, and equality with the default.
namespace zub::preferences {

template <class T> struct PreferenceValue;

template <> struct PreferenceValue<std::string> {
    static std::optional<std::string> decode(std::string_view text) { return std::string(text); }
    static std::string encode(const std::string& value) { return value; }
};

// Unsigned 64-bit integers: decimal digits after an optional "+"; a sign alone, a minus, white
// space, an empty text and values of 2^64 or more do not decode.
template <> struct PreferenceValue<uint64_t> {
    static std::optional<uint64_t> decode(std::string_view text);
    static std::string encode(uint64_t value);
};

// Whether T can be kept as a typed preference.
template <class T>
concept StoredPreference = requires(std::string_view text, const T& value)
{
    {
        PreferenceValue<T>::decode(text)
        } -> std::same_as<std::optional<T>>;
    {
        PreferenceValue<T>::encode(value)
        } -> std::same_as<std::string>;
    {
        value == value
        } -> std::convertible_to<bool>;
};

}
