#pragma once

#include <cstdint>
#include <optional>

#include <zub/script_protocol/reply.hpp>
#include <zub/script_protocol/step.hpp>

// Running steps on the UI thread, against the installed node tree.
namespace zub::script {

// Performs one attempt of the step and answers its reply; a state that is not there yet is a
// failure with `retryable` set, never a wait. UI thread, with a tree installed.
Reply execute_step(Step step, uint32_t sequence);

// How a successful step of this verb exercises the element it names; none for verbs that add no
// evidence.
std::optional<EvidenceClass> evidence_class(const Step& step);

// execute_step, plus the id evidence of a successful step on a declared element and the animation
// mode in force (`fast_animations`). The one way a step reaches the executor.
Reply run_step_with_evidence(Step step, uint32_t sequence);

}
