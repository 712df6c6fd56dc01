#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <zub/reactive/result.hpp>

namespace zub::script {

// A JSON value as automation holds it: objects keep their members in ascending byte order of their
// keys, and numbers keep their kind (non-negative integer, negative integer, floating point).
using Json = nlohmann::json;

// Appends `value` as compact JSON: no white space, object members in the order the object holds
// them (ascending by key), strings escaped as `write_json_string` does, integers in decimal and
// floating-point numbers as `write_json_number` does, a number that is not finite as null. Fails
// only for a value that JSON cannot carry (binary data, a discarded value).
zub::Result<void, std::string> write_json(const Json& value, std::string& out);

// Appends `text` between double quotes with \" and \\, \b \t \n \f \r for those control bytes and
// \u00xx (lower-case hexadecimal) for the other bytes below 0x20; every other byte, non-ASCII
// ones included, as it is.
void write_json_string(std::string_view text, std::string& out);

// Appends the shortest decimal form of a finite `value` that reads back exactly: in plain digits
// with at least one digit after the point ("2.0", "0.0001", "123.5") from 1e-4 up to below 1e16,
// in scientific form beyond ("1e+16", "1.5e-07", "5e-324").
void write_json_number(double value, std::string& out);

// The same shortest digits of a finite `value`, always in plain digits with at least one digit
// after the point: 1e16 gives "10000000000000000.0" and 1.5e-7 gives "0.00000015".
void write_plain_number(double value, std::string& out);

}
