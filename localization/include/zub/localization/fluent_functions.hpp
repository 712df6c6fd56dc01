#pragma once

#include <vector>

#include <zub/localization/fluent_bundle.hpp>

namespace zub::localization {

// The functions NUMBER and DATETIME as messages call them. They never fail a message: a missing
// or unusable argument gives the error value or comes back unchanged.
fluent::Value number_function(const std::vector<fluent::Value>& positional, const fluent::NamedValues& named);
fluent::Value datetime_function(
    const std::vector<fluent::Value>& positional, const fluent::NamedValues& named);

}
