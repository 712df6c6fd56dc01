#include <zub/core/environment/memory_profile.hpp>

#include <zub/reactive/panic.hpp>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zub::core {

std::optional<uint64_t> parse_statm(std::string_view text, uint64_t page_size)
{
    auto is_space
        = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    size_t at = 0;
    std::string_view fields[2];
    for (std::string_view& field : fields) {
        while (at < text.size() && is_space(text[at]))
            ++at;
        size_t start = at;
        while (at < text.size() && !is_space(text[at]))
            ++at;
        field = text.substr(start, at - start);
    }
    std::string_view resident = fields[1];
    if (!resident.empty() && resident.front() == '+')
        resident.remove_prefix(1);
    if (resident.empty())
        return std::nullopt;
    uint64_t pages = 0;
    auto [end, error] = std::from_chars(resident.data(), resident.data() + resident.size(), pages);
    if (error != std::errc() || end != resident.data() + resident.size())
        return std::nullopt;
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(pages, page_size, &bytes))
        return std::nullopt;
    return bytes;
}

std::optional<uint64_t> read_statm()
{
    std::ifstream in("/proc/self/statm");
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    long page_size = ::sysconf(_SC_PAGESIZE);
    return parse_statm(text.str(), page_size > 0 ? static_cast<uint64_t>(page_size) : 4096);
}

std::string format_megabytes(std::optional<uint64_t> bytes)
{
    if (!bytes)
        return "unknown";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f MB", static_cast<double>(*bytes) / 1e6);
    return buffer;
}

struct MemoryProfile::State {
    std::mutex mutex;
    Sampler sampler;
    std::chrono::milliseconds interval;
    bool started { false };
    bool stopped { false };
    std::optional<uint64_t> minimum;
    std::optional<uint64_t> maximum;
    std::optional<uint64_t> last;
    // The sum of all samples as a 128-bit number, kept in two halves.
    uint64_t sum_low { 0 };
    uint64_t sum_high { 0 };
    uint64_t count { 0 };

    void add(std::optional<uint64_t> sample)
    {
        last = sample;
        if (!sample)
            return;
        ++count;
        if (__builtin_add_overflow(sum_low, *sample, &sum_low))
            ++sum_high;
        if (!minimum || *sample < *minimum)
            minimum = sample;
        if (!maximum || *sample > *maximum)
            maximum = sample;
    }

    std::string average() const
    {
        if (count == 0)
            return "unknown";
        long double sum = static_cast<long double>(sum_high) * 18446744073709551616.0L
            + static_cast<long double>(sum_low);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2Lf MB", sum / static_cast<long double>(count) / 1e6L);
        return buffer;
    }
};

MemoryProfile::MemoryProfile(Sampler sampler, std::chrono::milliseconds interval)
    : m_state(std::make_shared<State>())
{
    m_state->sampler = std::move(sampler);
    m_state->interval = interval;
}

bool MemoryProfile::start()
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->started)
        return false;
    m_state->add(m_state->sampler());
    m_state->stopped = false;
    m_state->started = true;
    // The thread shares the state, so it may outlive the profile object; nothing waits for it.
    try {
        std::thread([state = m_state] {
            for (;;) {
                std::this_thread::sleep_for(state->interval);
                std::lock_guard lock(state->mutex);
                if (!state->started || state->stopped)
                    return;
                state->add(state->sampler());
            }
        }).detach();
    } catch (const std::system_error&) {
        zub::panic("failed to spawn thread");
    }
    return true;
}

std::optional<std::string> MemoryProfile::finish(std::optional<uint64_t> final_sample)
{
    std::lock_guard lock(m_state->mutex);
    State& s = *m_state;
    if (!s.started)
        return std::nullopt;
    if (!s.stopped) {
        s.add(final_sample);
        s.stopped = true;
    }
    return "Memory profile: min " + format_megabytes(s.minimum) + ", max " + format_megabytes(s.maximum)
        + ", avg " + s.average() + ", end " + format_megabytes(s.last) + " (" + std::to_string(s.count)
        + " samples; 1s interval)";
}

namespace {
    // Never destroyed: the exit step reads it from the C runtime's exit handler, which may run after
    // static objects have been torn down.
    MemoryProfile& process_profile()
    {
        static MemoryProfile* profile = new MemoryProfile;
        return *profile;
    }
}

void start_memory_profile()
{
    const char* flag = std::getenv("ZUB_MEMORY_PROFILE");
    if (flag == nullptr || std::string_view(flag) != "1")
        return;
    process_profile().start();
}

std::optional<std::string> finish_memory_profile(std::optional<uint64_t> final_sample)
{
    return process_profile().finish(final_sample);
}

}
