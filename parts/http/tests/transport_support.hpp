#pragma once

// Helpers of the transports' tests (libcurl, its fake, the asynchronous one): request records,
// recorders of a transfer's and a WebSocket's events, and small peers on 127.0.0.1 (Python scripts
// answering with scripted, often broken, bytes; a listener that never answers).

#include <zub/http/headers.hpp>
#include <zub/http/provider.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zub::http::testing {

using namespace std::chrono_literals;

// A transport request of `method` to `url`.
inline PreparedRequest request_of(std::string method, std::string url, PreparedBody body = prepared::Empty {})
{
    PreparedRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    return request;
}

// The first value of header `name`, "(none)" without one.
inline std::string header(const Headers& headers, std::string_view name)
{
    return std::string(find_header(headers, name).value_or("(none)"));
}

// The events of one transfer, in arrival order, with their arrival times. The sink shares the
// record, so a transport may still be delivering when the recorder goes away.
class Recorder {
public:
    EventSink sink()
    {
        return EventSink([state = m_state](ProviderEvent event) {
            std::lock_guard lock(state->mutex);
            state->events.push_back(std::move(event));
            state->times.push_back(std::chrono::steady_clock::now());
            state->changed.notify_all();
        });
    }

    // Waits until `done` holds for the events (false after `limit`).
    bool wait(const std::function<bool(const std::vector<ProviderEvent>&)>& done,
        std::chrono::milliseconds limit = 10s)
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, limit, [&] { return done(m_state->events); });
    }
    bool wait_terminal(std::chrono::milliseconds limit = 20s)
    {
        return wait([](const auto& events) { return terminal_count(events) > 0; }, limit);
    }
    template <class T> bool wait_count(size_t count, std::chrono::milliseconds limit = 10s)
    {
        return wait([&](const auto& events) { return count_of<T>(events) >= count; }, limit);
    }
    std::vector<ProviderEvent> events() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->events;
    }
    template <class T> size_t count() const { return count_of<T>(events()); }
    template <class T> std::vector<T> all() const
    {
        std::vector<T> found;
        for (const auto& event : events())
            if (auto* typed = std::get_if<T>(&event))
                found.push_back(*typed);
        return found;
    }
    // The time of the first event of kind T.
    template <class T> std::optional<std::chrono::steady_clock::time_point> time_of() const
    {
        std::lock_guard lock(m_state->mutex);
        for (size_t i = 0; i < m_state->events.size(); ++i)
            if (std::holds_alternative<T>(m_state->events[i]))
                return m_state->times[i];
        return std::nullopt;
    }
    std::optional<HttpError> failure() const
    {
        auto failed = all<event::Failed>();
        if (failed.empty())
            return std::nullopt;
        return failed.front().error;
    }

    template <class T> static size_t count_of(const std::vector<ProviderEvent>& events)
    {
        size_t n = 0;
        for (const auto& event : events)
            n += std::holds_alternative<T>(event) ? 1 : 0;
        return n;
    }
    static size_t terminal_count(const std::vector<ProviderEvent>& events)
    {
        return count_of<event::Done>(events) + count_of<event::Failed>(events);
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<ProviderEvent> events;
        std::vector<std::chrono::steady_clock::time_point> times;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Runs one request on the provider to its end, granting every chunk.
inline std::unique_ptr<Recorder> run_to_end(HttpProvider& transport, PreparedRequest request,
    std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    auto recorder = std::make_unique<Recorder>();
    auto driver = transport.start_exchange(std::move(request), recorder->sink());
    driver->grant(1000000);
    EXPECT_TRUE(recorder->wait_terminal(limit));
    return recorder;
}

// A scripted HTTP peer in python3 on 127.0.0.1: each connection's request is answered according
// to its path (see PEER_SCRIPT), several requests per connection when the answer allows it.
class PythonPeer {
public:
    PythonPeer()
    {
        const auto script = m_dir.path() / "peer.py";
        std::ofstream(script) << SCRIPT;
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string path = script.string();
        char* argv[] = { const_cast<char*>("python3"), const_cast<char*>(path.c_str()), nullptr };
        const int spawned = ::posix_spawnp(&m_pid, "python3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0)
            throw std::runtime_error("python3 could not be started");
        FILE* reader = ::fdopen(out[0], "r");
        char line[64] = {};
        if (!reader || !std::fgets(line, sizeof line, reader))
            throw std::runtime_error("the peer did not report its port");
        std::fclose(reader);
        m_port = static_cast<uint16_t>(std::stoi(line));
    }
    ~PythonPeer()
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    uint16_t port() const { return m_port; }

private:
    static constexpr const char* SCRIPT = R"PY(
import socket, sys, threading, time

def read_head(conn, buffered):
    while b"\r\n\r\n" not in buffered:
        got = conn.recv(65536)
        if not got:
            return None, buffered
        buffered += got
    end = buffered.index(b"\r\n\r\n") + 4
    return buffered[:end], buffered[end:]

def read_body(conn, head, rest):
    lines = head.decode("latin-1").split("\r\n")
    fields = {}
    for line in lines[1:]:
        if ":" in line:
            name, value = line.split(":", 1)
            fields[name.strip().lower()] = value.strip()
    def need(n):
        nonlocal rest
        while len(rest) < n:
            got = conn.recv(65536)
            if not got:
                raise EOFError()
            rest += got
    body = b""
    if fields.get("transfer-encoding", "").lower() == "chunked":
        while True:
            need(1)
            while b"\r\n" not in rest:
                need(len(rest) + 1)
            size_line, rest = rest.split(b"\r\n", 1)
            size = int(size_line.split(b";")[0], 16)
            need(size + 2)
            body += rest[:size]
            rest = rest[size + 2:]
            if size == 0:
                break
    elif "content-length" in fields:
        n = int(fields["content-length"])
        need(n)
        body, rest = rest[:n], rest[n:]
    return fields, body, rest

def answer(conn, method, path, fields, body):
    ok = lambda extra, content: (b"HTTP/1.1 200 OK\r\n" + extra + b"Content-Length: " +
                                 str(len(content)).encode() + b"\r\n\r\n" + content)
    if path == "/interim":
        conn.sendall(b"HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n" + ok(b"X-Final: yes\r\n", b"ok"))
        return "keep"
    if path == "/gzip":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 5\r\n\r\nabcde")
        return "keep"
    if path == "/identity":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Encoding: IDENTITY\r\nContent-Length: 5\r\n\r\nabcde")
        return "keep"
    if path == "/plus":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: +42\r\nConnection: close\r\n\r\n" + b"x" * 42)
        return "close"
    if path == "/spaced":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 4 2\r\nConnection: close\r\n\r\nabcd")
        return "close"
    if path == "/repeated":
        conn.sendall(b"HTTP/1.1 200 OK\r\nX-A: 1\r\nX-B: 2\r\nx-a: 3\r\nX-C: \xff\r\nX-D: \xe2\x82!\r\nContent-Length: 0\r\n\r\n")
        return "keep"
    if path == "/many-repeated":
        lines = b"".join(b"X-F-%d: %d\r\n" % (i % 20, i) for i in range(40))
        conn.sendall(b"HTTP/1.1 200 OK\r\n" + lines + b"Content-Length: 0\r\n\r\n")
        return "keep"
    if path == "/record":
        reply = b"X-Method: " + method.encode() + b"\r\nX-Body-Bytes: " + str(len(body)).encode() + b"\r\n"
        reply += b"X-Transfer-Encoding: " + fields.get("transfer-encoding", "none").encode() + b"\r\n"
        reply += b"X-Content-Length: " + fields.get("content-length", "none").encode() + b"\r\n"
        conn.sendall(ok(reply, b"" if method == "HEAD" else body))
        return "keep"
    if path == "/close":
        return "close"
    if path == "/stall":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")
        time.sleep(60)
        return "close"
    if path == "/bad-status":
        conn.sendall(b"HTTP/1.1 abc Weird\r\nContent-Length: 2\r\n\r\nok")
        return "close"
    if path == "/bad-chunk":
        conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n")
        return "close"
    if path == "/short":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")
        return "close"
    if path == "/two-lengths":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\nabcdefg")
        return "close"
    if path == "/huge-line":
        conn.sendall(b"HTTP/1.1 200 OK\r\nX-Filler: " + b"f" * (1024 * 1024) + b"\r\nContent-Length: 2\r\n\r\nok")
        return "close"
    if path == "/huge-head":
        conn.sendall(b"HTTP/1.1 200 OK\r\nX-Filler: " + b"f" * (200 * 1024) + b"\r\nContent-Length: 2\r\n\r\nok")
        return "close"
    if path == "/many-heads":
        lines = b"".join(b"X-Filler-%d: %s\r\n" % (i, b"f" * 1000) for i in range(205))
        conn.sendall(b"HTTP/1.1 200 OK\r\n" + lines + b"Content-Length: 2\r\n\r\nok")
        return "close"
    conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
    return "keep"

def serve(conn):
    rest = b""
    try:
        while True:
            head, rest = read_head(conn, rest)
            if head is None:
                return
            request_line = head.split(b"\r\n", 1)[0].decode("latin-1").split(" ")
            method, path = request_line[0], request_line[1]
            fields, body, rest = read_body(conn, head, rest)
            if answer(conn, method, path, fields, body) == "close":
                return
    except (EOFError, OSError):
        pass
    finally:
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
while True:
    conn, _ = listener.accept()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
)PY";

    zub::testing::TempDir m_dir;
    pid_t m_pid { -1 };
    uint16_t m_port { 0 };
};

// How many threads of this process carry `name`.
inline size_t threads_named(const std::string& name)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string text;
        std::getline(comm, text);
        count += text == name ? 1 : 0;
    }
    return count;
}

// The processor time the threads of this process carrying `name` have used so far.
inline std::chrono::nanoseconds cpu_time_of_threads_named(const std::string& name)
{
    std::chrono::nanoseconds total {};
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string text;
        std::getline(comm, text);
        if (text != name)
            continue;
        // The first field: nanoseconds spent running.
        std::ifstream schedstat(entry.path() / "schedstat");
        uint64_t running = 0;
        if (schedstat >> running)
            total += std::chrono::nanoseconds(running);
    }
    return total;
}

// A port on 127.0.0.1 that nothing listens on (bound, then closed).
inline uint16_t closed_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A listening socket on 127.0.0.1 that never accepts: connections complete in the kernel's
// backlog and never see an answer.
class SilentListener {
public:
    SilentListener()
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
            || ::listen(m_fd, 64) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            panic("SilentListener: no listening socket");
        m_port = ntohs(addr.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    uint16_t port() const { return m_port; }

private:
    int m_fd;
    uint16_t m_port { 0 };
};

// The events of one WebSocket in arrival order.
class WsRecorder {
public:
    WebSocketSink sink()
    {
        return WebSocketSink([state = m_state](WebSocketTransportEvent event) {
            std::lock_guard lock(state->mutex);
            state->events.push_back(std::move(event));
            state->changed.notify_all();
        });
    }
    bool wait(const std::function<bool(const std::vector<WebSocketTransportEvent>&)>& done,
        std::chrono::milliseconds limit = 10s)
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, limit, [&] { return done(m_state->events); });
    }
    template <class T> size_t count() const
    {
        std::lock_guard lock(m_state->mutex);
        size_t n = 0;
        for (const auto& event : m_state->events)
            n += std::holds_alternative<T>(event) ? 1 : 0;
        return n;
    }
    template <class T> bool wait_for(size_t n = 1, std::chrono::milliseconds limit = 10s)
    {
        return wait(
            [&](const auto& events) {
                size_t found = 0;
                for (const auto& event : events)
                    found += std::holds_alternative<T>(event) ? 1 : 0;
                return found >= n;
            },
            limit);
    }
    template <class T> std::vector<T> all() const
    {
        std::lock_guard lock(m_state->mutex);
        std::vector<T> found;
        for (const auto& event : m_state->events)
            if (auto* typed = std::get_if<T>(&event))
                found.push_back(*typed);
        return found;
    }
    bool wait_size(size_t count, std::chrono::milliseconds limit = 5s)
    {
        return wait([&](const auto& events) { return events.size() >= count; }, limit);
    }
    std::vector<WebSocketTransportEvent> events() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->events;
    }
    size_t terminals() const { return count<ws_event::Closed>() + count<ws_event::Failed>(); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<WebSocketTransportEvent> events;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}
