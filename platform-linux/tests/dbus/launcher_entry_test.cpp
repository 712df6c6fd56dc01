// The launcher entry's Update signal as dbus-monitor sees it, and the sandbox test.
#include <gtest/gtest.h>

#include <cmath>

#include <zub/platform/dbus/launcher_entry.hpp>
#include <zub/platform/dbus/status_item.hpp>

#include "bus_fixtures.hpp"
#include "tray_peers.hpp"

namespace zub::platform {
namespace {

    using namespace testing;

    // The dict of an Update signal as dbus-monitor prints it, entries joined by spaces.
    std::string printed_props(
        int64_t count, bool count_visible, const char* progress, bool progress_visible, bool urgent)
    {
        auto boolean = [](bool value) { return value ? "true" : "false"; };
        return std::string("array [ dict entry( string \"count\" variant int64 ") + std::to_string(count)
            + " ) dict entry( string \"count-visible\" variant boolean " + boolean(count_visible)
            + " ) dict entry( string \"progress\" variant double " + progress
            + " ) dict entry( string \"progress-visible\" variant boolean " + boolean(progress_visible)
            + " ) dict entry( string \"urgent\" variant boolean " + boolean(urgent) + " ) ]";
    }

    TEST(DbusLauncherEntry, UpdatesCarryEveryValueOnTheDesktopIdsPath)
    {
        PrivateBus bus;
        Connection connection = tray_connection(bus);
        SignalMonitor signals(bus, "type='signal',interface='com.canonical.Unity.LauncherEntry'");
        constexpr const char* EMPTY_PATH = "/com/canonical/unity/launcherentry/14695981039346656037";
        constexpr const char* ABC_PATH = "/com/canonical/unity/launcherentry/16654208175385433931";
        struct Case {
            const char* name;
            const char* app_id;
            LauncherProps props;
            std::string expected;
        };
        const Case cases[] = {
            { "nothing set", "abc", {},
                std::string(ABC_PATH) + " string \"application://abc.desktop\" "
                    + printed_props(0, false, "0", false, false) },
            { "suffix dropped", "abc.desktop", { 3, 0.5, true },
                std::string(ABC_PATH) + " string \"application://abc.desktop\" "
                    + printed_props(3, true, "0.5", true, true) },
            { "progress above one", "abc", { std::nullopt, 1.7, false },
                std::string(ABC_PATH) + " string \"application://abc.desktop\" "
                    + printed_props(0, false, "1", true, false) },
            { "progress below zero", "abc", { 7, -0.2, std::nullopt },
                std::string(ABC_PATH) + " string \"application://abc.desktop\" "
                    + printed_props(7, true, "0", true, false) },
            { "only the suffix", ".desktop", {},
                std::string(EMPTY_PATH) + " string \"application://.desktop\" "
                    + printed_props(0, false, "0", false, false) },
            { "empty id", "", { -1, std::nullopt, true },
                std::string(EMPTY_PATH) + " string \"application://.desktop\" "
                    + printed_props(-1, true, "0", false, true) },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(launcher_entry_update(connection, c.app_id, c.props));
            EXPECT_EQ(signals.take(1),
                std::vector<std::string> { c.expected.substr(0, c.expected.find(' '))
                    + " com.canonical.Unity.LauncherEntry Update"
                    + c.expected.substr(c.expected.find(' ')) });
        }
        EXPECT_EQ(launcher_entry_path("abc"), ABC_PATH);
        EXPECT_EQ(launcher_entry_path("abc.desktop"), ABC_PATH);
        EXPECT_EQ(launcher_entry_path(""), EMPTY_PATH);

        // A NaN progress stays NaN on the wire.
        ASSERT_TRUE(launcher_entry_update(connection, "abc", { std::nullopt, std::nan(""), std::nullopt }));
        auto nan = signals.take(1);
        ASSERT_EQ(nan.size(), 1u);
        EXPECT_NE(nan[0].find("variant double nan"), std::string::npos) << nan[0];
    }

    TEST(DbusLauncherEntry, AClosedConnectionReportsItsError)
    {
        std::optional<PrivateBus> bus(std::in_place);
        Connection connection = tray_connection(*bus);
        bus.reset();
        ASSERT_TRUE(eventually([&] { return connection.is_closed(); }));
        auto sent = launcher_entry_update(connection, "abc", {});
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error(), DbusError::closed());
    }

    TEST(DbusLauncherEntry, PropsPrintTheirDebugForm)
    {
        struct Case {
            LauncherProps props;
            const char* text;
        };
        const Case cases[] = {
            { {}, "LauncherProps { count: None, progress: None, urgent: None }" },
            { { 3, std::nullopt, std::nullopt },
                "LauncherProps { count: Some(3), progress: None, urgent: None }" },
            { { std::nullopt, 1.0, false },
                "LauncherProps { count: None, progress: Some(1.0), urgent: Some(false) }" },
            { { -2, 0.25, true },
                "LauncherProps { count: Some(-2), progress: Some(0.25), urgent: Some(true) }" },
        };
        for (const auto& c : cases) {
            std::ostringstream text;
            text << c.props;
            EXPECT_EQ(text.str(), c.text);
        }
    }

    TEST(DbusLauncherEntry, SnapSetToAnythingIsASandbox)
    {
        // The test machine is no Flatpak.
        ASSERT_FALSE(std::filesystem::exists("/.flatpak-info"));
        struct Case {
            const char* name;
            std::optional<std::string> snap;
            bool sandboxed;
        };
        const Case cases[] = {
            { "unset", std::nullopt, false },
            { "empty", "", true },
            { "a path", "/snap/zub/1", true },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            zub::testing::ScopedEnv snap("SNAP", c.snap);
            EXPECT_EQ(detect_sandbox(), c.sandboxed);
        }
    }

}
}
