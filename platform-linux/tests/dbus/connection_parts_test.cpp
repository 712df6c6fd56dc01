// Parts of the connection that need no bus: a connection started over one end of a socket pair.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <gio/gio.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zub/platform/dbus/connection.hpp>
#include <zub/testing/support.hpp>

#include "dbus/connection_shared.hpp"

namespace zub::platform {
namespace {

    using V = DbusValue;

    struct Paired {
        Connection connection;
        UniqueFd peer;
    };

    UniqueFd duplicate(int fd) { return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

    Paired paired()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            throw std::runtime_error("socketpair");
        UniqueFd ours(fds[0]);
        UniqueFd reader = duplicate(ours.get());
        UniqueFd closer = duplicate(ours.get());
        auto started = Connection::start(std::move(reader), std::move(ours), std::move(closer), ":1.77");
        if (!started)
            throw std::runtime_error(started.error().message());
        return { std::move(*started), UniqueFd(fds[1]) };
    }

    ObjectHandler nothing()
    {
        return [](const IncomingCall&) -> Result<std::vector<V>, MethodError> { return std::vector<V> {}; };
    }

    TEST(DbusConnectionParts, ChildNodesAreTheDistinctNextElementsInByteOrder)
    {
        Paired pair = paired();
        EXPECT_EQ(pair.connection.unique_name(), ":1.77");
        for (const char* path : { "/StatusNotifierItem", "/MenuBar", "/org/mpris/MediaPlayer2", "/org/zub",
                 "/a_b", "/a/c", "/a" })
            ASSERT_TRUE(pair.connection.export_object(path, nothing()));
        using Names = std::vector<std::string>;
        EXPECT_EQ(
            pair.connection.child_nodes("/"), (Names { "MenuBar", "StatusNotifierItem", "a", "a_b", "org" }));
        EXPECT_EQ(pair.connection.child_nodes("/org"), (Names { "mpris", "zub" }));
        EXPECT_EQ(pair.connection.child_nodes("/org/mpris"), (Names { "MediaPlayer2" }));
        EXPECT_EQ(pair.connection.child_nodes("/org/mpris/MediaPlayer2"), Names {});
        EXPECT_EQ(pair.connection.child_nodes("/a"), (Names { "c" }));
        EXPECT_EQ(pair.connection.child_nodes("/o"), Names {});
    }

    TEST(DbusConnectionParts, SubscriptionIdsCountFromOneAndUnsubscribingKeepsTheOthers)
    {
        // What the handlers use outlives the connection.
        std::atomic<int> first { 0 };
        std::atomic<int> second { 0 };
        Paired pair = paired();
        EXPECT_EQ(
            pair.connection.subscribe(MatchRule(), [&](const Connection&, const Message&) { ++first; }), 1u);
        EXPECT_EQ(
            pair.connection.subscribe(MatchRule(), [&](const Connection&, const Message&) { ++second; }), 2u);
        pair.connection.unsubscribe(1);
        pair.connection.unsubscribe(1);

        Message signal = Message::signal("/s", "org.zub.I", "S", {});
        signal.serial = 5;
        auto bytes = encode_message(signal);
        ASSERT_TRUE(bytes);
        ASSERT_TRUE(send_all(pair.peer.get(), *bytes));
        ASSERT_TRUE(send_all(pair.peer.get(), *bytes));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (second < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(second, 2);
        EXPECT_EQ(first, 0);
    }

    TEST(DbusConnectionParts, MatchRulesCompareEverySetFieldExactly)
    {
        Message owner_changed
            = Message::signal("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged", {});
        owner_changed.sender = "org.freedesktop.DBus";
        Message anonymous = owner_changed;
        anonymous.sender.reset();
        Message from_peer = owner_changed;
        from_peer.sender = ":1.5";
        const MatchRule bus_rule = MatchRule().sender("org.freedesktop.DBus").member("NameOwnerChanged");

        struct Case {
            const char* name;
            MatchRule rule;
            const Message& message;
            bool matches;
        };
        const Case cases[] = {
            { "bus signal", bus_rule, owner_changed, true },
            { "no sender field", bus_rule, anonymous, false },
            { "sent by a peer", bus_rule, from_peer, false },
            { "empty rule", MatchRule(), anonymous, true },
            { "interface", MatchRule().interface("org.freedesktop.DBus"), from_peer, true },
            { "interface differs in case", MatchRule().interface("org.freedesktop.dbus"), from_peer, false },
            { "path", MatchRule().path("/org/freedesktop/DBus"), from_peer, true },
            { "member prefix only", MatchRule().member("NameOwner"), owner_changed, false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.rule.matches(c.message), c.matches);
        }
    }

    TEST(DbusConnectionParts, MachineIdIsTheFirstReadableFileTrimmed)
    {
        zub::testing::TempDir folder;
        const std::string good = (folder.path() / "good").string();
        const std::string binary = (folder.path() / "binary").string();
        const std::string missing = (folder.path() / "missing").string();
        std::ofstream(good) << "  0123456789abcdef0123456789abcdef\n";
        std::ofstream(binary) << "\xff\xfe";
        const char* first_good[] = { good.c_str(), binary.c_str() };
        EXPECT_EQ(read_machine_id(first_good), "0123456789abcdef0123456789abcdef");
        const char* fallback[] = { missing.c_str(), binary.c_str(), good.c_str() };
        EXPECT_EQ(read_machine_id(fallback), "0123456789abcdef0123456789abcdef");
        const char* none[] = { missing.c_str(), binary.c_str() };
        EXPECT_EQ(read_machine_id(none), std::nullopt);
    }

    TEST(DbusConnectionParts, IntrospectionDocumentLineByLine)
    {
        const std::string expected
            = "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
              "<node>\n"
              " <interface name=\"org.freedesktop.DBus.Peer\">\n"
              "  <method name=\"Ping\"/>\n"
              "  <method name=\"GetMachineId\"><arg type=\"s\" name=\"machine_uuid\" "
              "direction=\"out\"/></method>\n"
              " </interface>\n"
              " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
              "  <method name=\"Introspect\"><arg type=\"s\" name=\"xml_data\" direction=\"out\"/></method>\n"
              " </interface>\n"
              " <interface name=\"org.zub.I\"/>\n"
              " <node name=\"MenuBar\"/>\n"
              " <node name=\"StatusNotifierItem\"/>\n"
              "</node>\n";
        EXPECT_EQ(
            introspection_xml(" <interface name=\"org.zub.I\"/>\n", { "MenuBar", "StatusNotifierItem" }),
            expected);

        // GIO reads the document as the two standard interfaces and the children.
        GError* error = nullptr;
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(expected.c_str(), &error);
        ASSERT_NE(info, nullptr) << error->message;
        ASSERT_NE(info->interfaces[0], nullptr);
        EXPECT_STREQ(info->interfaces[0]->name, "org.freedesktop.DBus.Peer");
        EXPECT_STREQ(info->interfaces[1]->name, "org.freedesktop.DBus.Introspectable");
        EXPECT_STREQ(info->nodes[0]->path, "MenuBar");
        EXPECT_STREQ(info->nodes[1]->path, "StatusNotifierItem");
        g_dbus_node_info_unref(info);
    }

    TEST(DbusConnectionParts, AnEndedStreamMarksTheConnectionClosed)
    {
        Paired pair = paired();
        EXPECT_FALSE(pair.connection.is_closed());
        pair.peer.reset();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!pair.connection.is_closed() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(pair.connection.is_closed());
        EXPECT_EQ(pair.connection.call_default("org.zub.X", "/", "org.zub.I", "M", {}).error(),
            DbusError::closed());
        EXPECT_FALSE(pair.connection.name_has_owner("org.zub.X"));
        // What was registered stays in place.
        EXPECT_TRUE(pair.connection.export_object("/still", nothing()));
        EXPECT_EQ(pair.connection.subscribe(MatchRule(), [](const Connection&, const Message&) {}), 1u);
    }

    // The peer's end sees the connection's socket shut down: reading gives end of stream.
    bool peer_sees_end(int fd)
    {
        pollfd entry { fd, POLLIN, 0 };
        if (::poll(&entry, 1, 5000) <= 0)
            return false;
        char byte;
        while (true) {
            const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
            if (got == 0)
                return true;
            if (got < 0)
                return false;
        }
    }

    void send_message(int fd, Message message, uint32_t serial)
    {
        message.serial = serial;
        auto bytes = encode_message(message);
        ASSERT_TRUE(bytes);
        ASSERT_TRUE(send_all(fd, *bytes));
    }

    // A handler that is running when its connection's last handle is dropped, or when it is
    // removed, is waited for: what it uses may be destroyed as soon as that returns. Messages that
    // arrive once the handles are gone are not handled.
    TEST(DbusConnectionParts, RunningHandlersAreWaitedForAndNothingRunsAfterTheLastHandle)
    {
        enum class Act { DropLastHandle, Unsubscribe, Unexport, DropFromTheHandler };
        struct Case {
            const char* name;
            Act act;
            bool method_call;
        };
        const Case cases[] = {
            { "last handle dropped during a signal", Act::DropLastHandle, false },
            { "last handle dropped during a method call", Act::DropLastHandle, true },
            { "unsubscribed during its signal", Act::Unsubscribe, false },
            { "unexported during its call", Act::Unexport, true },
            { "last handle dropped by the handler itself", Act::DropFromTheHandler, false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::atomic<int> entered { 0 };
            std::atomic<int> finished { 0 };
            std::mutex keep_mutex;
            std::optional<Connection> kept;
            Paired pair = paired();
            std::optional<Connection> connection = std::move(pair.connection);
            auto body = [&] {
                ++entered;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (c.act == Act::DropFromTheHandler) {
                    std::lock_guard lock(keep_mutex);
                    kept.reset();
                }
                ++finished;
            };
            uint64_t subscription = 0;
            if (c.method_call) {
                ASSERT_TRUE(connection->export_object(
                    "/obj", [&](const IncomingCall&) -> Result<std::vector<V>, MethodError> {
                        body();
                        return std::vector<V> {};
                    }));
            } else {
                subscription = connection->subscribe(
                    MatchRule().member("S"), [&](const Connection&, const Message&) { body(); });
            }
            if (c.act == Act::DropFromTheHandler) {
                std::lock_guard lock(keep_mutex);
                kept = *connection;
            }
            Message message = c.method_call ? Message::method_call(":1.77", "/obj", "org.zub.I", "M", {})
                                            : Message::signal("/s", "org.zub.I", "S", {});
            message.flags = NO_REPLY_EXPECTED;
            send_message(pair.peer.get(), message, 5);
            send_message(pair.peer.get(), message, 6);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (entered == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(entered, 1);

            switch (c.act) {
            case Act::DropLastHandle:
            case Act::DropFromTheHandler:
                connection.reset();
                break;
            case Act::Unsubscribe:
                connection->unsubscribe(subscription);
                break;
            case Act::Unexport:
                connection->unexport("/obj");
                break;
            }
            if (c.act == Act::DropFromTheHandler) {
                // The handler drops the last handle on the reader thread, which does not wait for
                // itself.
                EXPECT_TRUE(peer_sees_end(pair.peer.get()));
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (finished == 0 && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                EXPECT_EQ(finished, 1);
                EXPECT_EQ(entered, 1) << "a message was handled after the last handle was gone";
                continue;
            }
            EXPECT_EQ(finished, 1) << "returned while the handler was still running";
            if (c.act == Act::DropLastHandle) {
                EXPECT_TRUE(peer_sees_end(pair.peer.get()));
                EXPECT_EQ(entered, 1) << "a message was handled after the last handle was gone";
                continue;
            }
            // The second message found no handler, and the connection serves on.
            send_message(pair.peer.get(),
                Message::method_call(":1.77", "/", "org.freedesktop.DBus.Peer", "Ping", {}), 7);
            auto frame = read_frame(pair.peer.get());
            ASSERT_TRUE(frame);
            auto reply = decode_message(*frame);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->reply_serial, 7u);
            EXPECT_EQ(entered, 1);
        }
    }

    TEST(DbusConnectionParts, SessionBusAddressComesFromTheEnvironment)
    {
        using zub::testing::ScopedEnv;
        struct Case {
            const char* title;
            std::optional<std::string> bus_address;
            std::optional<std::string> runtime_dir;
            Result<std::string, DbusError> expected;
        };
        const Case cases[] = {
            { "bus address wins", "unix:path=/x", "/run/user/1000", std::string("unix:path=/x") },
            { "empty bus address falls back", "", "/run/user/1000",
                std::string("unix:path=/run/user/1000/bus") },
            { "trailing slash", std::nullopt, "/run/user/1000/",
                std::string("unix:path=/run/user/1000/bus") },
            { "blank in the folder", std::nullopt, "/run/user/a b",
                std::string("unix:path=/run/user/a%20b/bus") },
            { "bus address not UTF-8", "unix:path=/\xff", "/run/user/1000",
                Err { DbusError::no_session_bus("DBUS_SESSION_BUS_ADDRESS is not UTF-8") } },
            { "folder not UTF-8", std::nullopt, "/run/\xff",
                Err { DbusError::no_session_bus("XDG_RUNTIME_DIR is not UTF-8") } },
            { "neither", std::nullopt, "",
                Err { DbusError::no_session_bus(
                    "neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set") } },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.title);
            ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", c.bus_address);
            ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime_dir);
            EXPECT_EQ(session_bus_address(), c.expected);
        }
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
        auto none = Connection::session();
        ASSERT_FALSE(none);
        EXPECT_EQ(none.error().message(),
            "no session bus: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set");
    }

}
}
