#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Route text: the textual form of a place in the application's navigation, "a/b?x=1". Segments are
// separated by "/" (empty ones are ignored), the first "?" starts the query, pairs are separated by
// "&" and split at their first "=". "%XX" stands for one byte; "+" and "#" are ordinary characters.
namespace zub::core {

using QueryPair = std::pair<std::string, std::string>;
using QueryPairs = std::vector<QueryPair>;

struct ParsedRoute {
    // Decoded, never empty.
    std::vector<std::string> segments;
    // Decoded, in text order; repeated keys stay separate pairs.
    QueryPairs query;
    bool operator==(const ParsedRoute&) const = default;
};

// Never fails.
ParsedRoute parse_route(std::string_view text);

// The segments joined with "/" and, when there are pairs, "?" and the pairs; every part escaped.
// Parsing the result gives back the same non-empty segments and the same pairs.
std::string format_route(const std::vector<std::string>& segments, const QueryPairs& query = {});

// Undoes the "%XX" escapes of one segment, key or value; a "%" that is not followed by two
// hexadecimal digits stays. Ill-formed UTF-8 in the result reads as U+FFFD.
std::string decode_route_component(std::string_view raw);

// Escapes "%", "&", "/", "=" and "?" as "%25", "%26", "%2F", "%3D", "%3F"; everything else stays.
std::string encode_route_component(std::string_view text);

// The value of the first pair of the latest navigation's query whose key is exactly `name`.
std::optional<std::string> query_param(std::string_view name);

}
