#include <zub/core/motion/spring_motion.hpp>

#include <algorithm>
#include <cmath>

namespace zub::core {

namespace {

    constexpr double smallest_threshold = 2.220446049250313e-16;

    double decay_rate(double rate) { return std::fmin(0.999999, std::fmax(0.0, rate)); }

}

void spring_step(const SpringParams& params, MotionState& state, double target, double dt)
{
    dt = std::fmin(0.25, std::fmax(0.0, dt));
    if (!(dt > 0))
        return;
    double mass = std::fmax(params.mass, 1e-6);
    double x = state.position;
    double v = state.velocity;
    double remaining = dt;
    while (remaining > 0) {
        double h = std::min(remaining, 0.001);
        double a = (-params.stiffness * (x - target) - params.damping * v) / mass;
        v += a * h;
        x += h * v;
        remaining -= h;
    }
    state = { x, v };
}

std::vector<double> spring_response_samples(const SpringParams& params, uint64_t count, double duration)
{
    std::vector<double> samples;
    if (count == 0)
        return samples;
    samples.reserve(static_cast<size_t>(count));
    MotionState state;
    samples.push_back(state.position);
    double step = duration / static_cast<double>(std::max<uint64_t>(count - 1, 1));
    for (uint64_t i = 1; i < count; ++i) {
        spring_step(params, state, 1.0, step);
        samples.push_back(state.position);
    }
    return samples;
}

SpringRest spring_rest_thresholds(
    const SpringParams& params, double start, double start_velocity, double target)
{
    double omega = std::sqrt(std::fmax(params.stiffness, 1e-6) / std::fmax(params.mass, 1e-6));
    double distance = std::fabs(target - start);
    double swing = std::fabs(start_velocity) / omega;
    double amplitude = std::isnan(swing) ? distance : std::fmax(distance, swing);
    return { std::fmax(0.001 * amplitude, smallest_threshold),
        std::fmax(0.001 * amplitude * omega, smallest_threshold) };
}

bool spring_is_at_rest(const SpringRest& rest, const MotionState& state, double target)
{
    return rest.rest_delta > std::fabs(state.position - target)
        && rest.rest_speed > std::fabs(state.velocity);
}

double decay_target(double position, double velocity, double rate)
{
    return position - velocity / (1000.0 * std::log(decay_rate(rate)));
}

DecayAdvance decay_advance(const MotionState& state, double rate, double dt)
{
    double r = decay_rate(rate);
    double ms = std::fmin(250.0, std::fmax(0.0, 1000.0 * dt));
    double f = std::pow(r, ms);
    double log_r = std::log(r);
    // At rate 0 the velocity vanishes at once and the integral is 0 (v · −1 / −∞).
    double x = state.position + state.velocity * (f - 1.0) / log_r / 1000.0;
    double v = state.velocity * f;
    if (std::fabs(v) < 1.0)
        return { { x, 0.0 }, true };
    return { { x, v }, false };
}

}
