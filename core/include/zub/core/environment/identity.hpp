#pragma once

// The application identity that launch records (name, version, launch time) and the one-line exit
// summary that the process-exit step logs:
//   "Clean exit for Vitrello v0.6.1 (release) after 00:00:03. Memory usage: 85.23 MB"
// followed, when the memory profile runs, by ". " and the profile's report.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zub::core {

struct AppIdentity {
    std::string name;
    std::optional<std::string> version;
    std::chrono::steady_clock::time_point launched;
};

// Starts the memory profile (when ZUB_MEMORY_PROFILE is "1"), then records the name, the version
// and the current time as the launch instant, replacing an earlier record.
void record_app_identity(std::string name, std::optional<std::string> version);

// A copy of the recorded identity; none before launch recorded one.
std::optional<AppIdentity> app_identity();

// Whole seconds as hours, minutes and seconds of at least two digits each: 00:05:07, 125:00:00.
std::string format_uptime(std::chrono::seconds elapsed);

struct ExitSummaryInputs {
    std::optional<AppIdentity> identity;
    std::chrono::steady_clock::time_point now;
    // ZUB_APP_VERSION, used only when no version was recorded.
    std::optional<std::string> environment_version;
    std::optional<uint64_t> resident_bytes;
    std::optional<std::string> profile_report;
};

std::string format_exit_summary(const ExitSummaryInputs& inputs);

// The once-per-process guard of the process-exit step: true for the first caller only (the end of
// launch and the C runtime's exit handler both try; whichever comes first does the work).
bool claim_process_exit();

// Logs the exit summary at Info (target zub_core::lifecycle) when Info is enabled; only then is
// the memory profile finished with the same sample as the summary's memory figure.
void log_exit_summary();

}
