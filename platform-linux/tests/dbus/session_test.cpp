// The connection on a real message bus (a dbus-daemon of the test's own), checked with busctl,
// gdbus, GDBus and python3-dbus as the other peers.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include <zub/platform/dbus/connection.hpp>
#include <zub/platform/dbus/signature.hpp>

#include "bus_fixtures.hpp"

namespace zub::platform {
namespace {

    using namespace testing;
    using V = DbusValue;

    Connection open_on(const PrivateBus& bus)
    {
        auto connection = Connection::open(bus.address());
        if (!connection)
            throw std::runtime_error(connection.error().message());
        return std::move(*connection);
    }

    // A GDBus connection that records every message it receives, sender and serial included.
    class GdbusObserver {
    public:
        explicit GdbusObserver(const std::string& address)
        {
            GError* error = nullptr;
            m_connection.reset(g_dbus_connection_new_for_address_sync(address.c_str(),
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                    | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error));
            if (!m_connection)
                throw std::runtime_error(error->message);
            g_dbus_connection_add_filter(m_connection.get(), &GdbusObserver::filter, this, nullptr);
        }

        GDBusConnection* connection() const { return m_connection.get(); }
        std::string unique_name() const { return g_dbus_connection_get_unique_name(m_connection.get()); }

        std::vector<Message> seen()
        {
            std::lock_guard lock(m_mutex);
            return m_seen;
        }

    private:
        static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer self)
        {
            if (incoming) {
                auto* observer = static_cast<GdbusObserver*>(self);
                std::lock_guard lock(observer->m_mutex);
                observer->m_seen.push_back(from_gdbus(message));
            }
            return message;
        }

        GObjectPtr<GDBusConnection> m_connection;
        std::mutex m_mutex;
        std::vector<Message> m_seen;
    };

    // Method calls from the observer that arrived from `sender` (skipping the bus's own traffic).
    std::vector<Message> calls_from(std::vector<Message> seen, const std::string& sender)
    {
        std::erase_if(seen, [&](const Message& message) { return message.sender != sender; });
        return seen;
    }

    TEST(DbusSession, HelloGrantsAUniqueNameAndSerialsCountOnFromTwo)
    {
        PrivateBus bus;
        auto session = bus.as_session_bus();
        auto opened = Connection::session();
        ASSERT_TRUE(opened) << opened.error();
        Connection connection = *opened;
        EXPECT_TRUE(connection.unique_name().starts_with(":"));
        EXPECT_TRUE(is_valid_bus_name(connection.unique_name()));
        EXPECT_FALSE(connection.is_closed());

        GdbusObserver observer(bus.address());
        const std::string peer = observer.unique_name();
        ASSERT_TRUE(connection.call_no_reply(peer, "/", "org.zub.Probe", "First", {}));
        auto answered = connection.call(peer, "/", "org.zub.Probe", "Second", { V::Int32 { 2 } }, 5s);
        ASSERT_FALSE(answered);
        EXPECT_EQ(answered.error().kind(), DbusError::Kind::Remote);
        auto third = connection.send(Message::method_call(peer, "/", "org.zub.Probe", "Third", {}));
        ASSERT_TRUE(third);
        EXPECT_EQ(*third, 4u);

        ASSERT_TRUE(
            eventually([&] { return calls_from(observer.seen(), connection.unique_name()).size() >= 3; }));
        auto calls = calls_from(observer.seen(), connection.unique_name());
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].member, "First");
        EXPECT_EQ(calls[0].serial, 2u);
        EXPECT_EQ(calls[0].flags & NO_REPLY_EXPECTED, NO_REPLY_EXPECTED);
        EXPECT_EQ(calls[1].member, "Second");
        EXPECT_EQ(calls[1].serial, 3u);
        EXPECT_EQ(calls[1].body, (std::vector<V> { V::Int32 { 2 } }));
        EXPECT_EQ(calls[2].serial, 4u);

        // The bus knows the name; another peer sees it owned.
        Connection other = open_on(bus);
        EXPECT_TRUE(other.name_has_owner(connection.unique_name()));
        EXPECT_NE(other.unique_name(), connection.unique_name());
    }

    TEST(DbusSession, TheSessionBusIsFoundInTheRuntimeDirectory)
    {
        PrivateBus bus;
        zub::testing::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "");
        zub::testing::ScopedEnv runtime("XDG_RUNTIME_DIR", bus.folder().string());
        auto opened = Connection::session();
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_TRUE(opened->unique_name().starts_with(":"));
    }

    TEST(DbusSession, PeerAnswersBusctlForAnyPath)
    {
        PrivateBus bus;
        auto session = bus.as_session_bus();
        Connection connection = open_on(bus);
        for (const char* path : { "/", "/no/object/here" }) {
            SCOPED_TRACE(path);
            auto ping = run_program({ "busctl", "--user", "call", connection.unique_name(), path,
                "org.freedesktop.DBus.Peer", "Ping" });
            EXPECT_EQ(ping.exit_code, 0) << ping.output;
            EXPECT_EQ(ping.output, "");
        }

        std::ifstream file("/etc/machine-id");
        std::string machine_id;
        if (!(file >> machine_id)) {
            std::ifstream fallback("/var/lib/dbus/machine-id");
            fallback >> machine_id;
        }
        ASSERT_FALSE(machine_id.empty());
        auto id = run_program({ "busctl", "--user", "call", connection.unique_name(), "/",
            "org.freedesktop.DBus.Peer", "GetMachineId" });
        EXPECT_EQ(id.exit_code, 0);
        EXPECT_EQ(id.output, "s \"" + machine_id + "\"\n");

        auto unknown = run_program({ "busctl", "--user", "call", connection.unique_name(), "/",
            "org.freedesktop.DBus.Peer", "Pong" });
        EXPECT_NE(unknown.exit_code, 0);
    }

    ObjectHandler answering_unknown()
    {
        return [](const IncomingCall& call) -> Result<std::vector<V>, MethodError> {
            return Err { unknown_method_error(call) };
        };
    }

    TEST(DbusSession, IntrospectionListsExportedChildrenInOrder)
    {
        PrivateBus bus;
        auto session = bus.as_session_bus();
        Connection connection = open_on(bus);
        ASSERT_TRUE(connection.export_object("/StatusNotifierItem", answering_unknown()));
        ASSERT_TRUE(connection.export_object("/MenuBar", answering_unknown()));
        ASSERT_TRUE(connection.export_object("/org/mpris/MediaPlayer2", answering_unknown()));

        auto root = run_program(
            { "gdbus", "introspect", "--session", "--dest", connection.unique_name(), "--object-path", "/" });
        ASSERT_EQ(root.exit_code, 0) << root.output;
        const size_t menu = root.output.find("node MenuBar {");
        const size_t item = root.output.find("node StatusNotifierItem {");
        const size_t org = root.output.find("node org {");
        ASSERT_NE(menu, std::string::npos) << root.output;
        ASSERT_NE(item, std::string::npos) << root.output;
        ASSERT_NE(org, std::string::npos) << root.output;
        EXPECT_LT(menu, item);
        EXPECT_LT(item, org);
        EXPECT_NE(root.output.find("interface org.freedesktop.DBus.Peer {"), std::string::npos);
        EXPECT_NE(root.output.find("GetMachineId(out s machine_uuid);"), std::string::npos);
        EXPECT_NE(root.output.find("Introspect(out s xml_data);"), std::string::npos);

        // Inner paths list their own children; an object whose handler does not introspect gets
        // the standard document.
        auto mpris = run_program({ "gdbus", "introspect", "--session", "--dest", connection.unique_name(),
            "--object-path", "/org/mpris" });
        ASSERT_EQ(mpris.exit_code, 0) << mpris.output;
        EXPECT_NE(mpris.output.find("node MediaPlayer2 {"), std::string::npos) << mpris.output;
        Connection other = open_on(bus);
        auto document = other.call_default(
            connection.unique_name(), "/MenuBar", "org.freedesktop.DBus.Introspectable", "Introspect", {});
        ASSERT_TRUE(document) << document.error();
        EXPECT_EQ(*document, (std::vector<V> { V::String { introspection_xml("", {}) } }));

        // Nothing there at all.
        auto nothing = other.call_default(
            connection.unique_name(), "/none", "org.freedesktop.DBus.Introspectable", "Introspect", {});
        ASSERT_FALSE(nothing);
        EXPECT_EQ(nothing.error(),
            DbusError::remote(MethodError("org.freedesktop.DBus.Error.UnknownObject", "no object at /none")));
        EXPECT_EQ(nothing.error().message(), "org.freedesktop.DBus.Error.UnknownObject: no object at /none");
    }

    TEST(DbusSession, CallsReachTheExportedHandlerAndUnknownPathsAreRefused)
    {
        std::mutex mutex;
        std::optional<std::string> seen_sender;
        PrivateBus bus;
        Connection service = open_on(bus);
        Connection client = open_on(bus);
        ASSERT_TRUE(service.export_object(
            "/calc", [&](const IncomingCall& call) -> Result<std::vector<V>, MethodError> {
                {
                    std::lock_guard lock(mutex);
                    seen_sender = call.sender;
                }
                if (call.member == "Add" && call.body.size() == 2)
                    return std::vector<V> { V::Int64 { *call.body[0].as_i64() + *call.body[1].as_i64() } };
                if (call.member == "Fail")
                    return Err { MethodError("org.zub.Error.Failed", "as asked") };
                return Err { unknown_method_error(call) };
            }));
        auto sum = client.call_default(
            service.unique_name(), "/calc", "org.zub.Calc", "Add", { V::Int32 { 2 }, V::UInt16 { 40 } });
        ASSERT_TRUE(sum) << sum.error();
        EXPECT_EQ(*sum, (std::vector<V> { V::Int64 { 42 } }));
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(seen_sender, client.unique_name());
        }

        auto failed = client.call_default(service.unique_name(), "/calc", "org.zub.Calc", "Fail", {});
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message(), "org.zub.Error.Failed: as asked");
        auto unknown = client.call_default(service.unique_name(), "/calc", "org.zub.Calc", "Divide", {});
        ASSERT_FALSE(unknown);
        EXPECT_EQ(unknown.error().remote_error(),
            MethodError(
                "org.freedesktop.DBus.Error.UnknownMethod", "no method org.zub.Calc.Divide on /calc"));
        auto nowhere = client.call_default(service.unique_name(), "/elsewhere", "org.zub.Calc", "Add", {});
        ASSERT_FALSE(nowhere);
        EXPECT_EQ(nowhere.error().remote_error(),
            MethodError("org.freedesktop.DBus.Error.UnknownObject", "no object at /elsewhere"));

        // A Ping without an interface goes to the object at its path like any other call.
        GdbusObserver gdbus(bus.address());
        GObjectPtr<GDBusMessage> no_interface(
            g_dbus_message_new_method_call(service.unique_name().c_str(), "/elsewhere", nullptr, "Ping"));
        GError* error = nullptr;
        GObjectPtr<GDBusMessage> reply(g_dbus_connection_send_message_with_reply_sync(gdbus.connection(),
            no_interface.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, 5000, nullptr, nullptr, &error));
        ASSERT_NE(reply, nullptr) << error->message;
        EXPECT_STREQ(g_dbus_message_get_error_name(reply.get()), "org.freedesktop.DBus.Error.UnknownObject");

        // Once unexported, the path is gone; unexporting again is no error.
        service.unexport("/calc");
        service.unexport("/calc");
        auto gone = client.call_default(service.unique_name(), "/calc", "org.zub.Calc", "Add", {});
        ASSERT_FALSE(gone);
        EXPECT_EQ(gone.error().remote_error().name, "org.freedesktop.DBus.Error.UnknownObject");
    }

    TEST(DbusSession, ExportRefusesBadAndTakenPaths)
    {
        PrivateBus bus;
        Connection connection = open_on(bus);
        ASSERT_TRUE(connection.export_object("/StatusNotifierItem", answering_unknown()));
        auto again = connection.export_object("/StatusNotifierItem", answering_unknown());
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error(), DbusError::protocol("/StatusNotifierItem is already exported"));
        auto bad = connection.export_object("/a/", answering_unknown());
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error(), DbusError::protocol("invalid object path \"/a/\""));
        EXPECT_EQ(connection.child_nodes("/"), (std::vector<std::string> { "StatusNotifierItem" }));
    }

    TEST(DbusSession, HandlersMayNotBlockTheReaderThreadButMaySend)
    {
        std::atomic<int> signals { 0 };
        PrivateBus bus;
        Connection service = open_on(bus);
        Connection client = open_on(bus);
        ASSERT_TRUE(service.export_object(
            "/reentrant", [](const IncomingCall& call) -> Result<std::vector<V>, MethodError> {
                auto blocked = call.connection.call_default(
                    "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", {});
                auto owned = call.connection.request_name("org.zub.FromHandler", 4);
                auto signalled = call.connection.emit_signal("/reentrant", "org.zub.Reentrant", "Called", {});
                return std::vector<V> { V::String { blocked ? "answered" : blocked.error().message() },
                    V::String { owned ? "owned" : owned.error().message() }, V::Bool { signalled.is_ok() } };
            }));
        client.subscribe(MatchRule().sender(service.unique_name()).member("Called"),
            [&](const Connection&, const Message&) { ++signals; });
        ASSERT_TRUE(client.add_match("type='signal',interface='org.zub.Reentrant'"));

        const auto started = std::chrono::steady_clock::now();
        auto reply = client.call_default(service.unique_name(), "/reentrant", "org.zub.Reentrant", "Go", {});
        ASSERT_TRUE(reply) << reply.error();
        // Two refused calls that waited for their time-out would take 4 s.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
        const std::string refused = "blocking D-Bus call made from the connection's reader thread";
        EXPECT_EQ(
            *reply, (std::vector<V> { V::String { refused }, V::String { refused }, V::Bool { true } }));
        EXPECT_TRUE(eventually([&] { return signals == 1; }));
    }

    TEST(DbusSession, NamesAreRequestedAndReleased)
    {
        PrivateBus bus;
        Connection owner = open_on(bus);
        Connection watcher = open_on(bus);
        EXPECT_FALSE(watcher.name_has_owner("org.zub.Owned"));
        EXPECT_EQ(owner.request_name("org.zub.Owned", 4), 1u);
        EXPECT_EQ(owner.request_name("org.zub.Owned", 4), 4u);
        EXPECT_EQ(watcher.request_name("org.zub.Owned", 4), 3u);
        EXPECT_TRUE(watcher.name_has_owner("org.zub.Owned"));
        ASSERT_TRUE(owner.release_name("org.zub.Owned"));
        EXPECT_TRUE(eventually([&] { return !watcher.name_has_owner("org.zub.Owned"); }));

        auto bad = owner.request_name("org", 4);
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().kind(), DbusError::Kind::Remote);
    }

    TEST(DbusSession, SignalsReachMatchingSubscriptionsInOrder)
    {
        std::mutex mutex;
        std::vector<std::string> heard;
        PrivateBus bus;
        Connection emitter = open_on(bus);
        Connection listener = open_on(bus);
        auto record = [&](std::string tag) {
            return [&, tag](const Connection&, const Message& signal) {
                std::lock_guard lock(mutex);
                heard.push_back(tag + ":" + std::string(signal.body.at(0).as_str().value_or("")));
            };
        };
        const uint64_t first
            = listener.subscribe(MatchRule().interface("org.zub.Events").member("Tick"), record("tick"));
        const uint64_t second = listener.subscribe(MatchRule().sender(emitter.unique_name()), record("any"));
        EXPECT_EQ(first, 1u);
        EXPECT_EQ(second, 2u);
        listener.subscribe(MatchRule().sender("org.zub.Somebody.Else"), record("never"));
        ASSERT_TRUE(listener.add_match("type='signal',interface='org.zub.Events'"));

        ASSERT_TRUE(emitter.emit_signal("/events", "org.zub.Events", "Tick", { V::String { "1" } }));
        ASSERT_TRUE(emitter.emit_signal("/events", "org.zub.Events", "Tock", { V::String { "2" } }));
        ASSERT_TRUE(eventually([&] {
            std::lock_guard lock(mutex);
            return heard.size() >= 3;
        }));
        listener.unsubscribe(first);
        ASSERT_TRUE(emitter.emit_signal("/events", "org.zub.Events", "Tick", { V::String { "3" } }));
        ASSERT_TRUE(eventually([&] {
            std::lock_guard lock(mutex);
            return heard.size() >= 4;
        }));
        ASSERT_TRUE(listener.remove_match("type='signal',interface='org.zub.Events'"));
        std::lock_guard lock(mutex);
        EXPECT_EQ(heard, (std::vector<std::string> { "tick:1", "any:1", "any:2", "any:3" }));
    }

    TEST(DbusSession, NameOwnerChangedFromAnOrdinaryPeerNeverPassesForTheBus)
    {
        // What the handlers use outlives the connection: the bus announces every peer that
        // leaves, so they run until the connection is gone.
        std::mutex mutex;
        std::vector<std::string> from_bus;
        std::vector<std::string> from_anyone;
        PrivateBus bus;
        Connection connection = open_on(bus);
        connection.subscribe(MatchRule()
                                 .sender("org.freedesktop.DBus")
                                 .interface("org.freedesktop.DBus")
                                 .member("NameOwnerChanged"),
            [&](const Connection&, const Message& signal) {
                std::lock_guard lock(mutex);
                from_bus.push_back(std::string(signal.body.at(0).as_str().value_or("")));
            });
        connection.subscribe(
            MatchRule().member("NameOwnerChanged"), [&](const Connection&, const Message& signal) {
                std::lock_guard lock(mutex);
                from_anyone.push_back(
                    signal.sender.value_or("") + " " + std::string(signal.body.at(0).as_str().value_or("")));
            });
        // A rule without a sender, so that the bus routes the forgery here too.
        ASSERT_TRUE(connection.add_match("type='signal',member='NameOwnerChanged'"));

        auto spoof
            = run_program({ system_python(), test_data("spoof_name_owner_changed.py"), bus.address() });
        ASSERT_EQ(spoof.exit_code, 0) << spoof.output;
        ASSERT_TRUE(spoof.output.starts_with("sent :")) << spoof.output;
        const std::string spoofer = spoof.output.substr(5, spoof.output.find('\n') - 5);
        ASSERT_TRUE(eventually([&] {
            std::lock_guard lock(mutex);
            return std::find(
                       from_anyone.begin(), from_anyone.end(), spoofer + " org.kde.StatusNotifierWatcher")
                != from_anyone.end();
        }));
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(std::count(from_bus.begin(), from_bus.end(), "org.kde.StatusNotifierWatcher"), 0);
        }

        // The real one, from the bus, when the name is taken.
        Connection watcher = open_on(bus);
        ASSERT_EQ(watcher.request_name("org.kde.StatusNotifierWatcher", 4), 1u);
        EXPECT_TRUE(eventually([&] {
            std::lock_guard lock(mutex);
            return std::count(from_bus.begin(), from_bus.end(), "org.kde.StatusNotifierWatcher") == 1;
        }));
    }

    TEST(DbusSession, DroppingTheLastHandleLeavesTheBus)
    {
        PrivateBus bus;
        Connection watcher = open_on(bus);
        std::string name;
        {
            Connection connection = open_on(bus);
            name = connection.unique_name();
            ASSERT_TRUE(connection.export_object("/held", answering_unknown()));
            EXPECT_TRUE(watcher.name_has_owner(name));
        }
        EXPECT_TRUE(eventually([&] { return !watcher.name_has_owner(name); }));
    }

}
}
