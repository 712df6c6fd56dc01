#pragma once

#include <cstdint>

namespace zub::pieces {

// The spacing scale of the piece builders, smallest first.
enum class Space : uint8_t { XS = 0, S = 1, M = 2, L = 3, XL = 4 };

// 4, 8, 12, 16 and 24 logical pixels.
constexpr double points(Space step)
{
    constexpr double SCALE[] = { 4.0, 8.0, 12.0, 16.0, 24.0 };
    uint8_t index = static_cast<uint8_t>(step);
    return index < 5 ? SCALE[index] : SCALE[4];
}

}
