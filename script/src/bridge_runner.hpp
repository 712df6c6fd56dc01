#pragma once

#include <cstdint>

#include <zub/script_protocol/reply.hpp>
#include <zub/script_protocol/step.hpp>

namespace zub::script::agent {

// What the bridged job runs on the UI thread once a tree is installed: run_step_with_evidence,
// unless a test replaced it to watch the attempts. None restores the default.
using StepRunner = Reply (*)(Step step, uint32_t sequence);
void set_step_runner(StepRunner runner);

}
