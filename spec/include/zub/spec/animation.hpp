#pragma once

#include <cstdint>
#include <utility>

namespace zub::spec {

struct Curve {
    enum class Tag : uint8_t { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, Spring = 4 };
    Tag tag { Tag::Linear };
    double response { 0 }; // Spring: period of the undamped oscillation, seconds
    double damping { 0 }; // Spring: damping ratio

    static Curve spring(double response, double damping) { return Curve { Tag::Spring, response, damping }; }

    // Progress at `t` seconds into a play of `duration` seconds; a spring ignores the duration.
    double progress(double t, double duration) const;
};

inline constexpr uint32_t REPEAT_FOREVER = 4294967295u;

struct Animation {
    Curve curve {};
    uint32_t duration_ms { 0 };
    uint32_t delay_ms { 0 };
    uint32_t repeat { 0 };
    bool autoreverse { false };

    // A spring whose duration is its settling time (at least 50 ms, at most 30 × response).
    static Animation spring(double response, double damping);

    // (finished, progress) at `elapsed` seconds since the animation started.
    std::pair<bool, double> sample(double elapsed) const;
};

}
