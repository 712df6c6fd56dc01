#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <zub/reactive/result.hpp>

// What a page does with an entry that an open or save panel answered (a local path or a URI):
// the local path behind it, the file's text, a short name to show, and a name safe for a file.
namespace zub::pieces {

// The local path of an entry: a "file://" URI (empty host or "localhost") with its %XX escapes
// decoded; none for a file URI that does not decode and for any other "scheme://" entry; any
// other text (the empty text too) is already a path and is answered unchanged.
std::optional<std::string> uri_to_path(std::string_view entry);

// Why a chosen file gave no text: std::errc::not_supported with "content:// URIs are not directly
// readable" for an entry that is no local file, the system's error of the read, or
// std::errc::illegal_byte_sequence (no message of its own) for content that is not UTF-8.
struct ReadTextError {
    std::error_code code;
    std::string detail;

    std::string message() const { return detail.empty() ? code.message() : detail; }
    bool operator==(const ReadTextError&) const = default;
};

// The whole file of the entry as text.
zub::Result<std::string, ReadTextError> read_text(std::string_view entry);

// The last segment of the entry after trailing '/' and '\' are dropped (either separates
// segments); none when nothing is left. Nothing is percent-decoded.
std::optional<std::string> display_name(std::string_view entry);

// The name rebuilt from ASCII letters, digits, '-', '.' and '_': every other character (a UTF-8
// sequence, or an ill-formed run of bytes, counts as one) becomes one '_'. Never a path of its
// own: the empty name gives "untitled", and "." and ".." give "_" and "__".
std::string sanitize_file_name(std::string_view name);

}
