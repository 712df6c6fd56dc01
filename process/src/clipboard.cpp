#include <zub/process/clipboard.hpp>
#include <zub/process/fd_io.hpp>
#include <zub/process/utf8.hpp>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zub::process::clipboard {

namespace {

    struct Tool {
        const char* program;
        std::vector<const char*> arguments;
    };

    const Tool WL_COPY { "wl-copy", { "--type", "text/plain" } };
    const Tool XCLIP_IN { "xclip", { "-selection", "clipboard", "-in" } };
    const Tool WL_PASTE { "wl-paste", { "--no-newline" } };
    const Tool XCLIP_OUT { "xclip", { "-selection", "clipboard", "-out" } };

    // WAYLAND_DISPLAY counts whatever its value, the empty value included.
    bool on_wayland() { return std::getenv("WAYLAND_DISPLAY") != nullptr; }

    class FileDescriptor {
    public:
        FileDescriptor() = default;
        explicit FileDescriptor(int fd)
            : m_fd(fd)
        {
        }
        ~FileDescriptor() { reset(); }
        FileDescriptor(const FileDescriptor&) = delete;
        FileDescriptor& operator=(const FileDescriptor&) = delete;
        int get() const { return m_fd; }
        int* out() { return &m_fd; }
        void reset()
        {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = -1;
        }

    private:
        int m_fd { -1 };
    };

    // Keeps SIGPIPE blocked on this thread while it writes to a tool, so that a tool that went
    // away fails the write with EPIPE instead of ending the process, and drops a SIGPIPE that
    // this thread raised meanwhile before unblocking it again.
    class SigpipeBlock {
    public:
        SigpipeBlock()
        {
            sigset_t pipe_only;
            sigemptyset(&pipe_only);
            sigaddset(&pipe_only, SIGPIPE);
            sigset_t pending;
            sigpending(&pending);
            m_was_pending = sigismember(&pending, SIGPIPE) == 1;
            pthread_sigmask(SIG_BLOCK, &pipe_only, &m_saved);
        }
        ~SigpipeBlock()
        {
            sigset_t pipe_only;
            sigemptyset(&pipe_only);
            sigaddset(&pipe_only, SIGPIPE);
            if (!m_was_pending) {
                const timespec zero { 0, 0 };
                while (sigtimedwait(&pipe_only, nullptr, &zero) == SIGPIPE) { }
            }
            pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
        }
        SigpipeBlock(const SigpipeBlock&) = delete;
        SigpipeBlock& operator=(const SigpipeBlock&) = delete;

    private:
        sigset_t m_saved;
        bool m_was_pending { false };
    };

    // Starts `tool` with the given descriptors as its standard input and output (standard
    // error always goes to the null device). The child gets an empty signal mask and the default
    // SIGPIPE action, whatever this process uses.
    std::optional<pid_t> spawn(const Tool& tool, int stdin_fd, int stdout_fd, int null_fd)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
        posix_spawn_file_actions_adddup2(&actions, null_fd, 2);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(tool.program));
        for (const char* argument : tool.arguments)
            argv.push_back(const_cast<char*>(argument));
        argv.push_back(nullptr);

        pid_t child = -1;
        const int failed = posix_spawnp(&child, tool.program, &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0)
            return std::nullopt;
        return child;
    }

    // Waits for the child; true when it exited normally with status 0.
    bool exited_cleanly(pid_t child)
    {
        int status = 0;
        pid_t waited;
        do {
            waited = ::waitpid(child, &status, 0);
        } while (waited < 0 && errno == EINTR);
        return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    bool run_copy_tool(const Tool& tool, std::string_view text)
    {
        FileDescriptor null_fd(::open("/dev/null", O_RDWR | O_CLOEXEC));
        int ends[2];
        if (null_fd.get() < 0 || ::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        FileDescriptor read_end(ends[0]);
        FileDescriptor write_end(ends[1]);
        const auto child = spawn(tool, read_end.get(), null_fd.get(), null_fd.get());
        read_end.reset();
        if (!child)
            return false;
        bool delivered;
        {
            SigpipeBlock block;
            delivered = process::write_all(write_end.get(), text);
        }
        if (!delivered) {
            ::kill(*child, SIGKILL);
            exited_cleanly(*child);
            return false;
        }
        write_end.reset();
        return exited_cleanly(*child);
    }

    std::optional<std::string> run_paste_tool(const Tool& tool)
    {
        FileDescriptor null_fd(::open("/dev/null", O_RDWR | O_CLOEXEC));
        int ends[2];
        if (null_fd.get() < 0 || ::pipe2(ends, O_CLOEXEC) != 0)
            return std::nullopt;
        FileDescriptor read_end(ends[0]);
        FileDescriptor write_end(ends[1]);
        const auto child = spawn(tool, null_fd.get(), write_end.get(), null_fd.get());
        write_end.reset();
        if (!child)
            return std::nullopt;
        std::string captured;
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            captured.append(buffer, static_cast<size_t>(n));
        }
        read_end.reset();
        if (!exited_cleanly(*child))
            return std::nullopt;
        return utf8::decode_lossy(captured);
    }

}

bool copy_text(std::string_view text)
{
    const bool wayland = on_wayland();
    const Tool& first = wayland ? WL_COPY : XCLIP_IN;
    const Tool& second = wayland ? XCLIP_IN : WL_COPY;
    return run_copy_tool(first, text) || run_copy_tool(second, text);
}

std::optional<std::string> paste_text()
{
    const bool wayland = on_wayland();
    const Tool& first = wayland ? WL_PASTE : XCLIP_OUT;
    const Tool& second = wayland ? XCLIP_OUT : WL_PASTE;
    if (auto text = run_paste_tool(first))
        return text;
    return run_paste_tool(second);
}

}
