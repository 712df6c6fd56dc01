#pragma once

// Small text scanners shared by the environment flags and the files the core reads: UTF-8
// validity, trimming of Unicode white space, and the strict decimal number form.

#include <optional>
#include <string>
#include <string_view>

#include <zub/process/quote.hpp>

namespace zub::core::text {

bool is_valid_utf8(std::string_view bytes);

// Removes characters with the Unicode White_Space property from both ends. Expects valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

// A decimal floating-point number: an optional sign, digits with an optional fraction (at least one
// digit in all) and an optional exponent. No spaces, no "inf" or "nan", no hexadecimal form. A
// magnitude beyond the range of a double (too large or too small) is refused, never read as infinity.
std::optional<double> parse_decimal(std::string_view text);

// As log lines quote identifiers from outside.
using zub::process::quoted;

// The shortest decimal text that reads back as the same double, never with an exponent, and without
// a fractional part for whole numbers (800, 612.5, -7). Expects a finite value.
std::string format_shortest_decimal(double value);

}
