#pragma once

#include <cstdint>

namespace zub::core {

// How urgently assistive technology speaks an announcement.
enum class Politeness : uint8_t { Polite = 0, Assertive = 1 };

}
