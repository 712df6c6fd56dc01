#pragma once

// Values the localization tests build and compare with: the isolation marks a formatted
// placeable is wrapped in, and a plain number argument.

#include <string>

#include <zub/localization/localizer.hpp>

namespace zub::localization::fluent_values {

// FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, around every placeable's text.
inline const std::string fsi = "\xE2\x81\xA8";
inline const std::string pdi = "\xE2\x81\xA9";

// A number argument without formatting options.
inline fluent::Value number(double value) { return fluent::Number { value, {} }; }

}
