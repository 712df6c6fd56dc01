#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <zub/persistence/driver.hpp>
#include <zub/reactive/panic.hpp>

extern char** environ;

namespace zub::persistence::testing {

// A private folder under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zub-persistence-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// What a program printed on its standard output, and how it ended.
struct ProgramOutput {
    std::string out;
    int status { -1 };
};

// Runs a program (no shell) with `input` on its standard input.
inline ProgramOutput run_program(const std::vector<std::string>& argv, const std::string& input = {})
{
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    ProgramOutput result;
    if (spawned != 0) {
        close(to_child[1]);
        close(from_child[0]);
        return result;
    }
    size_t written = 0;
    while (written < input.size()) {
        ssize_t n = write(to_child[1], input.data() + written, input.size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    close(to_child[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(from_child[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, size_t(n));
    close(from_child[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The sqlite3 program's answer to `sql` on a database file (its list mode, one row a line).
inline std::string sqlite3_cli(const std::string& file, const std::string& sql)
{
    ProgramOutput output = run_program({ "sqlite3", "-batch", file }, sql + "\n");
    EXPECT_EQ(output.status, 0) << "sqlite3 failed on: " << sql;
    return output.out;
}

// Sets an environment variable for the length of a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// The text of the panic `f` raises, or "" when it raises none.
template <class F> std::string panic_text(F&& f)
{
    try {
        std::forward<F>(f)();
    } catch (const zub::Panic& panic) {
        return panic.message();
    }
    return "";
}

inline std::unique_ptr<Driver> open_or_fail(DatabaseConfig config)
{
    DbResult<std::unique_ptr<Driver>> driver = open_connection(std::move(config));
    if (!driver) {
        ADD_FAILURE() << driver.error().display();
        return nullptr;
    }
    return std::move(*driver);
}

}
