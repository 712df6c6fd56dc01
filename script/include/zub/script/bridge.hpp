#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <zub/script_protocol/reply.hpp>
#include <zub/script_protocol/step.hpp>

// The hand-over of a step from the agent's thread (or a script player's) to the UI thread.
namespace zub::script::agent {

// The main-thread time-out when ZUB_SCRIPT_MAIN_TIMEOUT_SECS is unset or not usable.
inline constexpr double DEFAULT_MAIN_TIMEOUT_SECS = 30.0;
// The step budget of a step without a usable timeout of its own.
inline constexpr double DEFAULT_STEP_BUDGET_SECS = 5.0;
// The longest wait or budget the bridge keeps; larger values (up to infinity) are cut to it.
inline constexpr double LONGEST_WAIT_SECS = 1.0e9;

// The time-out a value of ZUB_SCRIPT_MAIN_TIMEOUT_SECS gives: a decimal floating-point number
// that is finite and greater than 0, else 30 s (also when unset).
double main_thread_timeout_secs(std::optional<std::string_view> value);

// How long retryable failures of the step are retried: the step's own `timeout_secs` for
// wait_for, assert_text, web_eval, screenshot and run_tests when it is greater than 0, else 5 s.
double step_budget_secs(const Step& step);

// The next step sequence number (process-wide, from 1, one per bridged call).
uint32_t next_step_sequence();

struct BridgeTiming {
    double step_budget_secs { DEFAULT_STEP_BUDGET_SECS };
    double main_timeout_secs { DEFAULT_MAIN_TIMEOUT_SECS };
};

// How long one attempt waits for the UI thread: the larger of the step budget and the
// main-thread time-out.
double attempt_wait_secs(const BridgeTiming& timing);

// The reply of an attempt the UI thread did not answer within `wait_secs`.
Reply stalled_reply(double wait_secs);

// Runs the step on the UI thread and answers its reply: posts it through the main poster, waits
// for the larger of the step budget and the main-thread time-out, and posts it again after 100 ms
// (16 ms when the reply asks for a quick retry) while it fails retryably and the budget lasts.
// An attempt left unanswered is abandoned: the job does not run the step when it runs late.
// Never call it on the UI thread.
Reply run_on_main_thread(const Step& step);
// The same with the timing given rather than read from the step and the environment.
Reply run_on_main_thread(const Step& step, BridgeTiming timing);

}
