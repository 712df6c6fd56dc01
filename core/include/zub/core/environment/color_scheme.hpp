#pragma once

#include <cstdint>

namespace zub::core {

// The colour scheme an application asks the platform for.
enum class ColorScheme : uint8_t { Light = 0, Dark = 1, System = 2 };

}
