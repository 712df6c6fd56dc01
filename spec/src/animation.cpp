#include <zub/spec/animation.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zub::spec {

namespace {

    constexpr double LN_1000 = 6.907755278982137;

    double settling_seconds(double response, double damping)
    {
        double zeta = std::isnan(damping) ? 0.0 : std::max(damping, 0.0);
        double omega = 2 * std::numbers::pi / response;
        double t;
        if (std::fabs(zeta - 1) < 0.001) {
            t = 9.233 / omega;
        } else if (zeta < 1) {
            t = (LN_1000 - std::log(std::sqrt(1 - zeta * zeta))) / (omega * std::max(damping, 0.001));
        } else {
            double s = std::sqrt(zeta * zeta - 1);
            double r1 = (zeta - s) * omega;
            double r2 = (zeta + s) * omega;
            t = (std::log(r2 / (r2 - r1)) + LN_1000) / r1;
        }
        double cap = 30 * response;
        if (std::isnan(t))
            return cap;
        if (std::isnan(cap))
            return t;
        return std::min(t, cap);
    }

}

Animation Animation::spring(double response, double damping)
{
    Animation a;
    a.curve = Curve::spring(response, damping);
    if (!(response > 0)) {
        a.duration_ms = 50;
        return a;
    }
    double ms = std::ceil(settling_seconds(response, damping) * 1000);
    if (std::isnan(ms) || ms < 50)
        ms = 50;
    a.duration_ms = ms >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(ms);
    return a;
}

double Curve::progress(double t, double duration) const
{
    if (tag == Tag::Spring) {
        if (t <= 0)
            return 0;
        if (response <= 0)
            return 1;
        double zeta = std::isnan(damping) ? 0.0 : std::max(damping, 0.0);
        double omega = 2 * std::numbers::pi / response;
        if (std::fabs(zeta - 1) < 0.001)
            return 1 - (1 + omega * t) * std::exp(-omega * t);
        if (zeta < 1) {
            double wd = omega * std::sqrt(1 - zeta * zeta);
            return 1
                - std::exp(-zeta * omega * t) * (std::cos(wd * t) + (zeta * omega / wd) * std::sin(wd * t));
        }
        double s = std::sqrt(zeta * zeta - 1);
        double r1 = -(zeta - s) * omega;
        double r2 = -(zeta + s) * omega;
        return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
    }
    double p = t / duration;
    if (!(p >= 0))
        p = 0;
    if (duration <= 0 || p > 1)
        p = 1;
    switch (tag) {
    case Tag::Linear:
        return p;
    case Tag::EaseIn:
        return p * p;
    case Tag::EaseOut:
        return 1 - (1 - p) * (1 - p);
    case Tag::EaseInOut:
        return p * p * (3 - 2 * p);
    case Tag::Spring:
        break;
    }
    return p;
}

std::pair<bool, double> Animation::sample(double elapsed) const
{
    double a = elapsed - delay_ms / 1000.0;
    if (!std::isfinite(a) || a < 0)
        return { false, 0 };
    a = a + 0.0; // a negative zero counts as zero
    double d = duration_ms / 1000.0;
    if (d <= 0)
        return { true, 1 };
    double n = std::floor(a / d);
    if (repeat != REPEAT_FOREVER && n >= static_cast<double>(repeat) + 1)
        return { true, autoreverse && repeat % 2 == 1 ? 0.0 : 1.0 };
    a -= n * d;
    if (autoreverse && std::fmod(n, 2) == 1)
        a = d - a;
    double q = a / d;
    if (q >= 1)
        return { false, 1 };
    return { false, curve.progress(std::max(q, 0.0) * d, d) };
}

}
