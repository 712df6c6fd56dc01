#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Encodings the client and the test server share.
namespace zub::http {

// Standard Base64 with "=" padding.
std::string base64_encode(std::string_view bytes);

// The first `count` bytes as two lower-case hexadecimal digits each.
std::string hex_lower(const unsigned char* bytes, size_t count);
std::string hex_lower(std::string_view bytes);

// The lower-case hexadecimal digest of the text's bytes: "MD5" (32 digits) or "SHA-256" (64),
// the name compared after ASCII upper-casing; any other name (such as "MD5-sess") gives nothing.
std::optional<std::string> digest_hash(std::string_view algorithm, std::string_view text);

// "Basic " followed by the Base64 of user, ":" and password.
std::string basic_authorization(std::string_view user, std::string_view password);

}
