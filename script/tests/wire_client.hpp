#pragma once

// A loopback client of the agent's line protocol, and an agent serving connections on a port the
// system picked, for the tests.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zub/script/agent.hpp>

namespace zub::script::test {

class WireClient {
public:
    explicit WireClient(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~WireClient() { close(); }
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool connected() const { return m_connected; }

    bool send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(size_t(n));
        }
        return true;
    }

    // The next line without its line feed; none when the agent closed the connection or nothing
    // came within the time.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            size_t feed = m_pending.find('\n');
            if (feed != std::string::npos) {
                std::string line = m_pending.substr(0, feed);
                m_pending.erase(0, feed + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd p { m_fd, POLLIN, 0 };
            if (::poll(&p, 1, int(left.count())) <= 0)
                return std::nullopt;
            char buffer[65536];
            ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                m_closed = true;
                return std::nullopt;
            }
            m_pending.append(buffer, size_t(n));
        }
    }

    // The reply to one request line.
    std::optional<std::string> request(const std::string& line)
    {
        if (!send(line + "\n"))
            return std::nullopt;
        return read_line();
    }

    // Whether the agent closed the connection (reads end of stream within the time).
    bool closed_by_agent(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        while (!m_closed)
            if (!read_line(timeout) && !m_closed)
                return false;
        return true;
    }

    // Ends the client's sending side; the agent then reads the end of the stream.
    void half_close() { ::shutdown(m_fd, SHUT_WR); }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd { -1 };
    bool m_connected { false };
    bool m_closed { false };
    std::string m_pending;
};

// An agent on 127.0.0.1 and a system-chosen port that serves `connections` connections one after
// the other on its own thread, then ends.
class TestAgent {
public:
    TestAgent(std::string token, int connections)
        : m_token(std::move(token))
    {
        auto bound = agent::bind_loopback(0);
        if (bound.is_ok()) {
            m_listener = bound.value();
            m_port = agent::bound_port(m_listener);
        }
        m_thread = std::thread([this, connections] {
            for (int i = 0; i < connections; ++i)
                agent::accept_and_serve_one(m_listener, m_token);
            m_done = true;
        });
    }
    ~TestAgent()
    {
        // Connections a failed test never made: open and close them, so the thread ends.
        while (!m_done) {
            WireClient unused(m_port);
            unused.close();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_thread.join();
        ::close(m_listener);
    }
    uint16_t port() const { return m_port; }
    bool done() const { return m_done; }

private:
    std::string m_token;
    int m_listener { -1 };
    uint16_t m_port { 0 };
    std::atomic<bool> m_done { false };
    std::thread m_thread;
};

// A request line with the token and the step.
inline std::string request_line(std::string_view token, std::string_view step)
{
    return "{\"token\":\"" + std::string(token) + "\",\"step\":" + std::string(step) + "}";
}

}
