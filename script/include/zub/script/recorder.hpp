#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/core/runtime/native_event.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/script_protocol/step.hpp>

// The action recorder and the script player. The recorder turns what a user (or automation) does
// into steps: it echoes them on standard error ("zubscript ▸ …" when only logging, "zub record ▸
// …" while recording), keeps them coalesced while recording, and publishes the script with label
// comments to a text signal and a file after every change. The player runs a script's steps one by
// one on a thread of its own through the agent's bridge to the UI thread.
//
// Everything but pause, resume, is_playing and is_paused runs on the UI thread. The texts of
// secure entries are recorded, echoed and published as "<redacted>".
namespace zub::script {

class Recorder {
public:
    // --- recording ---

    // ZUB_RECORD at start-up: starts recording into the file at `path` (written at once with the
    // empty flow) and sets the recording signal.
    static void install(std::string path);
    // The scripting page's start: recording into the text signal when one is given.
    static void start_recording(std::optional<zub::reactive::Signal<std::string>> text_signal);
    // Stops keeping steps (they stay until a clear or a later start); actions are still echoed
    // while action logging is on.
    static void stop_recording();
    // Drops the recorded steps and publishes the empty script; recording goes on if it was on.
    static void clear();
    static bool is_recording();
    // Echoes actions also when not recording.
    static void set_action_logging(bool on);
    static bool action_logging();
    // Element ids beginning with `prefix` are never recorded or echoed (empty: none ignored).
    static void ignore_prefix(std::string prefix);
    static std::string ignored_prefix();
    // The recorded steps as a script document, without label comments.
    static std::string document();
    // The recorded steps and their labels (one per step).
    static std::vector<Step> steps();
    static std::vector<std::optional<std::string>> labels();

    // Flag signals in the root scope, false until set; the same signal on every call.
    static zub::reactive::Signal<bool> recording_signal();
    static zub::reactive::Signal<bool> playing_signal();
    static zub::reactive::Signal<bool> paused_signal();
    // Counts changes of the recorder's state (starts, clears, accepted actions); only grows.
    static zub::reactive::Signal<uint64_t> revision_signal();

    // The observers the core calls on the UI thread: an event posted for a node, before it is
    // queued; a route change with the chosen destination's title.
    static void on_action(uint64_t node_key, const zub::core::NativeEvent& event);
    static void on_route(const std::string& route, const std::optional<std::string>& label);

    // A navigate step: replaces a tap or select recorded in the same or the previous pump pass.
    static void record_navigation(Step step, std::optional<std::string> label);
    // A step made from an input event of the node with `element_id`.
    static void record_input(Step step, std::optional<std::string> label,
        std::optional<std::string> element_id, zub::core::EventKind event);

    // The echo line of the step ("zub record ▸ tap ok  \"OK\"\n"), or none for verbs that are not
    // echoed.
    static std::optional<std::string> echo_line(
        const Step& step, const std::optional<std::string>& label, bool recording);
    // The script of the steps with each label as a comment on its step's "id:" or "route:" line.
    static std::string labelled_text(
        const std::vector<Step>& steps, const std::vector<std::optional<std::string>>& labels);

    // --- playing ---

    // Starts playing the script's steps with `delay_secs` between them (negative or NaN: none).
    // Refuses while recording, while playing, a script that does not read and one without steps.
    static zub::Result<void, std::string> play(std::string_view text, double delay_secs);
    // Between steps: holds the next step until resume. Outside playback nothing changes. Any thread.
    static void pause();
    static void resume();
    static bool is_playing();
    static bool is_paused();
};

// Whether the text reads as a script with at least one step.
bool script_has_steps(std::string_view text);

}
