#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zub::process {

// An optional sign ("+" or "-") and one or more ASCII decimal digits that fit in 64 signed bits;
// none on anything else (spaces included) or on overflow.
std::optional<int64_t> parse_signed_decimal(std::string_view text);

}
