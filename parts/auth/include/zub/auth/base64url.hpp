#pragma once

#include <optional>

#include <zub/auth/bytes.hpp>

// base64url (RFC 4648 section 5): written without padding, read leniently.
namespace zub::auth {

std::string base64url_encode(ByteView bytes);
inline std::string base64url_encode(std::string_view text) { return base64url_encode(as_bytes(text)); }

// Reads the URL-safe and the standard alphabet alike ("-" and "+" are 62, "_" and "/" are 63),
// ignoring white space and "=" wherever they stand. Fails on any other character and on a last
// group of a single character; the unused bits of a short last group are not examined.
std::optional<Bytes> base64url_decode(std::string_view text);

}
