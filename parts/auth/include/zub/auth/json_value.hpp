#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <zub/reactive/result.hpp>

namespace zub::auth {

// One JSON value as a tree, nested at most 128 levels, optionally surrounded by white space; a
// member named twice keeps its last value. Fails with the reader's message and position ("EOF
// while parsing a value at line 1 column 0", "trailing characters at line 1 column 4").
Result<nlohmann::json, std::string> read_json_value(std::string_view body);

}
