#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The application/x-www-form-urlencoded codec of OAuth requests, callbacks and bodies. Pair lists
// keep their order and their repeated names.
namespace zub::auth {

using FormPair = std::pair<std::string, std::string>;
using FormPairs = std::vector<FormPair>;

// Every byte outside A–Z, a–z, 0–9 and "-._~" as "%" and two upper-case hexadecimal digits; a
// space is "%20", never "+".
std::string percent_encode(std::string_view text);

// name=value pieces joined by "&".
std::string form_encode(const FormPairs& pairs);

// The URL, then "&" when it already holds a "?" anywhere, else "?", then the encoded pairs.
std::string append_query(std::string_view url, const FormPairs& pairs);

// "+" is a space and "%XX" a byte; none when a "%" lacks two hexadecimal digits or the bytes
// are not UTF-8.
std::optional<std::string> percent_decode_form(std::string_view text);

// The text before the first "=" and everything after it (the whole piece and "" without "=").
std::optional<FormPair> form_decode_pair(std::string_view piece);

// A form body as pairs: empty pieces and pieces that do not decode are left out.
FormPairs form_pairs(std::string_view text);

// The pairs of the text between the URL's first "?" and the first "#" after it; none without "?".
FormPairs query_pairs(std::string_view url);

}
