#include <zub/core/motion/easing.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zub::core {

namespace {

    double base_curve(const Easing& e, double t)
    {
        switch (e.kind) {
        case EasingKind::Power:
            return std::pow(t, e.parameters[0]);
        case EasingKind::Sine:
            return 1.0 - std::cos(t * std::numbers::pi / 2.0);
        case EasingKind::Circle:
            return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t));
        case EasingKind::Exponential:
            return t <= 0 ? 0.0 : std::exp2(10.0 * (t - 1.0));
        case EasingKind::Back: {
            double s = e.parameters[0];
            return t * t * ((s + 1.0) * t - s);
        }
        default:
            return t;
        }
    }

    double directional(const Easing& e, double t)
    {
        switch (e.mode) {
        case EaseMode::In:
            return base_curve(e, t);
        case EaseMode::Out:
            return 1.0 - base_curve(e, 1.0 - t);
        case EaseMode::InOut:
            return t < 0.5 ? base_curve(e, 2.0 * t) / 2.0 : 1.0 - base_curve(e, 2.0 - 2.0 * t) / 2.0;
        }
        return base_curve(e, t);
    }

    double bounce(double t)
    {
        constexpr double k = 7.5625;
        if (t < 4.0 / 11.0)
            return k * t * t;
        if (t < 8.0 / 11.0) {
            double u = t - 6.0 / 11.0;
            return k * u * u + 0.75;
        }
        if (t < 10.0 / 11.0) {
            double u = t - 9.0 / 11.0;
            return k * u * u + 0.9375;
        }
        double u = t - 21.0 / 22.0;
        return k * u * u + 0.984375;
    }

    double bezier(const Easing& e, double t)
    {
        auto [x1, y1, x2, y2] = e.parameters;
        auto x = [&](double s) {
            double u = 1.0 - s;
            return 3 * u * u * s * x1 + 3 * u * s * s * x2 + s * s * s;
        };
        auto y = [&](double s) {
            double u = 1.0 - s;
            return 3 * u * u * s * y1 + 3 * u * s * s * y2 + s * s * s;
        };
        auto slope = [&](double s) {
            double u = 1.0 - s;
            return 3 * u * u * x1 + 6 * u * s * (x2 - x1) + 3 * s * s * (1 - x2);
        };
        constexpr double epsilon = 1e-6;
        double s = t;
        if (std::fabs(x(s) - t) < epsilon)
            return y(s);
        for (int step = 0; step < 7; ++step) {
            double d = slope(s);
            if (std::fabs(d) < epsilon)
                break;
            s = std::clamp(s - (x(s) - t) / d, 0.0, 1.0);
            if (std::fabs(x(s) - t) < epsilon)
                return y(s);
        }
        double lo = 0.0;
        double hi = 1.0;
        s = t;
        for (int halving = 0; halving < 24; ++halving) {
            double at = x(s);
            if (std::fabs(at - t) < epsilon)
                return y(s);
            if (at < t)
                lo = s;
            else
                hi = s;
            s = (lo + hi) / 2.0;
        }
        return y(s);
    }

}

double ease(const Easing& easing, double t)
{
    // A NaN fraction would carry NaN into the animated value; it counts as the start.
    t = std::isnan(t) ? 0.0 : std::min(1.0, std::max(0.0, t));
    switch (easing.kind) {
    case EasingKind::Linear:
        return t;
    case EasingKind::Bezier:
        return bezier(easing, t);
    case EasingKind::Elastic: {
        if (t <= 0 || t >= 1)
            return t;
        double n = std::max(easing.parameters[0], 0.01);
        double c = std::cos(t * std::numbers::pi / 2.0);
        return 1.0 - c * c * c * std::cos(n * std::numbers::pi * t);
    }
    case EasingKind::Bounce:
        return bounce(t);
    default:
        return directional(easing, t);
    }
}

std::vector<double> easing_samples(const Easing& easing, uint64_t count)
{
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(count));
    double last = static_cast<double>(std::max<uint64_t>(count, 2) - 1);
    for (uint64_t i = 0; i < count; ++i)
        samples.push_back(ease(easing, static_cast<double>(i) / last));
    return samples;
}

}
