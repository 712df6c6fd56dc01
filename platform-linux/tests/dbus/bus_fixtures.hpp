#pragma once

// Peers for the connection tests: child processes (dbus-daemon, busctl, gdbus, python3), a private
// message bus, and a fake bus on a raw socket that says exactly what a test wants it to say.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <zub/testing/polling.hpp>
#include <zub/testing/support.hpp>

#include "gio_values.hpp"

namespace zub::platform::testing {

using namespace std::chrono_literals;

// A child process started without a shell, its standard output on a pipe.
class ChildProcess {
public:
    // `quiet` sends the child's standard error to /dev/null.
    explicit ChildProcess(std::vector<std::string> argv, bool quiet = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // One line of standard output without its line feed, or nullopt at its end or after `timeout`.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = 10s);
    // The rest of standard output once the child has closed it.
    std::string read_all(std::chrono::milliseconds timeout = 10s);
    // The exit status (as from waitpid), waiting at most `timeout`; nullopt if still running.
    std::optional<int> wait(std::chrono::milliseconds timeout = 10s);
    void kill();

private:
    int m_pid { -1 };
    int m_stdout { -1 };
    std::string m_buffer;
    bool m_reaped { false };
};

// Runs a program to its end and answers its standard output and exit code.
struct Finished {
    std::string output;
    int exit_code;
};
Finished run_program(std::vector<std::string> argv, std::chrono::milliseconds timeout = 10s);

// The python3 that has the Debian modules (python3-dbus), whatever python3 is first on PATH.
std::string system_python();
// A file under the tests' data folder.
std::string test_data(const std::string& name);

// A message bus of the test's own, listening on a socket in a private folder.
class PrivateBus {
public:
    PrivateBus();
    const std::string& address() const { return m_address; }
    // The private folder that holds the bus socket "bus".
    const std::filesystem::path& folder() const { return m_folder.path(); }
    // Sets DBUS_SESSION_BUS_ADDRESS for this process (and the tools it starts) while alive.
    zub::testing::ScopedEnv as_session_bus() const { return { "DBUS_SESSION_BUS_ADDRESS", m_address }; }

private:
    zub::testing::TempDir m_folder;
    std::optional<ChildProcess> m_daemon;
    std::string m_address;
};

// A bus that is one raw socket: the test decides every byte it sends and reads every byte the
// client writes. Messages are made and read with GIO, independently of the client.
class FakeBus {
public:
    FakeBus();
    ~FakeBus();

    std::string address() const { return "unix:path=" + m_path; }
    // Accepts the client and answers its authentication and Hello on a thread of its own.
    void greet_in_background(std::string unique_name = ":1.1");
    // Waits for the greeting to finish; false if the client never completed it.
    bool wait_greeted();

    // Accepts one client (without greeting it).
    void accept_client();
    void send(const std::vector<uint8_t>& bytes);
    void send(GDBusMessage* message);
    // The next whole message the client wrote, or null after `timeout` or at its end.
    GObjectPtr<GDBusMessage> read_message(std::chrono::milliseconds timeout = 5s);
    // Closes the client's socket.
    void hang_up();

    // The bytes of a message made by GIO (little-endian unless asked).
    static std::vector<uint8_t> blob(GDBusMessage* message, bool big_endian = false);

private:
    bool read_exact(uint8_t* into, size_t length, std::chrono::milliseconds timeout);

    zub::testing::TempDir m_folder;
    std::string m_path;
    int m_listener { -1 };
    int m_client { -1 };
    std::thread m_greeter;
    bool m_greeted { false };
    std::string m_unique_name;
};

// Waits until `condition` holds, polling every few milliseconds, at most `timeout`.
template <class Condition> bool eventually(Condition&& condition, std::chrono::milliseconds timeout = 5s)
{
    return zub::testing::poll_until(condition, timeout, 2ms);
}

}
