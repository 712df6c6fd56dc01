#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>

#include <zub/platform/dbus/connection.hpp>

namespace zub::platform {

// The single-use channel that carries one reply from the reader thread to the caller waiting for it.
struct ReplySlot {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<Message> reply;
    bool dropped { false };
};

// The reader's half of a reply slot. Dropping it undelivered wakes the caller, who then learns that
// no reply will come.
class ReplySender {
public:
    explicit ReplySender(std::shared_ptr<ReplySlot> slot)
        : m_slot(std::move(slot))
    {
    }
    ReplySender(ReplySender&&) noexcept = default;
    ReplySender& operator=(ReplySender&& other) noexcept
    {
        if (this != &other) {
            drop();
            m_slot = std::move(other.m_slot);
        }
        return *this;
    }
    ~ReplySender() { drop(); }

    void deliver(Message reply) &&;
    const ReplySlot* slot() const { return m_slot.get(); }

private:
    void drop() noexcept;

    std::shared_ptr<ReplySlot> m_slot;
};

struct Subscription {
    MatchRule rule;
    uint64_t id;
    std::shared_ptr<const SignalHandler> handler;
};

// Everything behind the table lock.
struct ConnectionTables {
    std::vector<Subscription> subscriptions;
    std::unordered_map<uint32_t, ReplySender> pending;
    std::map<std::string, std::shared_ptr<const ObjectHandler>, std::less<>> objects;
    uint64_t next_subscription_id { 1 };
    bool closed { false };
};

// The record every handle of one connection shares, and the reader thread with them. The write
// lock and the table lock are never held together; the dispatch lock is held by the reader while
// it handles one message, and taken by other threads only to wait for that to end.
struct ConnectionShared {
    ConnectionShared(std::string name, UniqueFd closer_fd, UniqueFd writer_fd)
        : unique_name(std::move(name))
        , closer(std::move(closer_fd))
        , writer(std::move(writer_fd))
    {
    }

    // The next serial; 0 is skipped when the counter wraps.
    uint32_t take_serial();
    // Writes a whole encoded message under the write lock.
    Result<void, DbusError> write(std::span<const uint8_t> bytes);
    // Gives an encoded message its serial and writes it.
    Result<uint32_t, DbusError> send_encoded(std::vector<uint8_t>& bytes);
    // Returns once the reader is not handling a message, at once on the reader thread itself.
    void wait_out_dispatch();
    // The last owning handle is gone: shuts the socket down, which ends the reader's blocking
    // read, marks the connection closed, and waits out a handler that is running.
    void release_handles();

    const std::string unique_name;
    UniqueFd closer;
    std::mutex write_lock;
    UniqueFd writer;
    std::mutex table_lock;
    ConnectionTables tables;
    std::atomic<std::thread::id> reader_thread {};
    std::atomic<uint32_t> next_serial { 2 };
    // The owning handles; the reader handles nothing more once they are gone.
    std::atomic<size_t> handles { 0 };
    std::atomic<bool> released { false };
    std::mutex dispatch_lock;
};

struct ConnectionAccess {
    static Connection wrap(std::shared_ptr<ConnectionShared> shared)
    {
        return Connection(std::move(shared), true);
    }
    // The handle handlers are given: it does not keep the connection open.
    static Connection borrow(std::shared_ptr<ConnectionShared> shared)
    {
        return Connection(std::move(shared), false);
    }
    static ConnectionShared& shared(const Connection& connection) { return *connection.m_shared; }
};

// Overwrites the serial of an encoded little-endian message.
void patch_serial(std::vector<uint8_t>& bytes, uint32_t serial);

// Sends all of `bytes` on a socket, without raising SIGPIPE when the peer is gone.
bool send_all(int fd, std::span<const uint8_t> bytes);

// Sets the closed flag and drops every pending reply slot, which wakes their callers.
void mark_closed(ConnectionShared& shared);

// The reader thread's body. It keeps the record until it ends, which the shutdown of the socket
// by release_handles (or the peer hanging up) brings about.
void reader_loop(UniqueFd reader, std::shared_ptr<ConnectionShared> shared);

// Reads one message as the reader frames it: the 16-byte fixed part, then the rest. Framing
// failures are Io errors ("unknown byte order mark", "message too long", end of stream).
Result<std::vector<uint8_t>, DbusError> read_frame(int fd);

// The first of `paths` that reads as UTF-8 text, without white space at either end.
std::optional<std::string> read_machine_id(std::span<const char* const> paths);

// The address Connection::session opens, from the environment.
Result<std::string, DbusError> session_bus_address();

}
