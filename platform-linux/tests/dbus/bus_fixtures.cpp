#include "bus_fixtures.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zub::platform::testing {

namespace {

    int remaining_ms(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return left.count() < 0 ? 0 : static_cast<int>(left.count());
    }

    bool wait_readable(int fd, std::chrono::steady_clock::time_point deadline)
    {
        pollfd entry { fd, POLLIN, 0 };
        while (true) {
            const int ready = ::poll(&entry, 1, remaining_ms(deadline));
            if (ready < 0 && errno == EINTR)
                continue;
            return ready > 0;
        }
    }

}

ChildProcess::ChildProcess(std::vector<std::string> argv, bool quiet)
{
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    const int failed = ::posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    m_stdout = pipe_fds[0];
    if (failed != 0) {
        m_pid = -1;
        throw std::runtime_error("could not start " + argv[0] + ": " + std::strerror(failed));
    }
}

ChildProcess::~ChildProcess()
{
    kill();
    if (m_stdout >= 0)
        ::close(m_stdout);
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        if (!wait_readable(m_stdout, deadline))
            return std::nullopt;
        char chunk[4096];
        const ssize_t got = ::read(m_stdout, chunk, sizeof chunk);
        if (got <= 0)
            return std::nullopt;
        m_buffer.append(chunk, static_cast<size_t>(got));
    }
}

std::string ChildProcess::read_all(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (wait_readable(m_stdout, deadline)) {
        char chunk[4096];
        const ssize_t got = ::read(m_stdout, chunk, sizeof chunk);
        if (got <= 0)
            break;
        m_buffer.append(chunk, static_cast<size_t>(got));
    }
    return std::exchange(m_buffer, {});
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout)
{
    if (m_pid < 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            return status;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(2ms);
    }
}

void ChildProcess::kill()
{
    if (m_pid < 0)
        return;
    ::kill(m_pid, SIGTERM);
    if (!wait(2s)) {
        ::kill(m_pid, SIGKILL);
        wait(2s);
    }
}

Finished run_program(std::vector<std::string> argv, std::chrono::milliseconds timeout)
{
    ChildProcess child(std::move(argv));
    std::string output = child.read_all(timeout);
    auto status = child.wait(timeout);
    if (!status)
        return { output, -1 };
    return { output, WIFEXITED(*status) ? WEXITSTATUS(*status) : -1 };
}

std::string system_python() { return "/usr/bin/python3"; }

std::string test_data(const std::string& name)
{
    return std::string(ZUB_DBUS_TEST_DATA).append("/").append(name);
}

PrivateBus::PrivateBus()
{
    const std::string socket = (m_folder.path() / "bus").string();
    // The session bus's policy without its service folders: nothing is started on demand. The
    // accessibility bus launcher, asked for by a GTK window on this bus, would otherwise take the
    // display's accessibility bus over and remove its socket when this bus goes.
    const std::string config = (m_folder.path() / "bus.conf").string();
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path=" << socket
                          << "</listen><policy context=\"default\"><allow send_destination=\"*\" "
                             "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                             "</busconfig>\n";
    m_daemon.emplace(std::vector<std::string> { "dbus-daemon", "--config-file=" + config, "--nofork",
                         "--nopidfile", "--print-address=1" },
        true);
    auto line = m_daemon->read_line();
    if (!line || line->empty())
        throw std::runtime_error("dbus-daemon did not start");
    m_address = *line;
}

// --- The fake bus -------------------------------------------------------------------------------------

FakeBus::FakeBus()
{
    m_path = (m_folder.path() / "fake-bus").string();
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 4) != 0)
        throw std::runtime_error("fake bus cannot listen");
}

FakeBus::~FakeBus()
{
    if (m_greeter.joinable())
        m_greeter.join();
    hang_up();
    ::close(m_listener);
}

void FakeBus::accept_client()
{
    if (!wait_readable(m_listener, std::chrono::steady_clock::now() + 10s))
        return;
    m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
}

bool FakeBus::read_exact(uint8_t* into, size_t length, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (length > 0) {
        if (!wait_readable(m_client, deadline))
            return false;
        const ssize_t got = ::read(m_client, into, length);
        if (got <= 0)
            return false;
        into += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

void FakeBus::greet_in_background(std::string unique_name)
{
    m_unique_name = std::move(unique_name);
    m_greeter = std::thread([this] {
        accept_client();
        if (m_client < 0)
            return;
        // The NUL byte, AUTH, our OK, BEGIN.
        uint8_t nul = 1;
        if (!read_exact(&nul, 1, 10s) || nul != 0)
            return;
        auto line = [this]() -> std::optional<std::string> {
            std::string text;
            while (!text.ends_with("\r\n")) {
                uint8_t byte;
                if (!read_exact(&byte, 1, 10s))
                    return std::nullopt;
                text += static_cast<char>(byte);
            }
            return text;
        };
        auto auth = line();
        if (!auth || !auth->starts_with("AUTH EXTERNAL"))
            return;
        const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n";
        ::send(m_client, ok.data(), ok.size(), MSG_NOSIGNAL);
        if (line() != "BEGIN\r\n")
            return;
        auto hello = read_message(10s);
        if (!hello)
            return;
        GObjectPtr<GDBusMessage> reply(g_dbus_message_new_method_reply(hello.get()));
        g_dbus_message_set_serial(reply.get(), 1);
        g_dbus_message_set_sender(reply.get(), "org.freedesktop.DBus");
        g_dbus_message_set_body(reply.get(), g_variant_new("(s)", m_unique_name.c_str()));
        send(reply.get());
        m_greeted = true;
    });
}

bool FakeBus::wait_greeted()
{
    if (m_greeter.joinable())
        m_greeter.join();
    return m_greeted;
}

void FakeBus::send(const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t wrote = ::send(m_client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0)
            return;
        sent += static_cast<size_t>(wrote);
    }
}

void FakeBus::send(GDBusMessage* message) { send(blob(message)); }

std::vector<uint8_t> FakeBus::blob(GDBusMessage* message, bool big_endian)
{
    g_dbus_message_set_byte_order(
        message, big_endian ? G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN : G_DBUS_MESSAGE_BYTE_ORDER_LITTLE_ENDIAN);
    gsize size = 0;
    GError* error = nullptr;
    guchar* bytes = g_dbus_message_to_blob(message, &size, G_DBUS_CAPABILITY_FLAGS_NONE, &error);
    if (!bytes) {
        std::string text = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("GIO cannot write the message: " + text);
    }
    std::vector<uint8_t> out(bytes, bytes + size);
    g_free(bytes);
    return out;
}

GObjectPtr<GDBusMessage> FakeBus::read_message(std::chrono::milliseconds timeout)
{
    std::vector<uint8_t> bytes(16);
    if (m_client < 0 || !read_exact(bytes.data(), 16, timeout))
        return nullptr;
    GError* error = nullptr;
    const gssize needed = g_dbus_message_bytes_needed(bytes.data(), 16, &error);
    if (needed < 16) {
        g_clear_error(&error);
        return nullptr;
    }
    bytes.resize(static_cast<size_t>(needed));
    if (!read_exact(bytes.data() + 16, bytes.size() - 16, timeout))
        return nullptr;
    GDBusMessage* message
        = g_dbus_message_new_from_blob(bytes.data(), bytes.size(), G_DBUS_CAPABILITY_FLAGS_NONE, &error);
    g_clear_error(&error);
    return GObjectPtr<GDBusMessage>(message);
}

void FakeBus::hang_up()
{
    if (m_client >= 0) {
        ::close(m_client);
        m_client = -1;
    }
}

}
