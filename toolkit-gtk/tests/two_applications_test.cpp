// Two different applications on one display and one session bus, neither given ZUB_APP_ID: each
// runs under the id made from its own name, so each keeps its window. A second start of the same
// application is handed to the first and ends, which is what would merge two different ones if
// they shared an id.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <zub/process/identity.hpp>
#include <zub/testing/support.hpp>

extern char** environ;

namespace {

using namespace std::chrono_literals;

bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::vector<char*> c_strings(std::vector<std::string>& items)
{
    std::vector<char*> out;
    for (std::string& item : items)
        out.push_back(item.data());
    out.push_back(nullptr);
    return out;
}

// Runs a tool from PATH without a shell; its exit status and standard output.
std::pair<int, std::string> run_tool(std::vector<std::string> args)
{
    int fds[2];
    if (pipe(fds) != 0)
        return { -1, "" };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv = c_strings(args);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, size_t(n));
    }
    close(fds[0]);
    int status = -1;
    if (spawned == 0)
        waitpid(pid, &status, 0);
    return { spawned == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, out };
}

// One start of the test application, without ZUB_APP_ID, its files and log in a private folder.
class NamedApp {
public:
    explicit NamedApp(std::string name)
        : m_name(std::move(name))
    {
        std::string home = m_home.path().string();
        std::vector<std::string> env;
        const std::string_view replaced[]
            = { "ZUB_", "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=" };
        for (char** entry = environ; *entry; ++entry)
            if (std::none_of(std::begin(replaced), std::end(replaced),
                    [&](std::string_view prefix) { return std::string_view(*entry).starts_with(prefix); }))
                env.emplace_back(*entry);
        for (const char* variable : { "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=" })
            env.push_back(variable + home);
        env.push_back("ZUB_LOG=debug");
        m_log = home + "/app.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> args { NAMED_APP_PATH, m_name };
        std::vector<char*> argv = c_strings(args);
        std::vector<char*> envp = c_strings(env);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~NamedApp()
    {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool started() const { return m_pid > 0; }
    std::string id() const { return zub::process::app_id_from_name(m_name); }
    std::string log() const
    {
        std::ifstream in(m_log, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The titles of this process's visible windows, once it shows one (up to 30 s on a loaded display).
    std::vector<std::string> window_titles() const
    {
        std::vector<std::string> titles;
        wait_until(
            [&] {
                auto [status, out]
                    = run_tool({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string(m_pid) });
                titles.clear();
                if (status != 0)
                    return false;
                size_t at = 0;
                for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
                    std::string title
                        = run_tool({ "xdotool", "getwindowname", out.substr(at, end - at) }).second;
                    if (!title.empty() && title.back() == '\n')
                        title.pop_back();
                    titles.push_back(title);
                }
                return !titles.empty();
            },
            30s);
        return titles;
    }

    bool owns_its_name_on_the_bus() const
    {
        auto [status, out]
            = run_tool({ "gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", id() });
        return status == 0 && out.find("true") != std::string::npos;
    }

    // Asks the application to quit through its "quit" action on the bus.
    bool quit() const
    {
        std::string path = "/" + id();
        for (char& c : path)
            c = c == '.' ? '/' : c == '-' ? '_' : c;
        return run_tool({ "gdbus", "call", "--session", "--dest", id(), "--object-path", path, "--method",
                            "org.gtk.Actions.Activate", "quit", "[]", "{}" })
                   .first
            == 0;
    }

    // The exit status once the process ended within `limit`.
    std::optional<int> wait_exit(std::chrono::milliseconds limit)
    {
        wait_until(
            [&] {
                int status = 0;
                if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                    m_status = status;
                return m_status.has_value();
            },
            limit);
        if (!m_status)
            return std::nullopt;
        return WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : 128 + WTERMSIG(*m_status);
    }

private:
    zub::testing::TempDir m_home;
    std::string m_name;
    std::string m_log;
    pid_t m_pid { 0 };
    std::optional<int> m_status;
};

TEST(TwoApplications, DifferentNamesKeepTheirOwnWindowsAndIdsOnOneBus)
{
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "needs a session bus";
    const std::string suffix = std::to_string(getpid());
    NamedApp first("Atlas " + suffix);
    NamedApp second("Borealis " + suffix);
    ASSERT_TRUE(first.started() && second.started());
    ASSERT_NE(first.id(), second.id());

    EXPECT_EQ(first.window_titles(), std::vector<std::string> { "Atlas " + suffix }) << first.log();
    EXPECT_EQ(second.window_titles(), std::vector<std::string> { "Borealis " + suffix }) << second.log();
    EXPECT_TRUE(first.owns_its_name_on_the_bus()) << first.id();
    EXPECT_TRUE(second.owns_its_name_on_the_bus()) << second.id();
    EXPECT_EQ(first.wait_exit(0ms), std::nullopt) << first.log();
    EXPECT_EQ(second.wait_exit(0ms), std::nullopt) << second.log();

    // The same application started again hands its start to the running one and ends, opening no
    // window of its own: the running one still has exactly its one window.
    {
        NamedApp again("Atlas " + suffix);
        ASSERT_TRUE(again.started());
        EXPECT_EQ(again.wait_exit(30s), std::optional<int>(0)) << again.log();
        EXPECT_EQ(first.window_titles().size(), 1u);
    }

    EXPECT_TRUE(first.quit());
    EXPECT_TRUE(second.quit());
    EXPECT_EQ(first.wait_exit(30s), std::optional<int>(0)) << first.log();
    EXPECT_EQ(second.wait_exit(30s), std::optional<int>(0)) << second.log();
}

}
