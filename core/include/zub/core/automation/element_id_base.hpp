#pragma once

#include <string_view>

namespace zub::core {

// The family an element id belongs to: the part before its first single colon ("row:3" → "row").
// A double colon belongs to the name ("a::b:c" → "a::b"); an id without a single colon is its own
// base, and one that starts with a single colon has the empty base.
std::string_view element_id_base(std::string_view id);

}
