#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Percent-encoding as the URL rules use it.
namespace zub::http::url_encoding {

enum class EncodeSet : unsigned char { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// Whether the ASCII byte `c` is in the set (every byte of 0x80 and above always is).
bool in_set(unsigned char c, EncodeSet set);

// Appends the well-formed UTF-8 `text`, each byte in the set written as "%XX" (upper-case hex).
void append_encoded(std::string& out, std::string_view text, EncodeSet set);

// The bytes with every "%" and two hexadecimal digits replaced by that byte; other "%" kept.
std::string percent_decode(std::string_view text);

// The pairs of an application/x-www-form-urlencoded text: split at "&" (empty pieces skipped), name
// and value at the first "=", "+" read as a space, escapes decoded, ill-formed UTF-8 replaced.
std::vector<std::pair<std::string, std::string>> parse_form(std::string_view text);

}
