#pragma once

#include <cstdint>
#include <vector>

// The physics of the spring and decay motions: pure functions over a position and a velocity, which
// the animated-value drivers apply once per frame.
namespace zub::core {

// Force law a = (−stiffness·(x − target) − damping·v) / max(mass, 1e-6).
struct SpringParams {
    double stiffness { 0 };
    double damping { 0 };
    double mass { 1 };
};

struct MotionState {
    double position { 0 };
    double velocity { 0 };
    friend bool operator==(const MotionState&, const MotionState&) = default;
};

// Advances the state toward the target by dt seconds: semi-implicit Euler in steps of at most 1 ms. A
// frame longer than 0.25 s counts as 0.25 s (the motion slows rather than jumps); dt ≤ 0 or NaN
// changes nothing.
void spring_step(const SpringParams& params, MotionState& state, double target, double dt);

// Positions of the unit step response (from 0 at rest toward 1): the start, then one spring step of
// duration / max(count − 1, 1) per further sample.
std::vector<double> spring_response_samples(const SpringParams& params, uint64_t count, double duration);

// Below both thresholds a spring counts as at rest, scaled by the size of the motion it starts with.
struct SpringRest {
    double rest_delta { 0 };
    double rest_speed { 0 };
};

SpringRest spring_rest_thresholds(
    const SpringParams& params, double start, double start_velocity, double target);
bool spring_is_at_rest(const SpringRest& rest, const MotionState& state, double target);

// Where a decay from x with velocity v comes to rest; rate is the factor by which the velocity
// shrinks per millisecond (clamped to 0..0.999999).
double decay_target(double position, double velocity, double rate);

struct DecayAdvance {
    MotionState state;
    // The speed fell under 1 unit per second: the velocity is 0 and the motion is over.
    bool finished { false };
};

// One frame of a decay: the exact integral of a velocity that shrinks by the rate every millisecond,
// over at most 250 ms.
DecayAdvance decay_advance(const MotionState& state, double rate, double dt);

}
