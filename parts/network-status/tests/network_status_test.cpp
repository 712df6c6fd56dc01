#include <zub/network_status/network_status.hpp>

#include "child.hpp"
#include "interfaces.hpp"
#include "sd_bus.hpp"

#include <gtest/gtest.h>
#include <zub/testing/support.hpp>

#include <fstream>
#include <map>

namespace {

using zub::network_status::ConnectionKind;
using zub::network_status::NetworkStatus;
namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A /sys/class/net tree below a private folder: each interface with its operstate (or, with an
// absent state, without the file).
using Links = std::map<std::string, std::optional<std::string>>;

struct NetTree {
    zub::testing::TempDir dir;
    explicit NetTree(const Links& links)
    {
        fs::create_directories(dir.path() / "sys/class/net");
        for (const auto& [name, state] : links) {
            fs::create_directories(dir.path() / "sys/class/net" / name);
            if (state)
                write_file(dir.path() / "sys/class/net" / name / "operstate", *state);
        }
    }
};

std::optional<bool> never_asked()
{
    ADD_FAILURE() << "metering was asked although no interface is up";
    return std::nullopt;
}

struct KindCase {
    const char* name;
    Links links;
    bool online;
    ConnectionKind kind;
};

class NetworkKind : public ::testing::TestWithParam<KindCase> { };

TEST_P(NetworkKind, ClassifiesTheBestLinkThatIsUp)
{
    const auto& c = GetParam();
    NetTree tree(c.links);
    const auto status = zub::network_status::detail::network_status(
        tree.dir.path(), [&] { return c.online ? std::optional<bool>(true) : never_asked(); });
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->online, c.online);
    EXPECT_EQ(status->kind, c.kind) << zub::network_status::debug_name(status->kind);
    EXPECT_EQ(status->metered, c.online ? std::optional<bool>(true) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Links, NetworkKind,
    ::testing::Values(KindCase { "only_loopback", { { "lo", "up\n" } }, false, ConnectionKind::None },
        KindCase { "wifi_and_ethernet", { { "wlan0", "up\n" }, { "eth0", "up\n" } }, true,
            ConnectionKind::Ethernet },
        KindCase {
            "cellular_and_wifi", { { "wwan0", "up\n" }, { "wlp2s0", "up\n" } }, true, ConnectionKind::Wifi },
        KindCase { "cellular_only", { { "wwan0", "up\n" } }, true, ConnectionKind::Cellular },
        KindCase { "bridge_only", { { "docker0", "up\n" } }, true, ConnectionKind::Other },
        KindCase { "et_is_not_ethernet", { { "et0", "up\n" } }, true, ConnectionKind::Other },
        KindCase { "predictable_ethernet", { { "enp3s0", "up" } }, true, ConnectionKind::Ethernet },
        KindCase { "one_letter_name", { { "e", "up" } }, true, ConnectionKind::Other },
        KindCase {
            "other_then_cellular", { { "a0", "up" }, { "wwan0", "up" } }, true, ConnectionKind::Cellular },
        KindCase { "upper_case_is_down", { { "eth0", "UP\n" } }, false, ConnectionKind::None },
        KindCase { "dormant_is_down", { { "eth0", "dormant\n" } }, false, ConnectionKind::None },
        KindCase { "unknown_is_down", { { "eth0", "unknown\n" } }, false, ConnectionKind::None },
        KindCase { "unreadable_is_down", { { "eth0", std::nullopt } }, false, ConnectionKind::None },
        KindCase { "padded_up", { { "eth0", " \t up \n" } }, true, ConnectionKind::Ethernet },
        KindCase { "down_link_not_counted", { { "eth0", "down\n" }, { "wlan0", "up\n" } }, true,
            ConnectionKind::Wifi },
        KindCase { "only_lo_named_exactly", { { "lo0", "up\n" } }, true, ConnectionKind::Other }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkStatus, NoInterfaceListGivesNoStatus)
{
    zub::testing::TempDir dir;
    EXPECT_EQ(zub::network_status::network_status(dir.path()), std::nullopt);
}

TEST(NetworkStatus, AFolderInPlaceOfOperstateCountsAsDown)
{
    NetTree tree(Links { { "eth0", std::nullopt } });
    fs::create_directories(tree.dir.path() / "sys/class/net/eth0/operstate");
    const auto status = zub::network_status::detail::network_status(tree.dir.path(), never_asked);
    EXPECT_EQ(status, NetworkStatus {});
}

TEST(NetworkStatus, OrderOfInterfacesDoesNotMatter)
{
    const char* names[] = { "wwan0", "wlan0", "eth0", "docker0" };
    // Every rotation of the merge order ends at the same best kind.
    for (int start = 0; start < 4; ++start) {
        ConnectionKind kind = ConnectionKind::None;
        for (int i = 0; i < 4; ++i)
            kind = zub::network_status::merge_kind(kind, names[(start + i) % 4]);
        EXPECT_EQ(kind, ConnectionKind::Ethernet) << start;
    }
}

TEST(NetworkStatus, DebugNamesAreTheKindWords)
{
    EXPECT_EQ(zub::network_status::debug_name(ConnectionKind::Wifi), "Wifi");
    EXPECT_EQ(zub::network_status::debug_name(ConnectionKind::Cellular), "Cellular");
    EXPECT_EQ(zub::network_status::debug_name(ConnectionKind::Ethernet), "Ethernet");
    EXPECT_EQ(zub::network_status::debug_name(ConnectionKind::Other), "Other");
    EXPECT_EQ(zub::network_status::debug_name(ConnectionKind::None), "None");
}

TEST(NetworkStatus, WithoutLibsystemdTheLinkIsOnlineAndMeteringAbsent)
{
    EXPECT_EQ(zub::network_status::detail::load_sd_bus("libsystemd-missing.so.0"), std::nullopt);
    // A library that lacks the entry points counts as unavailable too.
    EXPECT_EQ(zub::network_status::detail::load_sd_bus("libc.so.6"), std::nullopt);
    NetTree tree(Links { { "eth0", "up\n" } });
    const auto status = zub::network_status::detail::network_status(tree.dir.path(), [] {
        const auto bus = zub::network_status::detail::load_sd_bus("libsystemd-missing.so.0");
        return bus ? zub::network_status::detail::metered_state(*bus) : std::nullopt;
    });
    EXPECT_EQ(status, (NetworkStatus { true, std::nullopt, ConnectionKind::Ethernet }));
}

// A private bus with a fake network manager whose answer is read from a file at each call.
class Metered : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file(m_dir.path() / "bus.conf",
            "<busconfig><type>session</type><listen>unix:path=" + (m_dir.path() / "bus").string()
                + "</listen><policy context=\"default\"><allow send_destination=\"*\"/><allow "
                  "receive_sender=\"*\"/>"
                  "<allow receive_type=\"method_call\"/><allow own=\"*\"/>"
                  "</policy></busconfig>");
        m_bus.emplace(std::vector<std::string> { "/usr/bin/dbus-daemon", "--nofork", "--print-address",
            "--config-file=" + (m_dir.path() / "bus.conf").string() });
        m_address = m_bus->first_line();
        ASSERT_FALSE(m_address.empty());
        m_env.emplace("DBUS_SYSTEM_BUS_ADDRESS", m_address);
    }

    void start_network_manager()
    {
        answer("0");
        m_manager.emplace(std::vector<std::string> { "/usr/bin/python3",
            ZUB_NETWORK_TEST_DATA "/fake_network_manager.py", m_address, answer_file().string() });
        ASSERT_EQ(m_manager->first_line(), "ready");
    }

    fs::path answer_file() const { return m_dir.path() / "answer"; }
    void answer(const std::string& text) { write_file(answer_file(), text); }

    zub::testing::TempDir m_dir;
    std::optional<Child> m_bus;
    std::optional<Child> m_manager;
    std::optional<zub::testing::ScopedEnv> m_env;
    std::string m_address;
};

TEST_F(Metered, AnswersFollowTheNetworkManagersEnumeration)
{
    if (!zub::network_status::detail::sd_bus_binding())
        GTEST_SKIP() << "libsystemd.so.0 is not installed";
    start_network_manager();
    struct Case {
        const char* name;
        const char* answer;
        std::optional<bool> metered;
    };
    const Case cases[] = {
        { "unknown", "0", std::nullopt },
        { "yes", "1", true },
        { "no", "2", false },
        { "guessed_yes", "3", true },
        { "guessed_no", "4", false },
        { "beyond_the_enumeration", "5", std::nullopt },
        { "far_beyond", "4294967295", std::nullopt },
        { "error_reply", "error", std::nullopt },
        { "wrong_signature", "string", std::nullopt },
    };
    for (const auto& c : cases) {
        answer(c.answer);
        EXPECT_EQ(zub::network_status::metered_state(), c.metered) << c.name;
    }
    // Through the whole reading, with a link up in a fixture tree.
    answer("3");
    NetTree tree(Links { { "wlan0", "up\n" } });
    EXPECT_EQ(zub::network_status::network_status(tree.dir.path()),
        (NetworkStatus { true, true, ConnectionKind::Wifi }));
    // busctl, an independent client, reads the same property from the fake.
    const auto seen = zub::testing::run_command("busctl --address=" + m_address
        + " get-property org.freedesktop.NetworkManager /org/freedesktop/NetworkManager "
          "org.freedesktop.NetworkManager Metered");
    EXPECT_EQ(seen.output, "u 3\n");
}

TEST_F(Metered, NoNetworkManagerOnTheBusIsAbsent)
{
    if (!zub::network_status::detail::sd_bus_binding())
        GTEST_SKIP() << "libsystemd.so.0 is not installed";
    EXPECT_EQ(zub::network_status::metered_state(), std::nullopt);
    NetTree tree(Links { { "eth0", "up\n" } });
    EXPECT_EQ(zub::network_status::network_status(tree.dir.path()),
        (NetworkStatus { true, std::nullopt, ConnectionKind::Ethernet }));
}

TEST(MeteredWithoutBus, NoSystemBusIsAbsent)
{
    if (!zub::network_status::detail::sd_bus_binding())
        GTEST_SKIP() << "libsystemd.so.0 is not installed";
    zub::testing::TempDir dir;
    zub::testing::ScopedEnv env("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (dir.path() / "none").string());
    EXPECT_EQ(zub::network_status::metered_state(), std::nullopt);
}

}
