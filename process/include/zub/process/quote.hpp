#pragma once

#include <string>
#include <string_view>

// Texts from outside (names, paths, messages) as log lines and error texts show them: quoted,
// with the characters that would break the line escaped.
namespace zub::process {

// `text` between double quotes; double quotes, backslashes and control characters escaped ("\n",
// "\t", "\r", "\0", else "\u{1b}"); every other byte as it is.
std::string quoted(std::string_view text);

// The first character of `text` between single quotes, escaped the same way ('h', '\'', '\n').
std::string quoted_char(std::string_view text);

}
