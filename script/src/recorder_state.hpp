#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include <zub/script_protocol/reply.hpp>
#include <zub/script_protocol/step.hpp>

namespace zub::script {

// The player's process-wide flags, read and written from any thread.
std::atomic<bool>& playing_flag();
std::atomic<bool>& paused_flag();

// The UI-thread jobs that bring the playing and paused signals in line with the flags.
void publish_playing(bool on);
void publish_paused(bool on);

// How the player runs one step: agent::run_on_main_thread, unless a test put a fake bridge in its
// place. An empty function restores the bridge. Read when a playback starts.
using PlayerStepRunner = std::function<Reply(const Step& step)>;
void set_player_step_runner(PlayerStepRunner runner);

// The player thread's body: each step through `run`, the delay before every step but the first,
// a pause held between steps (polled every 50 ms); at the end both flags are cleared and their
// signals told through posted jobs (logged when no main poster can take them).
void run_player(std::vector<Step> steps, std::chrono::nanoseconds delay, PlayerStepRunner run);

}
