#pragma once

// An X server of a test's own (Xvfb), for what must not meet the other tests on the shared display:
// its pointer, its keyboard, its clipboard. Xvfb picks a free display number and reports it on a pipe.

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zub::testing {

class PrivateDisplay {
public:
    // `screen` is Xvfb's screen geometry, "WIDTHxHEIGHTxDEPTH".
    explicit PrivateDisplay(const std::string& screen = "640x480x24")
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        std::vector<std::string> argv { "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
            "-nolisten", "tcp", "-noreset" };
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, args.data(), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        char c;
        while (m_pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            m_name = ":" + number;
    }
    ~PrivateDisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // The display's name (":N"); empty when the server did not start.
    const std::string& name() const { return m_name; }

private:
    pid_t m_pid { 0 };
    std::string m_name;
};

}
