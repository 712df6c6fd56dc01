#pragma once

// Tests that drive another process from outside: running tools without a shell, waiting on what
// another process does, starting a child with a log of its own, and finding its windows on the
// test display with xdotool.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <zub/testing/polling.hpp>
#include <zub/testing/support.hpp>

extern char** environ;

namespace zub::testing {

namespace detail {
    // The argument vector of an exec call over `items`, which must outlive it.
    inline std::vector<char*> c_strings(std::vector<std::string>& items)
    {
        std::vector<char*> out;
        for (std::string& item : items)
            out.push_back(item.data());
        out.push_back(nullptr);
        return out;
    }
}

// Runs a tool found on PATH, without a shell, with `input` (when there is any) on its standard
// input; its standard output and exit status (-1 when it could not start or did not exit normally).
inline CommandResult run_tool(std::vector<std::string> args, const std::string& input = {})
{
    CommandResult result;
    int fds[2];
    int to_child[2] = { -1, -1 };
    if (::pipe(fds) != 0)
        return result;
    if (!input.empty() && ::pipe(to_child) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (!input.empty()) {
        posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
        posix_spawn_file_actions_addclose(&actions, to_child[1]);
    }
    std::vector<char*> argv = detail::c_strings(args);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (!input.empty()) {
        ::close(to_child[0]);
        for (size_t written = 0; spawned == 0 && written < input.size();) {
            const ssize_t n = ::write(to_child[1], input.data() + written, input.size() - written);
            if (n <= 0)
                break;
            written += size_t(n);
        }
        ::close(to_child[1]);
    }
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            result.output.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    if (spawned == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

// The text without the line ends and spaces at its end.
inline std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// One search for the visible windows of a process on the test display.
struct WindowSearch {
    int status { -1 }; // xdotool's exit status: 1 when the process shows no window
    std::vector<std::string> ids; // in xdotool's order
};

inline WindowSearch find_visible_windows(pid_t pid)
{
    CommandResult found = run_tool({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid) });
    WindowSearch search { found.status, {} };
    size_t at = 0;
    for (size_t end; (end = found.output.find('\n', at)) != std::string::npos; at = end + 1)
        search.ids.push_back(found.output.substr(at, end - at));
    if (at < found.output.size())
        search.ids.push_back(found.output.substr(at));
    return search;
}

// A window's title as xdotool reads it.
inline std::string window_name(const std::string& window_id)
{
    return trimmed(run_tool({ "xdotool", "getwindowname", window_id }).output);
}

// A child process whose standard output and error go to a log file. It is killed if it is still
// running when this goes.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> argv, std::vector<std::string> env, std::string log_path)
        : m_log(std::move(log_path))
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> args = detail::c_strings(argv);
        std::vector<char*> envp = detail::c_strings(env);
        if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess()
    {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    std::string log() const
    {
        std::ifstream in(m_log, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The exit status (128 + the signal for a process a signal ended), waiting up to `limit`; none
    // when it has not ended by then.
    std::optional<int> wait_exit(std::chrono::milliseconds limit)
    {
        if (m_pid <= 0)
            return std::nullopt;
        poll_until(
            [&] {
                int status = 0;
                if (!m_status && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
                    m_status = status;
                return m_status.has_value();
            },
            limit);
        if (!m_status)
            return std::nullopt;
        return WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : 128 + WTERMSIG(*m_status);
    }

private:
    std::string m_log;
    pid_t m_pid { 0 };
    std::optional<int> m_status;
};

}
