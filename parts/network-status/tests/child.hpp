#pragma once

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A child program whose first line of standard output is read back; ended (SIGTERM) and waited for
// when the handle goes.
class Child {
public:
    explicit Child(std::vector<std::string> argv)
    {
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipe_fds[1], 1);
            ::close(pipe_fds[0]);
            ::close(pipe_fds[1]);
            std::vector<char*> args;
            for (auto& arg : argv)
                args.push_back(arg.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(pipe_fds[1]);
        m_out = pipe_fds[0];
    }
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The first line the child printed, without its line feed; empty when it printed none.
    std::string first_line()
    {
        std::string line;
        char c = 0;
        while (m_out >= 0 && ::read(m_out, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        return line;
    }

private:
    pid_t m_pid { -1 };
    int m_out { -1 };
};
