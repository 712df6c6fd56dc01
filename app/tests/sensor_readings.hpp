#pragma once

#include <bit>
#include <cstdint>

#include <zub/sensors/sensors.hpp>

namespace vitrello::test {

// A reading of three axes, each stored as the bits of its double, as the sources store them.
inline zub::sensors::Reading reading_of(double x, double y, double z)
{
    return { std::bit_cast<uint64_t>(x), std::bit_cast<uint64_t>(y), std::bit_cast<uint64_t>(z) };
}

}
