#pragma once

// Resident memory of the process, read from /proc/self/statm, and the memory profile: a sample at
// launch, one a second from a sampler thread and one at exit, summarised in the exit summary.
// ZUB_MEMORY_PROFILE set to exactly "1" turns the profile on.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zub::core {

// The resident byte count in the text of a statm file: its second field (resident pages), an
// unsigned decimal with an optional leading '+', times the page size. None when the field is
// missing or malformed, or the product does not fit in 64 bits.
std::optional<uint64_t> parse_statm(std::string_view text, uint64_t page_size);

// The process's resident memory in bytes, or none when /proc/self/statm cannot be read.
std::optional<uint64_t> read_statm();

// A byte count in megabytes (10^6 bytes) with two decimals and " MB" ("85.23 MB"), or "unknown".
std::string format_megabytes(std::optional<uint64_t> bytes);

class MemoryProfile {
public:
    using Sampler = std::function<std::optional<uint64_t>()>;

    explicit MemoryProfile(
        Sampler sampler = read_statm, std::chrono::milliseconds interval = std::chrono::seconds(1));

    // Takes the first sample and starts the sampler thread; false (and nothing happens) when the
    // profile was started before. The thread ends at its first wake after finish.
    bool start();

    // Records the final sample (once), stops the sampler and returns the report "Memory profile:
    // min … MB, max … MB, avg … MB, end … MB (N samples; 1s interval)"; none when never started.
    std::optional<std::string> finish(std::optional<uint64_t> final_sample);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The process's profile: start_memory_profile starts it when ZUB_MEMORY_PROFILE is exactly "1"
// (effective once per process); finish_memory_profile ends it and returns its report.
void start_memory_profile();
std::optional<std::string> finish_memory_profile(std::optional<uint64_t> final_sample);

}
