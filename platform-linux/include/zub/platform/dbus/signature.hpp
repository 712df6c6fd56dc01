#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include <zub/platform/dbus/error.hpp>
#include <zub/reactive/result.hpp>

// The type-signature grammar this client accepts and the syntax of object paths and names.
namespace zub::platform {

// Containers may nest 64 deep, in signatures and in values.
inline constexpr int MAX_NESTING = 64;
inline constexpr size_t MAX_SIGNATURE_LENGTH = 255;

// The length of the single complete type at the start of `signature`, parsed at nesting `depth`.
Result<size_t, DbusError> parse_signature(std::string_view signature, int depth = 0);

// The first single complete type of `signature` and the text after it.
Result<std::pair<std::string_view, std::string_view>, DbusError> split_complete_type(
    std::string_view signature);

// A whole signature: at most 255 bytes, zero or more complete types.
Result<void, DbusError> check_signature(std::string_view signature);

// Whether `code` is one of the basic type codes (b d g i n o q s t u x y).
bool is_basic_type_code(char code);
// The alignment of the type that starts with `code`, counted from the start of the message.
size_t alignment_of(char code);

bool is_valid_object_path(std::string_view path);
// Interface names; error names follow the same rule.
bool is_valid_interface_name(std::string_view name);
bool is_valid_member_name(std::string_view name);
// Bus names, unique (":1.42") or well-known ("org.example.App").
bool is_valid_bus_name(std::string_view name);

}
