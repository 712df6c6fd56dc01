// Two different applications on one display and one session bus, neither given ZUB_APP_ID: each
// runs under the id made from its own name, so each keeps its window. A second start of the same
// application is handed to the first and ends, which is what would merge two different ones if
// they shared an id.

#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <zub/process/identity.hpp>
#include <zub/testing/processes.hpp>

extern char** environ;

namespace {

using namespace std::chrono_literals;

using zub::testing::poll_until;
using zub::testing::run_tool;

// One start of the test application, without ZUB_APP_ID, its files and log in a private folder.
class NamedApp {
public:
    explicit NamedApp(std::string name)
        : m_name(std::move(name))
        , m_process({ NAMED_APP_PATH, m_name }, environment(m_home.path().string()),
              (m_home.path() / "app.log").string())
    {
    }

    bool started() const { return m_process.started(); }
    std::string id() const { return zub::process::app_id_from_name(m_name); }
    std::string log() const { return m_process.log(); }

    // The titles of this process's visible windows, once it shows one (up to 30 s on a loaded display).
    std::vector<std::string> window_titles() const
    {
        std::vector<std::string> titles;
        poll_until(
            [&] {
                zub::testing::WindowSearch search = zub::testing::find_visible_windows(m_process.pid());
                titles.clear();
                if (search.status != 0)
                    return false;
                for (const std::string& window : search.ids)
                    titles.push_back(zub::testing::window_name(window));
                return !titles.empty();
            },
            30s);
        return titles;
    }

    bool owns_its_name_on_the_bus() const
    {
        zub::testing::CommandResult answer
            = run_tool({ "gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", id() });
        return answer.status == 0 && answer.output.find("true") != std::string::npos;
    }

    // Asks the application to quit through its "quit" action on the bus.
    bool quit() const
    {
        std::string path = "/" + id();
        for (char& c : path)
            c = c == '.' ? '/' : c == '-' ? '_' : c;
        return run_tool({ "gdbus", "call", "--session", "--dest", id(), "--object-path", path, "--method",
                            "org.gtk.Actions.Activate", "quit", "[]", "{}" })
                   .status
            == 0;
    }

    // The exit status once the process ended within `limit`.
    std::optional<int> wait_exit(std::chrono::milliseconds limit) { return m_process.wait_exit(limit); }

private:
    // This environment without the framework's variables, with HOME and the XDG folders in `home`.
    static std::vector<std::string> environment(const std::string& home)
    {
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
        return env;
    }

    zub::testing::TempDir m_home;
    std::string m_name;
    zub::testing::ChildProcess m_process;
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
