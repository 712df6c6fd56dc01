#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <zub/script_protocol/reply.hpp>

// The application's resident memory as automation reports it: one sample on request, or a watch
// that writes sample lines on the agent connection.
namespace zub::script {

// The write side of an agent connection: every line goes out whole under its lock, so the
// agent's replies and a watch's samples never interleave.
class ConnectionWriter {
public:
    explicit ConnectionWriter(int fd)
        : m_fd(fd)
    {
    }
    // Writes the whole line; false when the socket refused it (the client went away, the send
    // time-out passed).
    bool write_line(std::string_view line);

private:
    std::mutex m_mutex;
    int m_fd;
};
using SharedWriter = std::shared_ptr<ConnectionWriter>;

// "{MB with two decimals} MB ({n} bytes)", or "unavailable".
std::string memory_size_text(std::optional<uint64_t> bytes);

// The reply of one sample: `data` {"bytes", "limit_bytes", "message", "metric"}, failing when the
// memory cannot be measured or exceeds the limit. Logs the summary at info level.
Reply sample_memory(std::optional<uint64_t> limit);
// The same for a measurement already taken.
Reply memory_reply(std::optional<uint64_t> measured, std::optional<uint64_t> limit);

// Measures once and writes one sample line; false when the write failed.
bool write_memory_sample(ConnectionWriter& writer);

// A running watch: a sample line at start, one every interval, one when stopped.
class MemoryWatch {
public:
    // Writes the first sample at once on the calling thread, then starts the watch thread.
    MemoryWatch(SharedWriter writer, uint64_t interval_ms);
    // Stops the watch when it still runs.
    ~MemoryWatch();
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

    // Asks the thread to write its last sample and end, and waits until it has.
    void stop();

private:
    struct Stop {
        std::mutex mutex;
        std::condition_variable signal;
        bool requested { false };
    };
    std::shared_ptr<Stop> m_stop;
    std::thread m_thread;
};

}
