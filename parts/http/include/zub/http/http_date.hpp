#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zub::http {

// Seconds since the UNIX epoch of an HTTP date in one of its three forms: IMF-fixdate
// ("Sun, 06 Nov 1994 08:49:37 GMT"), RFC 850 ("Sunday, 06-Nov-94 08:49:37 GMT", two-digit years
// from 70 in the 1900s, below 70 in the 2000s) or asctime ("Sun Nov  6 08:49:37 1994"). The
// weekday must be a real weekday name but is not checked against the date.
std::optional<int64_t> parse_http_date(std::string_view text);

// The IMF-fixdate of seconds since the UNIX epoch: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string format_http_date(int64_t seconds);

}
