#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zub::core {

enum class EasingKind : uint8_t {
    Linear = 0,
    Bezier = 1,
    Power = 2,
    Sine = 3,
    Circle = 4,
    Exponential = 5,
    Back = 6,
    Elastic = 7,
    Bounce = 8,
};

// How a directional curve is applied: as is, mirrored, or both halves.
enum class EaseMode : uint8_t {
    In = 0,
    Out = 1,
    InOut = 2,
};

// Maps the elapsed fraction of a tween to the fraction of the way to its target. Parameters: Bezier
// x1, y1, x2, y2; Power its exponent, Back its overshoot and Elastic its half-oscillations in the
// first; the other kinds read none.
struct Easing {
    EasingKind kind { EasingKind::Linear };
    EaseMode mode { EaseMode::In };
    std::array<double, 4> parameters {};

    static Easing linear() { return {}; }
    static Easing bezier(double x1, double y1, double x2, double y2)
    {
        return { EasingKind::Bezier, EaseMode::In, { x1, y1, x2, y2 } };
    }
    static Easing power(double exponent, EaseMode mode)
    {
        return { EasingKind::Power, mode, { exponent, 0, 0, 0 } };
    }
    static Easing directional(EasingKind kind, EaseMode mode, double parameter = 0)
    {
        return { kind, mode, { parameter, 0, 0, 0 } };
    }

    friend bool operator==(const Easing&, const Easing&) = default;
};

// The eased fraction at t, clamped to 0..1 first (a NaN t counts as 0). Back, Elastic and Bezier curves
// with control points outside 0..1 may leave 0..1 in between; every curve gives 0 at 0 and 1 at 1.
double ease(const Easing& easing, double t);

// `count` values of the curve at evenly spaced fractions from 0 to 1; count 1 gives the value at 0.
std::vector<double> easing_samples(const Easing& easing, uint64_t count);

}
