// Starts the real executable under the test display and drives it from outside: the window is
// found and read with xdotool, <Primary>q is sent to it as a key press, and app.quit is activated
// over the session bus.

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
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <zub/testing/support.hpp>

extern char** environ;

namespace {

using namespace std::chrono_literals;

struct ToolResult {
    int status { -1 };
    std::string out;
};

std::vector<char*> c_strings(std::vector<std::string>& items)
{
    std::vector<char*> out;
    for (std::string& item : items)
        out.push_back(item.data());
    out.push_back(nullptr);
    return out;
}

// Runs a tool found on PATH, without a shell, and answers its exit status and standard output.
ToolResult run_tool(std::vector<std::string> args)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<char*> argv = c_strings(args);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    ToolResult result;
    if (spawned != 0) {
        close(pipe_fds[0]);
        return result;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        result.out.append(buffer, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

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

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

size_t count_of(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// The header bar's height on this display, as the window adds it to the content height.
int header_height()
{
    GtkWidget* header = adw_header_bar_new();
    g_object_ref_sink(header);
    int natural = 0;
    gtk_widget_measure(header, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
    g_object_unref(header);
    return natural < 1 ? 47 : natural;
}

// What a window's own frame adds to its content's width and height on this display (its border and
// padding: a display without compositing gives windows a resize frame there).
std::pair<int, int> window_frame()
{
    GtkWidget* window = adw_window_new();
    GtkStyleContext* style = gtk_widget_get_style_context(window);
    GtkBorder padding {}, border {};
    gtk_style_context_get_padding(style, &padding);
    gtk_style_context_get_border(style, &border);
    gtk_window_destroy(GTK_WINDOW(window));
    return { padding.left + padding.right + border.left + border.right,
        padding.top + padding.bottom + border.top + border.bottom };
}

// One run of the executable with its output in a private folder.
class AppProcess {
public:
    // `command` starts the application (the executable itself unless told otherwise); the variables
    // named in `removed` are left out of its environment.
    AppProcess(std::string app_id, std::vector<std::pair<std::string, std::string>> variables,
        std::vector<std::string> command = { ZUBAPP_PATH }, std::vector<std::string> removed = {})
        : m_app_id(std::move(app_id))
    {
        std::string home = m_home.path().string();
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "ZUB_", 4) != 0 && std::strncmp(*entry, "ZUBSCRIPT_", 10) != 0)
                env.emplace_back(*entry);
        for (const std::string& name : removed)
            std::erase_if(env, [&](const std::string& e) { return e.starts_with(name + "="); });
        variables.insert(variables.begin(),
            { { "ZUB_APP_ID", m_app_id }, { "HOME", home }, { "ZUB_DATA_DIR", home + "/data" },
                { "ZUB_CACHE_DIR", home + "/cache" }, { "ZUB_PREFS_DIR", home + "/prefs" },
                { "XDG_CONFIG_HOME", home + "/config" }, { "XDG_DATA_HOME", home + "/xdg-data" },
                { "XDG_CACHE_HOME", home + "/xdg-cache" }, { "NO_COLOR", "1" } });
        for (const auto& [name, value] : variables) {
            std::string prefix = name + "=";
            std::erase_if(env, [&](const std::string& e) { return e.starts_with(prefix); });
            env.push_back(prefix + value);
        }
        m_log = home + "/zubapp.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv = c_strings(command);
        std::vector<char*> envp = c_strings(env);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~AppProcess()
    {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool started() const { return m_pid > 0; }
    std::string log() const
    {
        std::ifstream in(m_log, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

    // The process's visible top-level window, once it has one. On a display that several test
    // processes share under load, mapping can lag the mount by many seconds; `last_search` keeps
    // what the search found last, for the failure message.
    std::optional<std::string> window(std::string* last_search = nullptr) const
    {
        std::optional<std::string> found;
        wait_until(
            [&] {
                ToolResult r
                    = run_tool({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string(m_pid) });
                std::string id = trimmed(r.out);
                if (last_search)
                    *last_search = "status " + std::to_string(r.status) + ": \"" + id + "\"";
                if (r.status == 0 && !id.empty() && id.find('\n') == std::string::npos)
                    found = id;
                return found.has_value();
            },
            30s);
        return found;
    }

    // The exit status, waiting up to `limit`; none when it has not ended by then.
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

    const std::string& app_id() const { return m_app_id; }

private:
    zub::testing::TempDir m_home;
    std::string m_app_id;
    std::string m_log;
    pid_t m_pid { 0 };
    std::optional<int> m_status;
};

enum class Quit { PrimaryQ, QuitAction };

struct LaunchCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> variables;
    std::string title;
    Quit quit;
    // How the mount of the first window finds the text direction and the colour scheme.
    std::string mounted;
};

class LaunchTest : public ::testing::TestWithParam<LaunchCase> {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(gtk_init_check()) << "no display";
        adw_init();
    }
};

TEST_P(LaunchTest, OpensTheTitledWindowLogsThePhasesAndQuitsCleanly)
{
    const LaunchCase& c = GetParam();
    static int round = 0;
    std::string app_id = "org.zub.LaunchTest.p" + std::to_string(getpid()) + "r" + std::to_string(++round);
    std::vector<std::pair<std::string, std::string>> variables { { "ZUB_LOG", "debug" },
        { "ZUB_WINDOW", "800x600" } };
    variables.insert(variables.end(), c.variables.begin(), c.variables.end());
    AppProcess app(app_id, variables);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(wait_until([&] { return app.logged("lifecycle: DidLaunch"); }, 20s)) << app.log();

    std::string last_search;
    std::optional<std::string> window = app.window(&last_search);
    ASSERT_TRUE(window) << "xdotool search gave " << last_search << "\n" << app.log();
    EXPECT_EQ(trimmed(run_tool({ "xdotool", "getwindowname", *window }).out), c.title);
    std::string geometry = run_tool({ "xdotool", "getwindowgeometry", *window }).out;
    // The content is the size asked for; the header bar and the window's frame come around it. A
    // right-to-left layout reaches the content's right edge, so a content narrower than the layout
    // would widen the window.
    auto [frame_width, frame_height] = window_frame();
    std::string size = "Geometry: " + std::to_string(800 + frame_width) + "x"
        + std::to_string(600 + header_height() + frame_height) + "\n";
    EXPECT_NE(geometry.find(size), std::string::npos) << geometry;

    auto quitting = [&] { return app.logged("lifecycle: WillTerminate") || app.wait_exit(0ms).has_value(); };
    if (c.quit == Quit::PrimaryQ) {
        // Sent to the window itself, so no other window on the display can take the keys. On a
        // loaded display the window can be visible before it takes keys, and a key sent then is
        // lost: the shortcut is sent again while the application has not begun to quit. Quitting
        // runs once however often it is asked for, which the log check below holds it to.
        // Without a window manager nothing gives the window the keyboard focus, so the test does,
        // each round, in case another test's window took it in between.
        auto give_up = std::chrono::steady_clock::now() + 45s;
        int rounds = 0;
        do {
            ++rounds;
            run_tool({ "xdotool", "windowfocus", *window });
            // The window goes before the application logs that it terminates, so a shortcut sent
            // again once the first was taken can find no window: that is the quit under way.
            if (run_tool({ "xdotool", "key", "--window", *window, "ctrl+q" }).status != 0
                && !wait_until(quitting, 15s))
                ADD_FAILURE() << "ctrl+q could not be sent to window " << *window;
        } while (!wait_until(quitting, 3s) && std::chrono::steady_clock::now() < give_up);
        EXPECT_TRUE(quitting()) << "ctrl+q sent " << rounds << " times and never taken\n" << app.log();
    } else {
        std::string path = "/" + app_id;
        std::replace(path.begin(), path.end(), '.', '/');
        ToolResult call = run_tool({ "gdbus", "call", "--session", "--dest", app_id, "--object-path", path,
            "--method", "org.gtk.Actions.Activate", "quit", "[]", "{}" });
        EXPECT_EQ(call.status, 0) << call.out;
    }
    // Generous, for a loaded machine: a prompt exit ends the wait at once. The waits together stay
    // well inside the test's time limit, so a failure reports the log rather than a timeout.
    EXPECT_EQ(app.wait_exit(30s), std::optional<int>(0)) << app.log();

    std::string log = app.log();
    const std::string sequence[]
        = { "INFO  zubapp: lifecycle: WillLaunch\n", "INFO  zubapp: lifecycle: DidLaunch\n",
              "INFO  zubapp: lifecycle: WillTerminate\n", "Clean exit for Vitrello v0.6.1" };
    size_t previous = 0;
    for (const std::string& line : sequence) {
        SCOPED_TRACE(line);
        EXPECT_EQ(count_of(log, line), 1u) << log;
        size_t at = log.find(line);
        EXPECT_GE(at, previous) << log;
        previous = at == std::string::npos ? previous : at;
    }
    EXPECT_EQ(count_of(log, "main window mounted at 800 x 600, " + c.mounted + "\n"), 1u) << log;
    EXPECT_EQ(log.find("panic"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Runs, LaunchTest,
    ::testing::Values(LaunchCase { "english_primary_q", { { "ZUB_LOCALE", "en" } }, "Vitrello",
                          Quit::PrimaryQ, "left-to-right, light scheme" },
        LaunchCase { "arabic_dark_quit_action", { { "ZUB_LOCALE", "ar" }, { "ZUB_THEME", "dark" } },
            "\xD9\x81\xD9\x8A\xD8\xAA\xD8\xB1\xD9\x8A\xD9\x84\xD9\x88", Quit::QuitAction,
            "right-to-left, dark scheme" }),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

// `make run` starts the application through scripts/run-app: without a display it runs it under a
// display server of its own, where it opens its window, and it still quits cleanly when asked.
TEST(MakeRun, WithoutADisplayTheApplicationRunsUnderItsOwnDisplayServer)
{
    std::string app_id = "org.zub.LaunchTest.p" + std::to_string(getpid()) + "run";
    AppProcess app(app_id, { { "ZUB_LOG", "debug" } }, { RUN_APP_SCRIPT, ZUBAPP_BUILD_DIR },
        { "DISPLAY", "WAYLAND_DISPLAY" });
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(wait_until([&] { return app.logged("lifecycle: DidLaunch"); }, 30s)) << app.log();
    EXPECT_TRUE(app.logged("run-app: no display; running zubapp under xvfb-run.")) << app.log();
    // The mount logs its size after DidLaunch.
    EXPECT_TRUE(wait_until([&] { return app.logged("main window mounted at 1000 x 720"); }, 30s))
        << app.log();

    std::string path = "/" + app_id;
    std::replace(path.begin(), path.end(), '.', '/');
    ToolResult call = run_tool({ "gdbus", "call", "--session", "--dest", app_id, "--object-path", path,
        "--method", "org.gtk.Actions.Activate", "quit", "[]", "{}" });
    EXPECT_EQ(call.status, 0) << call.out;
    EXPECT_EQ(app.wait_exit(60s), std::optional<int>(0)) << app.log();
    EXPECT_EQ(count_of(app.log(), "Clean exit for Vitrello v0.6.1"), 1u) << app.log();
}

}
