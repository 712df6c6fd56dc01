#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The application's id and the standard directories named after it. Every call reads the
// environment afresh; nothing here creates, tests or opens a directory.
namespace zub::process {

// The application's own built-in id, used for directories, preferences and the keychain when
// ZUB_APP_ID gives none. sanitize_app_id leaves it unchanged.
inline constexpr std::string_view BUILT_IN_APP_ID = "org.example.vitrello";

enum class StandardDir : uint8_t { Data, Cache, Config };

// ZUB_APP_ID when it is set, valid UTF-8 and not empty, else the built-in id; sanitised.
std::string app_id();

// The application id of an application configured with `name` and no ZUB_APP_ID, so that two
// applications with different names never share one: "org.zub.app." and the name trimmed of white
// space, with every character but ASCII letters, digits, "_" and "-" as "_" (and "_" before a
// leading digit). A name that needed a change, or is longer than 200 bytes (then cut), gets "-" and
// eight hexadecimal digits of a hash of the trimmed name. An empty name gives "org.zub.app.zub-app".
// The result is a valid GApplication id and D-Bus name, and a safe path component.
std::string app_id_from_name(std::string_view name);

// Turns a raw id into one safe path component: the characters " * / : < > ? \ | and control
// characters become "_", white space is trimmed from both ends, and an empty result, "." or ".."
// becomes "zub-app".
std::string sanitize_app_id(std::string_view raw);

// The directory of one kind for an already sanitised id, or none when no variable names one:
// ZUB_CACHE_DIR (cache only), ZUB_DATA_DIR (and its "cache" and "config" below it), the XDG
// variable of the kind, then HOME. Only absolute values count.
std::optional<std::filesystem::path> standard_dir(StandardDir kind, std::string_view app_id);

std::optional<std::filesystem::path> data_dir();
std::optional<std::filesystem::path> cache_dir();
std::optional<std::filesystem::path> config_dir();

// The data directory another application id would use (sanitised first).
std::optional<std::filesystem::path> data_dir_for(std::string_view app_id);

// The directory of the running executable, or none when it cannot be found.
std::optional<std::filesystem::path> executable_dir();

// The value of an environment variable when it is set and valid UTF-8; none otherwise.
std::optional<std::string> env_text(const char* name);

// The value of an environment variable when it is set, valid UTF-8 and not empty.
std::optional<std::string> env_nonempty(const char* name);

}
