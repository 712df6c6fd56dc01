// Starts the real executable under the test display and drives it from outside: the window is
// found and read with xdotool, <Primary>q is sent to it as a key press, and app.quit is activated
// over the session bus; automation clients drive it over its loopback port.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <zub/testing/private_display.hpp>
#include <zub/testing/processes.hpp>
#include <zub/testing/support.hpp>

extern char** environ;

namespace {

using namespace std::chrono_literals;

using zub::testing::CommandResult;
using zub::testing::poll_until;
using zub::testing::run_tool;
using zub::testing::trimmed;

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

// The menu bar's height on this display: the application shows the standard menus, and the window
// adds the bar to the content height as it adds the header bar.
int menu_bar_height()
{
    GMenu* menus = g_menu_new();
    GMenu* edit = g_menu_new();
    g_menu_append(edit, "Copy", "app.copy");
    g_menu_append_submenu(menus, "Edit", G_MENU_MODEL(edit));
    GtkWidget* bar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(menus));
    g_object_ref_sink(bar);
    int natural = 0;
    gtk_widget_measure(bar, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
    g_object_unref(bar);
    g_object_unref(edit);
    g_object_unref(menus);
    return natural;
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

struct DecodedPng {
    int width { 0 };
    int height { 0 };
    int colours { 0 };
};

// A PNG file decoded by GDK's loader, with the size `file` reads from its header agreeing, and how
// many distinct colours it has; none when either cannot read it.
std::optional<DecodedPng> decode_png(const std::string& path)
{
    GError* error = nullptr;
    GdkTexture* texture = gdk_texture_new_from_filename(path.c_str(), &error);
    if (!texture) {
        g_clear_error(&error);
        return std::nullopt;
    }
    int width = gdk_texture_get_width(texture);
    int height = gdk_texture_get_height(texture);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    gdk_texture_download(texture, reinterpret_cast<guchar*>(pixels.data()), size_t(width) * 4);
    g_object_unref(texture);
    std::string described = run_tool({ "file", "-b", path }).output;
    std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (described.find("PNG image data, " + size) == std::string::npos)
        return std::nullopt;
    std::sort(pixels.begin(), pixels.end());
    int colours = int(std::unique(pixels.begin(), pixels.end()) - pixels.begin());
    return DecodedPng { width, height, colours };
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
        m_process.emplace(std::move(command), std::move(env), home + "/zubapp.log");
    }

    bool started() const { return m_process->started(); }
    std::string log() const { return m_process->log(); }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

    // The process's visible top-level window, once it has one. On a display that several test
    // processes share under load, mapping can lag the mount by many seconds; `last_search` keeps
    // what the search found last, for the failure message.
    std::optional<std::string> window(std::string* last_search = nullptr) const
    {
        std::optional<std::string> found;
        poll_until(
            [&] {
                zub::testing::WindowSearch search = zub::testing::find_visible_windows(m_process->pid());
                if (last_search) {
                    std::string ids;
                    for (const std::string& id : search.ids)
                        ids += (ids.empty() ? "" : "\n") + id;
                    *last_search = "status " + std::to_string(search.status) + ": \"" + ids + "\"";
                }
                if (search.status == 0 && search.ids.size() == 1 && !search.ids[0].empty())
                    found = search.ids[0];
                return found.has_value();
            },
            30s);
        return found;
    }

    // The exit status, waiting up to `limit`; none when it has not ended by then.
    std::optional<int> wait_exit(std::chrono::milliseconds limit) { return m_process->wait_exit(limit); }

    const std::string& app_id() const { return m_app_id; }
    pid_t pid() const { return m_process->pid(); }

private:
    zub::testing::TempDir m_home;
    std::string m_app_id;
    std::optional<zub::testing::ChildProcess> m_process;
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
    // Autodrive takes a snapshot of the window's content once the window has painted.
    zub::testing::TempDir shots;
    std::string shot = shots.file("window:content.png");
    std::vector<std::pair<std::string, std::string>> variables { { "ZUB_LOG", "debug" },
        { "ZUB_WINDOW", "800x600" }, { "ZUB_AUTODRIVE", "shot:" + shot } };
    variables.insert(variables.end(), c.variables.begin(), c.variables.end());
    // Keys typed on the shared display land in whichever test's window has the focus then: a run
    // that types gets an X server of its own, which the application and every xdotool call below use.
    std::optional<zub::testing::PrivateDisplay> own_display;
    std::optional<zub::testing::ScopedEnv> display_variable;
    if (c.quit == Quit::PrimaryQ) {
        own_display.emplace("1280x1024x24");
        ASSERT_FALSE(own_display->name().empty()) << "no private X server";
        display_variable.emplace("DISPLAY", own_display->name());
    }
    AppProcess app(app_id, variables);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(poll_until([&] { return app.logged("lifecycle: DidLaunch"); }, 20s)) << app.log();

    std::string last_search;
    std::optional<std::string> window = app.window(&last_search);
    ASSERT_TRUE(window) << "xdotool search gave " << last_search << "\n" << app.log();
    EXPECT_EQ(zub::testing::window_name(*window), c.title);
    std::string geometry = run_tool({ "xdotool", "getwindowgeometry", *window }).output;
    // The content is the size asked for; the header bar, the menu bar and the window's frame come
    // around it. A right-to-left layout reaches the content's right edge, so a content narrower
    // than the layout would widen the window.
    auto [frame_width, frame_height] = window_frame();
    std::string size = "Geometry: " + std::to_string(800 + frame_width) + "x"
        + std::to_string(600 + header_height() + menu_bar_height() + frame_height) + "\n";
    EXPECT_NE(geometry.find(size), std::string::npos) << geometry;

    // The snapshot decodes to the content's size and shows more than one colour (the title). It is
    // written while the test looks, so a file that does not decode yet is read again.
    std::optional<DecodedPng> decoded;
    EXPECT_TRUE(poll_until(
        [&] {
            decoded = std::filesystem::exists(shot) ? decode_png(shot) : std::nullopt;
            return decoded.has_value();
        },
        20s))
        << "no snapshot that decodes as PNG\n"
        << app.log();
    if (decoded) {
        EXPECT_EQ(decoded->width, 800);
        EXPECT_EQ(decoded->height, 600);
        EXPECT_GT(decoded->colours, 1) << "a snapshot of one colour shows nothing of the window";
    }
    EXPECT_EQ(app.log().find("snapshot failed"), std::string::npos) << app.log();

    auto quitting = [&] { return app.logged("lifecycle: WillTerminate") || app.wait_exit(0ms).has_value(); };
    if (c.quit == Quit::PrimaryQ) {
        // On a loaded machine the window can be visible before it takes keys, and a key sent then
        // is lost: the shortcut is sent again while the application has not begun to quit.
        // Quitting runs once however often it is asked for, which the log check below holds it to.
        // Without a window manager nothing gives the window the keyboard focus, so the test does.
        auto give_up = std::chrono::steady_clock::now() + 45s;
        int rounds = 0;
        do {
            ++rounds;
            run_tool({ "xdotool", "windowfocus", *window });
            // The window goes before the application logs that it terminates, so a shortcut sent
            // again once the first was taken can find no window: that is the quit under way.
            if (run_tool({ "xdotool", "key", "--window", *window, "ctrl+q" }).status != 0
                && !poll_until(quitting, 15s))
                ADD_FAILURE() << "ctrl+q could not be sent to window " << *window;
        } while (!poll_until(quitting, 3s) && std::chrono::steady_clock::now() < give_up);
        EXPECT_TRUE(quitting()) << "ctrl+q sent " << rounds << " times and never taken\n" << app.log();

    } else {
        std::string path = "/" + app_id;
        std::replace(path.begin(), path.end(), '.', '/');
        CommandResult call = run_tool({ "gdbus", "call", "--session", "--dest", app_id, "--object-path", path,
            "--method", "org.gtk.Actions.Activate", "quit", "[]", "{}" });
        EXPECT_EQ(call.status, 0) << call.output;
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
// A port no one listens on now: the system's pick for a socket that is closed again.
uint16_t free_loopback_port()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The application started with a port and a token serves automation steps from an outside client.
TEST(AgentLaunch, TheApplicationAnswersStepsOnTheLoopbackPortItWasGiven)
{
    std::string app_id = "org.zub.AgentLaunch.p" + std::to_string(getpid());
    std::string port = std::to_string(free_loopback_port());
    AppProcess app(app_id, { { "ZUBSCRIPT_PORT", "+" + port }, { "ZUBSCRIPT_TOKEN", "launch-token" } });
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(poll_until([&] { return app.logged("lifecycle: DidLaunch"); }, 20s)) << app.log();
    std::string requests
        = R"({"token":"launch-token","step":{"op":"memory_usage"}})"
          "\n"
          R"({"token":"wrong","step":{"op":"memory_usage"}})"
          "\n"
          R"({"token":"launch-token","step":{"op":"wait_for","id":"no_such_id","timeout_secs":0.2}})"
          "\n";
    // The agent binds its port shortly after the start; the client tries until it connects.
    CommandResult replies;
    poll_until(
        [&] {
            replies = run_tool({ "python3", SCRIPT_CLIENT, port }, requests);
            return replies.status == 0;
        },
        20s);
    ASSERT_EQ(replies.status, 0) << replies.output << app.log();
    EXPECT_EQ(count_of(replies.output, "\n"), 3u) << replies.output;
    EXPECT_NE(replies.output.find(R"("data":{"bytes":)"), std::string::npos) << replies.output;
    EXPECT_NE(replies.output.find(R"({"ok":false,"error":"bad token")"), std::string::npos) << replies.output;
    EXPECT_NE(
        replies.output.find(R"("error":"no element \"no_such_id\"","retryable":true)"), std::string::npos)
        << replies.output;
    EXPECT_TRUE(app.logged("Memory usage: ")) << app.log();
    EXPECT_EQ(app.log().find("launch-token"), std::string::npos) << "the token reached the log";
}

// ZUB_RECORD: the recording begins at the start, so the file holds the empty flow as soon as the
// application has launched, and PyYAML reads it.
TEST(RecordLaunch, TheRecordFileHoldsTheEmptyFlowRightAfterTheStart)
{
    zub::testing::TempDir records;
    std::string path = records.file("r.yaml");
    std::string app_id = "org.zub.RecordLaunch.p" + std::to_string(getpid());
    AppProcess app(app_id, { { "ZUB_RECORD", path } });
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(poll_until([&] { return app.logged("lifecycle: DidLaunch"); }, 20s)) << app.log();
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "flow: []\n") << app.log();
    CommandResult read
        = run_tool({ "python3", "-c",
                       "import json, sys, yaml; print(json.dumps(yaml.safe_load(open(sys.argv[1]))))", path },
            "");
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_NE(read.output.find(R"({"flow": []})"), std::string::npos) << read.output;
    EXPECT_EQ(app.log().find("could not write the recording"), std::string::npos) << app.log();
}

// Without a token nothing listens: the application says why and runs on without an agent.
TEST(AgentLaunch, AnEmptyTokenOpensNoPort)
{
    std::string app_id = "org.zub.AgentLaunchEmpty.p" + std::to_string(getpid());
    uint16_t port = free_loopback_port();
    AppProcess app(app_id, { { "ZUBSCRIPT_PORT", std::to_string(port) }, { "ZUBSCRIPT_TOKEN", "" } });
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(poll_until([&] { return app.logged("lifecycle: DidLaunch"); }, 20s)) << app.log();
    EXPECT_TRUE(app.logged("ZUBSCRIPT_TOKEN is empty")) << app.log();
    // An agent would listen 300 ms after the start; well after that the port is still closed.
    std::this_thread::sleep_for(1s);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Lists "role<TAB>name" of every node of the accessible tree of the application whose process id
// is argv[1], as an assistive technology reads it over AT-SPI, once that tree holds a menu bar with
// a Help menu. Exits 3 when it never does.
constexpr const char* MENU_BAR_READER = R"(
import sys, time
import pyatspi
pid = int(sys.argv[1])
def walk(node, out, depth):
    if node is None or depth > 64:
        return
    try:
        out.append(node.getRoleName() + "\t" + (node.name or ""))
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        walk(node.getChildAtIndex(i), out, depth + 1)
deadline = time.time() + 60
while time.time() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        out = []
        walk(app, out, 0)
        if any(line.startswith("menu bar") for line in out) and any(line.endswith("\tHelp") for line in out):
            print("\n".join(out))
            sys.exit(0)
    time.sleep(0.2)
sys.exit(3)
)";

// The running application's window shows the standard menus in its menu bar, as an assistive
// technology reads them: Edit, View and Help, in this order.
TEST(StandardMenus, TheRunningApplicationsMenuBarHoldsTheStandardMenus)
{
    std::string app_id = "org.zub.StandardMenus.p" + std::to_string(getpid());
    AppProcess app(app_id, { { "ZUB_LOCALE", "en" } });
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(poll_until([&] { return app.logged("lifecycle: DidLaunch"); }, 30s)) << app.log();
    std::string pid = std::to_string(app.pid());
    CommandResult tree = run_tool({ "/usr/bin/python3", "-c", MENU_BAR_READER, pid });
    EXPECT_EQ(tree.status, 0) << tree.output << app.log();
    std::vector<size_t> places;
    for (const char* title : { "\tEdit\n", "\tView\n", "\tHelp\n" }) {
        size_t at = tree.output.find(title);
        EXPECT_NE(at, std::string::npos) << title << " missing from\n" << tree.output;
        places.push_back(at);
    }
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << tree.output;

    std::string path = "/" + app_id;
    std::replace(path.begin(), path.end(), '.', '/');
    CommandResult call = run_tool({ "gdbus", "call", "--session", "--dest", app_id, "--object-path", path,
        "--method", "org.gtk.Actions.Activate", "quit", "[]", "{}" });
    EXPECT_EQ(call.status, 0) << call.output;
    EXPECT_EQ(app.wait_exit(30s), std::optional<int>(0)) << app.log();
}

TEST(MakeRun, WithoutADisplayTheApplicationRunsUnderItsOwnDisplayServer)
{
    std::string app_id = "org.zub.LaunchTest.p" + std::to_string(getpid()) + "run";
    AppProcess app(app_id, { { "ZUB_LOG", "debug" } }, { RUN_APP_SCRIPT, ZUBAPP_BUILD_DIR },
        { "DISPLAY", "WAYLAND_DISPLAY" });
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(poll_until([&] { return app.logged("lifecycle: DidLaunch"); }, 30s)) << app.log();
    EXPECT_TRUE(app.logged("run-app: no display; running zubapp under xvfb-run.")) << app.log();
    // The mount logs its size after DidLaunch.
    EXPECT_TRUE(poll_until([&] { return app.logged("main window mounted at 1000 x 720"); }, 30s))
        << app.log();

    std::string path = "/" + app_id;
    std::replace(path.begin(), path.end(), '.', '/');
    CommandResult call = run_tool({ "gdbus", "call", "--session", "--dest", app_id, "--object-path", path,
        "--method", "org.gtk.Actions.Activate", "quit", "[]", "{}" });
    EXPECT_EQ(call.status, 0) << call.output;
    EXPECT_EQ(app.wait_exit(60s), std::optional<int>(0)) << app.log();
    EXPECT_EQ(count_of(app.log(), "Clean exit for Vitrello v0.6.1"), 1u) << app.log();
}

}

namespace {

// The replies of the agent of `app` (listening on `port`) to the request lines, one per line.
CommandResult agent_replies(const std::string& port, const std::vector<std::string>& steps)
{
    std::string requests;
    for (const std::string& step : steps)
        requests += R"({"token":"nav-token","step":)" + step + "}\n";
    CommandResult replies;
    poll_until(
        [&] {
            replies = run_tool({ "python3", SCRIPT_CLIENT, port }, requests);
            return replies.status == 0;
        },
        20s);
    return replies;
}

// Whether a reply line says the step succeeded.
bool succeeded(const std::string& reply) { return reply.find(R"("ok":true)") != std::string::npos; }

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// The text stored under `key` in the preferences store of the folder, read by python3.
std::string stored_preference(const std::filesystem::path& folder, const std::string& key)
{
    CommandResult read = run_tool({ "python3", "-c",
        "import os, sys\n"
        "for name in os.listdir(sys.argv[1]):\n"
        "    for line in open(os.path.join(sys.argv[1], name), encoding='utf-8'):\n"
        "        k, _, v = line.rstrip('\\n').partition('=')\n"
        "        if k == sys.argv[2]: print(v)\n",
        folder.string(), key });
    return trimmed(read.output);
}

void quit(AppProcess& app)
{
    std::string path = "/" + app.app_id();
    std::replace(path.begin(), path.end(), '.', '/');
    CommandResult call = run_tool({ "gdbus", "call", "--session", "--dest", app.app_id(), "--object-path",
        path, "--method", "org.gtk.Actions.Activate", "quit", "[]", "{}" });
    EXPECT_EQ(call.status, 0) << call.output;
    EXPECT_EQ(app.wait_exit(30s), std::optional<int>(0)) << app.log();
}

}

// A deep link opens Grid, which shows its tabs on GTK; the selection is stored, and the next start
// without a link comes back to it; a link that names no page leaves the start page and says so.
TEST(NavigationLaunch, ADeepLinkOpensGridAndTheNextStartRestoresIt)
{
    zub::testing::TempDir prefs;
    std::string app_id = "org.zub.NavigationLaunch.p" + std::to_string(getpid());
    {
        std::string port = std::to_string(free_loopback_port());
        AppProcess app(app_id,
            { { "ZUB_DEEPLINK", "grid" }, { "ZUB_PREFS_DIR", prefs.path().string() },
                { "ZUBSCRIPT_PORT", port }, { "ZUBSCRIPT_TOKEN", "nav-token" } });
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(poll_until([&] { return app.logged("lifecycle: DidLaunch"); }, 30s)) << app.log();
        CommandResult replies = agent_replies(port,
            { R"({"op":"wait_for","id":"grid_tabs","timeout_secs":20})",
                R"({"op":"assert_route","route":"grid/basics"})",
                R"({"op":"wait_for","id":"grid_stack","timeout_secs":0.3})" });
        ASSERT_EQ(replies.status, 0) << replies.output << app.log();
        std::vector<std::string> got = lines_of(replies.output);
        ASSERT_EQ(got.size(), 3u) << replies.output;
        EXPECT_TRUE(succeeded(got[0])) << got[0];
        EXPECT_TRUE(succeeded(got[1])) << got[1];
        EXPECT_NE(got[2].find(R"("error":"no element \"grid_stack\"")"), std::string::npos) << got[2];
        quit(app);
        EXPECT_EQ(app.log().find("did not match a route"), std::string::npos) << app.log();
    }
    EXPECT_EQ(stored_preference(prefs.path(), "zub.nav.nav.section"), "grid");
    {
        std::string port = std::to_string(free_loopback_port());
        AppProcess app(app_id,
            { { "ZUB_PREFS_DIR", prefs.path().string() }, { "ZUBSCRIPT_PORT", port },
                { "ZUBSCRIPT_TOKEN", "nav-token" } });
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(poll_until([&] { return app.logged("lifecycle: DidLaunch"); }, 30s)) << app.log();
        // Restored, then driven to another destination of the sidebar by its route word.
        CommandResult replies = agent_replies(port,
            { R"({"op":"wait_for","id":"grid_tabs","timeout_secs":20})",
                R"({"op":"assert_route","route":"grid/basics"})", R"({"op":"navigate","route":"stack"})",
                R"({"op":"wait_for","id":"demo_stack","timeout_secs":20})",
                R"({"op":"assert_route","route":"stack"})", R"({"op":"navigate","route":"Stack"})",
                R"({"op":"assert_route","route":"stack"})" });
        std::vector<std::string> got = lines_of(replies.output);
        ASSERT_EQ(got.size(), 7u) << replies.output << app.log();
        for (size_t i : { 0, 1, 2, 3, 4, 6 })
            EXPECT_TRUE(succeeded(got[i])) << got[i];
        EXPECT_NE(got[5].find(R"("error":"no route \"Stack\"")"), std::string::npos) << got[5];
        quit(app);
        EXPECT_EQ(stored_preference(prefs.path(), "zub.nav.nav.section"), "stack");
    }
    {
        zub::testing::TempDir fresh;
        std::string port = std::to_string(free_loopback_port());
        AppProcess app(app_id + "u",
            { { "ZUB_DEEPLINK", "no-such-page" }, { "ZUB_PREFS_DIR", fresh.path().string() },
                { "ZUBSCRIPT_PORT", port }, { "ZUBSCRIPT_TOKEN", "nav-token" } });
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(poll_until([&] { return app.logged("did not match a route"); }, 30s)) << app.log();
        EXPECT_TRUE(app.logged("launch deep link no-such-page did not match a route")) << app.log();
        CommandResult replies = agent_replies(port,
            { R"({"op":"wait_for","id":"nav","timeout_secs":20})",
                R"({"op":"assert_route","route":"about"})" });
        std::vector<std::string> got = lines_of(replies.output);
        ASSERT_EQ(got.size(), 2u) << replies.output << app.log();
        EXPECT_TRUE(succeeded(got[0])) << got[0];
        EXPECT_TRUE(succeeded(got[1])) << got[1] << app.log();
        quit(app);
    }
}

// In the application of process argv[1], presses the button named "Add tab" through its accessible
// action and waits for a tab named tab-3, then presses "Remove tab" twice and waits until only the
// tab alpha is left; prints what it saw at each step and exits 3 when a step never comes.
constexpr const char* RUN_TIME_TABS_DRIVER = R"(
import sys, time
import pyatspi
pid = int(sys.argv[1])
def walk(node, out, depth):
    if node is None or depth > 64:
        return
    try:
        out.append((node.getRoleName(), node.name or "", node))
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        walk(node.getChildAtIndex(i), out, depth + 1)
def nodes():
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                out = []
                walk(app, out, 0)
                return out
        except Exception:
            continue
    return []
def wait(condition, what):
    deadline = time.time() + 30
    while time.time() < deadline:
        found = nodes()
        if condition(found):
            print(what)
            return found
        time.sleep(0.2)
    print("never " + what)
    sys.exit(3)
def names(found):
    return [name for role, name, node in found if role == "label"]
def press(found, title):
    for role, name, node in found:
        if role == "push button" and name == title:
            node.queryAction().doAction(0)
            return
    print("no button " + title)
    sys.exit(3)
found = wait(lambda f: any(r == "push button" and n == "Add tab" for r, n, _ in f), "buttons shown")
press(found, "Add tab")
found = wait(lambda f: "tab-3" in names(f) and "beta" in names(f), "tab-3 added")
press(found, "Remove tab")
found = wait(lambda f: "tab-3" not in names(f) and "beta" in names(f), "tab-3 removed")
press(found, "Remove tab")
wait(lambda f: "beta" not in names(f) and "alpha" in names(f), "beta removed")
)";

// The tabs page's run-time tabs grow and shrink as the user presses Add and Remove on the real
// buttons.
TEST(NavigationLaunch, TheRunTimeTabsFollowTheirAddAndRemoveButtons)
{
    zub::testing::TempDir prefs;
    std::string app_id = "org.zub.NavigationTabs.p" + std::to_string(getpid());
    AppProcess app(app_id,
        { { "ZUB_LOCALE", "en" }, { "ZUB_DEEPLINK", "tabs/two" },
            { "ZUB_PREFS_DIR", prefs.path().string() } });
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(poll_until([&] { return app.logged("lifecycle: DidLaunch"); }, 30s)) << app.log();
    CommandResult run
        = run_tool({ "/usr/bin/python3", "-c", RUN_TIME_TABS_DRIVER, std::to_string(app.pid()) });
    EXPECT_EQ(run.status, 0) << run.output << app.log();
    EXPECT_EQ(run.output, "buttons shown\ntab-3 added\ntab-3 removed\nbeta removed\n");
    quit(app);
}

// Prints the names of every node of the accessible tree of the process argv[1] once the tree holds
// a node named argv[2]; exits 3 when it never does.
constexpr const char* NAME_READER = R"(
import sys, time
import pyatspi
pid, wanted = int(sys.argv[1]), sys.argv[2]
def walk(node, out, depth):
    if node is None or depth > 64:
        return
    try:
        out.append(node.name or "")
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        walk(node.getChildAtIndex(i), out, depth + 1)
deadline = time.time() + 60
while time.time() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        out = []
        walk(app, out, 0)
        if wanted in out:
            print("\n".join(out))
            sys.exit(0)
    time.sleep(0.2)
sys.exit(3)
)";

// An assistive technology reaches every destination of the sidebar by its name.
TEST(NavigationLaunch, AnAccessibilityWalkReachesEverySidebarDestination)
{
    std::string app_id = "org.zub.NavigationWalk.p" + std::to_string(getpid());
    AppProcess app(app_id, { { "ZUB_LOCALE", "en" } });
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(poll_until([&] { return app.logged("lifecycle: DidLaunch"); }, 30s)) << app.log();
    CommandResult walk
        = run_tool({ "/usr/bin/python3", "-c", NAME_READER, std::to_string(app.pid()), "Crash reporting" });
    ASSERT_EQ(walk.status, 0) << walk.output << app.log();
    std::vector<std::string> names = lines_of(walk.output);
    const char* destinations[] = { "About", "Controls", "Text fields", "Text", "Text areas", "Dates", "Focus",
        "Keyboard", "Cursors", "Layout", "Split view", "Grid", "Stack", "Tabs", "Pager", "Menus & commands",
        "Feedback", "Toolbars", "Content list", "List", "Feeds", "Drag and drop", "Tree", "Model", "Query",
        "Canvas", "Styles", "Charts", "Animation", "Physics", "Gestures", "Images", "Resources", "Media",
        "Animation files", "Map", "Web content", "System", "Network", "Notifications & badges",
        "Speech & haptics", "Files & storage", "Security", "Sign-in", "Localization", "Scripting", "Tweaks",
        "Benchmark", "Crash reporting" };
    for (const char* name : destinations)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " not reached";
    for (const char* absent : { "Push messages", "Camera" })
        EXPECT_EQ(std::find(names.begin(), names.end(), absent), names.end()) << absent;
    quit(app);
}

namespace {

// Two outside clients of the agent on port argv[1] with token argv[2]. The first waits for the
// sidebar row of argv[3], then sends its steps in one write and reads one reply line per step; the
// second connects and sends its request while the first is being served. Prints the first's
// replies, whether the second had a reply before the first closed, and the second's reply, as JSON.
constexpr const char* TWO_CLIENTS = R"(
import json, select, socket, sys, time
port, token, row = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def connect():
    deadline = time.time() + 20
    while True:
        try:
            connection = socket.create_connection(("127.0.0.1", port), timeout=60)
            connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            return connection
        except OSError:
            if time.time() > deadline:
                raise
            time.sleep(0.05)
def line(step):
    return (json.dumps({"token": token, "step": step}) + "\n").encode()
first = connect()
first_replies = first.makefile("rb")
first.sendall(line({"op": "wait_for", "id": row, "timeout_secs": 20}))
replies = [json.loads(first_replies.readline())]
second = connect()
second.sendall(line({"op": "memory_usage"}))
steps = [
    {"op": "tap", "id": row},
    {"op": "assert_route", "route": "drag-drop"},
    {"op": "assert_route", "route": "about"},
    {"op": "toolbar", "item": "zub::search", "text": "drag"},
    {"op": "assert_missing", "id": "sidebar:item%3Agrid"},
    {"op": "wait_for", "id": row, "timeout_secs": 5},
]
first.sendall(b"".join(line(step) for step in steps))
for _ in steps:
    replies.append(json.loads(first_replies.readline()))
early = bool(select.select([second], [], [], 0)[0])
# The socket closes with its last file object.
first_replies.close()
first.close()
second_reply = json.loads(second.makefile("rb").readline())
print(json.dumps({"first": replies, "second_early": early, "second": second_reply}))
)";

// Prints "selected<TAB>name" for every list item of the accessible tree of process argv[1] that
// holds a label, once the list item holding the label argv[2] is selected; exits 3 when it never is.
constexpr const char* SELECTED_ROWS_READER = R"(
import sys, time
import pyatspi
pid, wanted = int(sys.argv[1]), sys.argv[2]
def walk(node, out, depth):
    if node is None or depth > 64:
        return
    try:
        role = node.getRoleName()
        count = node.childCount
        children = [node.getChildAtIndex(i) for i in range(count)]
        if role == "list item":
            for child in children:
                if child is not None and child.getRoleName() == "label":
                    out.append((node.getState().contains(pyatspi.STATE_SELECTED), child.name or ""))
    except Exception:
        return
    for child in children:
        walk(child, out, depth + 1)
deadline = time.time() + 60
while time.time() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        out = []
        walk(app, out, 0)
        if (True, wanted) in out:
            print("\n".join(("selected" if chosen else "-") + "\t" + name for chosen, name in out))
            sys.exit(0)
    time.sleep(0.2)
sys.exit(3)
)";

}

// An outside client drives the running application by element ids: it waits for a sidebar row,
// taps it, and the application shows that page with the row selected in the GTK sidebar; each
// request gets one reply line, in order, and a second client is served once the first has gone.
TEST(AgentLaunch, AnOutsideClientTapsASidebarRowByItsIdAndASecondClientWaitsItsTurn)
{
    std::string app_id = "org.zub.AgentSidebar.p" + std::to_string(getpid());
    std::string port = std::to_string(free_loopback_port());
    AppProcess app(app_id,
        { { "ZUB_LOCALE", "en" }, { "ZUBSCRIPT_PORT", port }, { "ZUBSCRIPT_TOKEN", "sidebar-token" } });
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(poll_until([&] { return app.logged("lifecycle: DidLaunch"); }, 30s)) << app.log();
    CommandResult run
        = run_tool({ "python3", "-c", TWO_CLIENTS, port, "sidebar-token", "sidebar:item%3Adrag-drop" });
    ASSERT_EQ(run.status, 0) << run.output << app.log();
    nlohmann::json result = nlohmann::json::parse(trimmed(run.output), nullptr, false);
    ASSERT_TRUE(result.is_object()) << run.output;
    const nlohmann::json& first = result["first"];
    ASSERT_EQ(first.size(), 7u) << run.output;
    struct Expected {
        const char* step;
        bool ok;
        const char* evidence;
        const char* error;
    };
    const Expected expected[] = {
        { "wait_for", true, "observed", nullptr },
        { "tap", true, "interaction", nullptr },
        { "assert_route drag-drop", true, nullptr, nullptr },
        { "assert_route about", false, nullptr, "expected route \"about\", current Some(\"drag-drop\")" },
        { "toolbar search", true, nullptr, nullptr },
        { "assert_missing grid", true, "negative", nullptr },
        { "wait_for after the search", true, "observed", nullptr },
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const nlohmann::json& reply = first[i];
        EXPECT_EQ(reply.value("ok", !expected[i].ok), expected[i].ok) << expected[i].step << ": " << reply;
        if (expected[i].evidence) {
            EXPECT_EQ(reply.value("id_evidence", nlohmann::json()),
                nlohmann::json::array({ { { "family", "sidebar" }, { "class", expected[i].evidence } } }))
                << expected[i].step << ": " << reply;
        }
        if (expected[i].error) {
            EXPECT_EQ(reply.value("error", ""), expected[i].error) << expected[i].step;
        }
    }
    EXPECT_FALSE(result["second_early"].get<bool>()) << "the second client was served beside the first";
    EXPECT_EQ(result["second"].value("ok", false), true) << result["second"];
    EXPECT_TRUE(result["second"]["data"].contains("bytes")) << result["second"];

    // The GTK sidebar shows the tapped row selected, and only that one.
    CommandResult rows = run_tool(
        { "/usr/bin/python3", "-c", SELECTED_ROWS_READER, std::to_string(app.pid()), "Drag and drop" });
    ASSERT_EQ(rows.status, 0) << rows.output << app.log();
    EXPECT_EQ(count_of(rows.output, "selected\t"), 1u) << rows.output;
    EXPECT_NE(rows.output.find("selected\tDrag and drop\n"), std::string::npos) << rows.output;
    quit(app);
}
