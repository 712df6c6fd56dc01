#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zub::http {

// Ordered (name, value) pairs, duplicates and letter case kept as given.
using Headers = std::vector<std::pair<std::string, std::string>>;

// Whether two texts are equal ignoring ASCII letter case (header names, schemes, tokens).
bool eq_ignore_ascii_case(std::string_view a, std::string_view b);

// The text with ASCII letters lowered (other bytes unchanged).
std::string ascii_lower(std::string_view text);

// The value of the first header of that name (ASCII case ignored), if any.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name);

// Whether some header has that name (ASCII case ignored).
bool has_header(const Headers& headers, std::string_view name);

// Removes every header of that name (ASCII case ignored).
void remove_headers(Headers& headers, std::string_view name);

// Whether a header name or value holds a byte that would end the header line or the text on the
// wire (CR, LF or NUL).
bool has_line_break_or_nul(std::string_view text);

// Whether a header's value is a secret that is never logged: Authorization,
// Proxy-Authorization, Cookie and Set-Cookie.
bool is_secret_header(std::string_view name);

}
