#pragma once

// Runs tests of this binary in a child process on a private session bus (dbus-run-session with a
// bus configuration that activates nothing), with gnome-keyring started the way the mode asks.
// The child's tests are named DISABLED_… so that they run only there.

#include <zub/testing/support.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zub::keychain::testing {

struct SessionRun {
    int status { -1 };
    std::string output;
    // How many child tests passed.
    size_t passed() const
    {
        size_t n = 0;
        for (size_t at = output.find("[       OK ]"); at != std::string::npos;
             at = output.find("[       OK ]", at + 1))
            ++n;
        return n;
    }
};

// A private home for gnome-keyring and the bus: HOME and the XDG folders point into it.
class PrivateHome {
public:
    PrivateHome()
    {
        for (const char* sub : { "data", "config", "cache", "runtime", "bus" })
            std::filesystem::create_directories(m_temp.path() / sub);
        std::filesystem::permissions(m_temp.path() / "runtime", std::filesystem::perms::owner_all);
        std::ofstream(config())
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type>\n"
            << "<listen>unix:dir=" << (m_temp.path() / "bus").string() << "</listen>\n"
            << "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
               "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
               "</busconfig>\n";
    }
    std::filesystem::path config() const { return m_temp.path() / "session.conf"; }
    const std::filesystem::path& path() const { return m_temp.path(); }

private:
    zub::testing::TempDir m_temp;
    zub::testing::ScopedEnv m_home { "HOME", m_temp.path().string() };
    zub::testing::ScopedEnv m_data { "XDG_DATA_HOME", (m_temp.path() / "data").string() };
    zub::testing::ScopedEnv m_config { "XDG_CONFIG_HOME", (m_temp.path() / "config").string() };
    zub::testing::ScopedEnv m_cache { "XDG_CACHE_HOME", (m_temp.path() / "cache").string() };
    zub::testing::ScopedEnv m_runtime { "XDG_RUNTIME_DIR", (m_temp.path() / "runtime").string() };
    zub::testing::ScopedEnv m_no_bus { "DBUS_SESSION_BUS_ADDRESS", std::nullopt };
};

inline std::string self_path()
{
    std::array<char, 4096> buffer {};
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
}

// Runs this executable with `arguments` in a session of `mode` ("ready", "locked", "none").
inline SessionRun run_self_in_session(const std::string& mode, const std::string& arguments)
{
    PrivateHome home;
    const std::string command = "dbus-run-session --config-file='" + home.config().string() + "' -- sh '"
        + ZUB_KEYCHAIN_TEST_DATA "/keyring-session.sh' " + mode + " '" + self_path() + "' " + arguments
        + " 2>&1";
    zub::testing::CommandResult result = zub::testing::run_command(command);
    SessionRun run;
    run.status = result.status;
    run.output = std::move(result.output);
    return run;
}

// Runs the DISABLED_ tests matching `filter` in a session of `mode`.
inline SessionRun run_in_session(const std::string& mode, const std::string& filter)
{
    return run_self_in_session(mode, "--gtest_also_run_disabled_tests '--gtest_filter=" + filter + "'");
}

// Runs a command through the shell; its exit status and standard output.
inline std::pair<int, std::string> shell(const std::string& command)
{
    zub::testing::CommandResult result = zub::testing::run_command(command + " 2>/dev/null");
    return { result.status, std::move(result.output) };
}

}
