#pragma once

#include <string>
#include <string_view>

namespace zub::platform::detail {

// `text` between double quotes with quotes, backslashes and control characters escaped, as the
// protocol errors show names and paths that came from outside.
std::string quoted(std::string_view text);

// The first character of `text` between single quotes, escaped the same way ('h', '\'', '\n').
std::string quoted_char(std::string_view text);

}
