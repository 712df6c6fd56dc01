#pragma once

#include <cstdint>

namespace zub::core {

// The motion layer's animation value. The tree never interprets it beyond its first word (all ones
// means "no animation"); it copies it and hands it to the backend.
struct Animation {
    static constexpr uint64_t NONE = ~uint64_t(0);
    static constexpr uint64_t SPRING = 4;

    uint64_t curve { NONE };
    double first { 0.0 }; // a spring's response
    double second { 0.0 }; // a spring's damping ratio
    uint32_t duration_ms { 0 };
    uint32_t delay_ms { 0 };
    uint8_t flag { 0 };

    constexpr bool present() const { return curve != NONE; }
    bool operator==(const Animation&) const = default;
};

}
