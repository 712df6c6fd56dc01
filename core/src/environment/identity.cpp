#include <zub/core/environment/identity.hpp>
#include <zub/core/environment/memory_profile.hpp>

#include <zub/reactive/log.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace zub::core {

namespace {

    struct IdentityCell {
        std::mutex mutex;
        std::optional<AppIdentity> identity;
    };

    // Never destroyed: the exit summary may be written from the C runtime's exit handler.
    IdentityCell& identity_cell()
    {
        static IdentityCell* cell = new IdentityCell;
        return *cell;
    }

}

void record_app_identity(std::string name, std::optional<std::string> version)
{
    start_memory_profile();
    IdentityCell& cell = identity_cell();
    std::lock_guard lock(cell.mutex);
    cell.identity = AppIdentity { std::move(name), std::move(version), std::chrono::steady_clock::now() };
}

std::optional<AppIdentity> app_identity()
{
    IdentityCell& cell = identity_cell();
    std::lock_guard lock(cell.mutex);
    return cell.identity;
}

std::string format_uptime(std::chrono::seconds elapsed)
{
    long long total = elapsed.count() < 0 ? 0 : elapsed.count();
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return buffer;
}

std::string format_exit_summary(const ExitSummaryInputs& in)
{
    std::string name = "the app";
    std::string uptime = "an unknown time";
    std::optional<std::string> version = in.environment_version;
    if (in.identity) {
        if (!in.identity->name.empty())
            name = in.identity->name;
        if (in.identity->version)
            version = in.identity->version;
        uptime
            = format_uptime(std::chrono::duration_cast<std::chrono::seconds>(in.now - in.identity->launched));
    }
    std::string line = "Clean exit for " + name;
    if (version && !version->empty())
        line += " v" + *version;
    line += " (release) after " + uptime + ". Memory usage: " + format_megabytes(in.resident_bytes);
    if (in.profile_report)
        line += ". " + *in.profile_report;
    return line;
}

bool claim_process_exit()
{
    static std::atomic<bool> claimed { false };
    return !claimed.exchange(true);
}

void log_exit_summary()
{
    if (!log::enabled(log::Level::Info))
        return;
    ExitSummaryInputs inputs;
    inputs.identity = app_identity();
    inputs.now = std::chrono::steady_clock::now();
    if (const char* version = std::getenv("ZUB_APP_VERSION"))
        inputs.environment_version = std::string(version);
    inputs.resident_bytes = read_statm();
    inputs.profile_report = finish_memory_profile(inputs.resident_bytes);
    log::info("zub_core::lifecycle", "{}", format_exit_summary(inputs));
}

}
