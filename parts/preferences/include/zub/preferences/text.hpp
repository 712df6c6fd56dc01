#pragma once

#include <optional>
#include <string>
#include <string_view>

// Plain text operations on the preferences file, for components that keep their own text form
// (the navigation-state store, pages). They always use the file, log nothing and report failure
// only through their results.
namespace zub::preferences {

// The text stored under `key`, or none.
std::optional<std::string> get_string(std::string_view key);

// Stores `text` under `key`; true when the file was written.
bool set_string(std::string_view key, std::string_view text);

// Removes `key`; false when it was absent or the file was not written.
bool remove_string(std::string_view key);

}
