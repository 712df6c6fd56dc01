#include <zub/script/memory.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include <sys/socket.h>

#include <zub/core/environment/memory_profile.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::script {

namespace {
    constexpr const char* METRIC = "resident_set";
}

bool ConnectionWriter::write_line(std::string_view line)
{
    std::lock_guard lock(m_mutex);
    while (!line.empty()) {
        ssize_t n = ::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        line.remove_prefix(size_t(n));
    }
    return true;
}

std::string memory_size_text(std::optional<uint64_t> bytes)
{
    if (!bytes)
        return "unavailable";
    char megabytes[64];
    std::snprintf(megabytes, sizeof megabytes, "%.2f", double(*bytes) / 1000000.0);
    return std::string(megabytes) + " MB (" + std::to_string(*bytes) + " bytes)";
}

Reply memory_reply(std::optional<uint64_t> measured, std::optional<uint64_t> limit)
{
    std::string message = "Memory usage: " + memory_size_text(measured) + " [" + METRIC + "]";
    if (limit)
        message += "; limit " + memory_size_text(limit);
    zub::log::info("zub_script::memory", "{}", message);
    Reply reply;
    if (!measured) {
        reply.ok = false;
        reply.error = message + "; cannot measure current app memory";
    } else if (limit && *limit < *measured) {
        reply.ok = false;
        reply.error = message + "; exceeds limit";
    }
    Json data = Json::object();
    data["bytes"] = measured ? Json(*measured) : Json(nullptr);
    data["limit_bytes"] = limit ? Json(*limit) : Json(nullptr);
    data["message"] = message;
    data["metric"] = METRIC;
    reply.data = std::move(data);
    return reply;
}

Reply sample_memory(std::optional<uint64_t> limit) { return memory_reply(core::read_statm(), limit); }

bool write_memory_sample(ConnectionWriter& writer)
{
    Reply sample;
    sample.memory_sample = MemorySample { core::read_statm(), METRIC };
    std::string line;
    if (!write_reply(sample, line).is_ok())
        return false;
    line.push_back('\n');
    return writer.write_line(line);
}

MemoryWatch::MemoryWatch(SharedWriter writer, uint64_t interval_ms)
    : m_stop(std::make_shared<Stop>())
{
    write_memory_sample(*writer);
    try {
        m_thread = std::thread([stop = m_stop, writer = std::move(writer), interval_ms] {
            try {
                while (true) {
                    bool stopped;
                    {
                        std::unique_lock lock(stop->mutex);
                        stopped = stop->signal.wait_for(
                            lock, std::chrono::milliseconds(interval_ms), [&] { return stop->requested; });
                    }
                    if (!write_memory_sample(*writer) || stopped)
                        return;
                }
            } catch (...) {
                // A failure ends this watch only.
            }
        });
    } catch (const std::system_error& error) {
        zub::panic("failed to spawn thread: {}", error.what());
    }
}

MemoryWatch::~MemoryWatch() { stop(); }

void MemoryWatch::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_stop->mutex);
        m_stop->requested = true;
    }
    m_stop->signal.notify_all();
    m_thread.join();
}

}
