#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The preferences file: escaped key=value lines, one file per application and user. Nothing is
// kept in memory between operations; each one takes the store lock, reads the whole file and, for
// a change, writes the whole file anew through a temporary file renamed into place.
namespace zub::preferences {

// Escapes a key or a value for the file: backslash, "=", line feed and carriage return become
// "\\", "\e", "\n" and "\r".
std::string escape_store_text(std::string_view text);

// Reverses escape_store_text; a backslash before any other character is dropped, and so is a
// backslash at the very end.
std::string unescape_store_text(std::string_view text);

namespace file {

    // "{id}.store" in ZUB_PREFS_DIR when that is set and not empty (the id from ZUB_APP_ID, else
    // the built-in id, reduced to [A-Za-z0-9._-]), else "preferences.store" in the configuration
    // directory; none when neither can be named.
    std::optional<std::filesystem::path> store_path();

}

class PreferenceFile {
public:
    // Ordered by the keys' bytes, compared unsigned.
    std::map<std::string, std::string> entries;

    // The value stored under `key`; none when absent or when there is no readable file.
    static std::optional<std::string> get(std::string_view key);

    // Stores `value` under `key` and saves; true when the file was replaced. A key or value that
    // is not UTF-8 is refused and nothing changes. A file that exists but cannot be read or
    // decoded is first kept beside the new one as "<name>.corrupt" (the ones kept before become
    // "<name>.corrupt.1" … ".4", the oldest removed); one that cannot be opened is left alone and
    // the change refused. Temporary files of savers that were killed are removed.
    static bool set(std::string_view key, std::string_view value);

    // Removes `key` and saves, returning whether the file was replaced; an absent key writes
    // nothing and answers false.
    static bool remove(std::string_view key);

    // The parsed file; empty when it is missing, unreadable or not UTF-8 (which is reported, once
    // for each state of the file).
    static PreferenceFile load();

    // Writes the file through a unique temporary file in the same folder and a rename; true when
    // the file was replaced. Refused when a key or value is not UTF-8.
    static bool save(const PreferenceFile& file);

    // The file's text form and back. Lines without "=" and empty lines carry no entry; a CR
    // before LF ends the line; a later line with the same key wins.
    static PreferenceFile parse(std::string_view text);
    std::string serialize() const;
};

}
