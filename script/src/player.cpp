#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include <zub/reactive/host.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/script/bridge.hpp>
#include <zub/script/recorder.hpp>
#include <zub/script_protocol/script_document.hpp>

#include "recorder_state.hpp"

namespace zub::script {

namespace {

    constexpr const char* TARGET = "zub_script::record";
    constexpr double TWO_TO_64 = 18446744073709551616.0;

    std::mutex g_runner_mutex;
    PlayerStepRunner g_runner;

    PlayerStepRunner current_runner()
    {
        std::lock_guard lock(g_runner_mutex);
        if (g_runner)
            return g_runner;
        return [](const Step& step) { return agent::run_on_main_thread(step); };
    }

    void post_flag(void (*job)(bool), bool on)
    {
        zub::reactive::post_to_main([job, on] { job(on); });
    }

}

void run_player(std::vector<Step> steps, std::chrono::nanoseconds delay, PlayerStepRunner run)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!playing_flag().load())
            break;
        if (i > 0 && delay.count() > 0)
            std::this_thread::sleep_for(delay);
        while (paused_flag().load() && playing_flag().load())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        try {
            (void)run(steps[i]);
        } catch (const std::exception& error) {
            zub::log::warn(TARGET, "zub-script: a played step failed: {}", error.what());
        }
    }
    playing_flag().store(false);
    paused_flag().store(false);
    // Without a main poster the signals cannot follow the flags; the flags are right already.
    try {
        post_flag(&publish_playing, false);
        post_flag(&publish_paused, false);
    } catch (const std::exception& error) {
        zub::log::error(
            TARGET, "zub-script: the script ended but the UI thread cannot be told: {}", error.what());
    }
}

void set_player_step_runner(PlayerStepRunner runner)
{
    std::lock_guard lock(g_runner_mutex);
    g_runner = std::move(runner);
}

zub::Result<void, std::string> Recorder::play(std::string_view text, double delay_secs)
{
    if (is_recording())
        return zub::Err { std::string("cannot play while recording — stop the recording first") };
    if (playing_flag().load())
        return zub::Err { std::string("a script is already playing") };
    auto steps = parse_script(text);
    if (!steps.is_ok())
        return zub::Err { steps.error() };
    if (steps.value().empty())
        return zub::Err { std::string("script has no steps to play") };
    if (std::isinf(delay_secs) || delay_secs >= TWO_TO_64)
        return zub::Err { std::string("the delay between steps must be finite and below 2^64 seconds") };
    std::chrono::nanoseconds delay { 0 };
    if (delay_secs > 0)
        delay = std::chrono::nanoseconds(int64_t(std::min(std::round(delay_secs * 1e9), 9.2e18)));
    playing_flag().store(true);
    post_flag(&publish_playing, true);
    paused_flag().store(false);
    post_flag(&publish_paused, false);
    try {
        std::thread(run_player, std::move(steps.value()), delay, current_runner()).detach();
    } catch (const std::system_error&) {
        zub::panic("failed to spawn thread");
    }
    return {};
}

void Recorder::pause()
{
    if (!playing_flag().load())
        return;
    paused_flag().store(true);
    post_flag(&publish_paused, true);
}

void Recorder::resume()
{
    if (!playing_flag().load())
        return;
    paused_flag().store(false);
    post_flag(&publish_paused, false);
}

}
