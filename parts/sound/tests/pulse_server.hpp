#pragma once

// A private PulseAudio daemon for one test: its own socket and runtime folder under a temporary
// directory, a null sink "zub_null", and parec recording the sink's monitor. Without the daemon
// (not installed, or it does not start here) ok() is false and reason() says why.

#include <zub/testing/support.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace zub::sound::test {

inline pid_t spawn_quiet(const std::vector<std::string>& args, const std::string& out_path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(
        &actions, 2, (out_path + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline int run_quiet(const std::vector<std::string>& args, const std::string& out_path)
{
    pid_t pid = spawn_quiet(args, out_path);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void stop_child(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    pid = -1;
}

class PulseServer {
public:
    PulseServer()
        : m_runtime("XDG_RUNTIME_DIR", m_dir.path().string())
        , m_home("HOME", m_dir.path().string())
        , m_config("XDG_CONFIG_HOME", (m_dir.path() / "config").string())
        , m_server("PULSE_SERVER", "unix:" + (m_dir.path() / "pulse.sock").string())
    {
        std::filesystem::permissions(m_dir.path(), std::filesystem::perms::owner_all);
        m_daemon = spawn_quiet(
            { "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                "--use-pid-file=no", "-L", "module-null-sink sink_name=zub_null rate=44100", "-L",
                "module-native-protocol-unix socket=" + (m_dir.path() / "pulse.sock").string()
                    + " auth-anonymous=1" },
            path("pulseaudio.log"));
        if (m_daemon < 0) {
            m_reason = "pulseaudio is not installed";
            return;
        }
        for (int i = 0; i < 100; ++i) {
            if (run_quiet({ "pactl", "info" }, path("pactl.out")) == 0) {
                m_ok = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        m_reason = "pulseaudio did not start: " + read(path("pulseaudio.log.err"));
    }
    ~PulseServer()
    {
        stop_child(m_recorder);
        stop_child(m_daemon);
    }

    bool ok() const { return m_ok; }
    const std::string& reason() const { return m_reason; }
    const std::filesystem::path& dir() const { return m_dir.path(); }
    std::string path(const char* name) const { return (m_dir.path() / name).string(); }

    // parec on the null sink's monitor, signed 16-bit stereo at 44100 Hz.
    bool start_recording()
    {
        m_recorder = spawn_quiet(
            { "parec", "-d", "zub_null.monitor", "--rate=44100", "--channels=2", "--format=s16le" },
            path("recording.raw"));
        return m_recorder > 0;
    }
    std::vector<int16_t> stop_recording()
    {
        stop_child(m_recorder);
        std::string bytes = read(path("recording.raw"));
        return samples_of(bytes);
    }
    // The playback streams the server holds now.
    int streams() const
    {
        if (run_quiet({ "pactl", "list", "short", "sink-inputs" }, path("inputs.out")) != 0)
            return -1;
        std::ifstream in(path("inputs.out"));
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += !line.empty();
        return n;
    }

    static std::vector<int16_t> samples_of(const std::string& bytes)
    {
        std::vector<int16_t> samples(bytes.size() / 2);
        if (!samples.empty())
            std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

private:
    zub::testing::TempDir m_dir;
    zub::testing::ScopedEnv m_runtime;
    zub::testing::ScopedEnv m_home;
    zub::testing::ScopedEnv m_config;
    zub::testing::ScopedEnv m_server;
    pid_t m_daemon { -1 };
    pid_t m_recorder { -1 };
    bool m_ok { false };
    std::string m_reason;
};

inline int peak(const std::vector<int16_t>& samples)
{
    int p = 0;
    for (int16_t s : samples)
        p = std::max(p, std::abs(int(s)));
    return p;
}

}
