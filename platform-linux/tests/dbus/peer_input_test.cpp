// What the connection does with what a peer sends: replies, errors, signals, calls and broken
// messages, from a fake bus on a raw socket whose messages are made by GIO or by hand.
#include <gtest/gtest.h>

#include <future>

#include <zub/platform/dbus/connection.hpp>

#include "bus_fixtures.hpp"

namespace zub::platform {
namespace {

    using namespace testing;
    using V = DbusValue;

    // A connection to a fake bus, greeted and ready.
    struct Greeted {
        FakeBus bus;
        std::optional<Connection> connection;

        Greeted()
        {
            bus.greet_in_background(":1.1");
            auto opened = Connection::open(bus.address());
            if (!opened)
                throw std::runtime_error(opened.error().message());
            connection = std::move(*opened);
            if (!bus.wait_greeted())
                throw std::runtime_error("the fake bus did not greet the client");
        }
    };

    GObjectPtr<GDBusMessage> call_message(
        const char* path, const char* interface, const char* member, uint32_t serial)
    {
        GObjectPtr<GDBusMessage> message(g_dbus_message_new_method_call(":1.1", path, interface, member));
        g_dbus_message_set_serial(message.get(), serial);
        g_dbus_message_set_sender(message.get(), ":1.9");
        return message;
    }

    GObjectPtr<GDBusMessage> ping(uint32_t serial)
    {
        return call_message("/", "org.freedesktop.DBus.Peer", "Ping", serial);
    }

    // The next message the client wrote must answer `serial` (nothing else came before it).
    void expect_next_answers(
        FakeBus& bus, uint32_t serial, GDBusMessageType type = G_DBUS_MESSAGE_TYPE_METHOD_RETURN)
    {
        auto reply = bus.read_message();
        ASSERT_NE(reply, nullptr) << "no answer to " << serial;
        EXPECT_EQ(g_dbus_message_get_reply_serial(reply.get()), serial);
        EXPECT_EQ(g_dbus_message_get_message_type(reply.get()), type);
        EXPECT_EQ(g_dbus_message_get_destination(reply.get()), std::string(":1.9"));
    }

    std::vector<uint8_t> replace_once(std::vector<uint8_t> bytes, std::string_view from, std::string_view to)
    {
        std::string text(bytes.begin(), bytes.end());
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos);
        text.replace(at, from.size(), to);
        return { text.begin(), text.end() };
    }

    TEST(DbusPeerInput, PingAndMachineIdAreAnsweredByTheConnection)
    {
        Greeted peer;
        peer.bus.send(ping(10).get());
        expect_next_answers(peer.bus, 10);

        auto big_endian = ping(11);
        peer.bus.send(FakeBus::blob(big_endian.get(), true));
        expect_next_answers(peer.bus, 11);

        peer.bus.send(call_message("/", "org.freedesktop.DBus.Peer", "GetMachineId", 12).get());
        auto id = peer.bus.read_message();
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(g_dbus_message_get_reply_serial(id.get()), 12u);
        const gchar* text = nullptr;
        g_variant_get(g_dbus_message_get_body(id.get()), "(&s)", &text);
        EXPECT_EQ(std::string(text).size(), 32u);

        peer.bus.send(call_message("/x", "org.freedesktop.DBus.Peer", "Pong", 13).get());
        auto unknown = peer.bus.read_message();
        ASSERT_NE(unknown, nullptr);
        EXPECT_STREQ(
            g_dbus_message_get_error_name(unknown.get()), "org.freedesktop.DBus.Error.UnknownMethod");
        g_variant_get(g_dbus_message_get_body(unknown.get()), "(&s)", &text);
        EXPECT_STREQ(text, "no method org.freedesktop.DBus.Peer.Pong");
    }

    TEST(DbusPeerInput, BrokenMessagesInAValidFrameAreSkipped)
    {
        Greeted peer;
        ASSERT_TRUE(peer.connection->export_object(
            "/obj", [](const IncomingCall&) -> Result<std::vector<V>, MethodError> {
                return std::vector<V> { V::String { "handled" } };
            }));

        // A UInt32 body whose header claims a boolean: the word 5 is no boolean.
        auto mismatched = call_message("/obj", "org.zub.I", "M", 20);
        g_dbus_message_set_body(mismatched.get(), g_variant_new("(u)", 5u));
        peer.bus.send(replace_once(FakeBus::blob(mismatched.get()),
            std::string_view("\x08\x01g\x00\x01u\x00", 7), std::string_view("\x08\x01g\x00\x01b\x00", 7)));
        // A fixed part announcing 24 bytes of header fields, followed by 24 bytes of noise.
        std::vector<uint8_t> garbage { 'l', 1, 0, 1, 0, 0, 0, 0, 21, 0, 0, 0, 24, 0, 0, 0 };
        for (int i = 0; i < 24; ++i)
            garbage.push_back(static_cast<uint8_t>(0xa5 ^ (i * 37)));
        peer.bus.send(garbage);
        // A call to the object, which must still be served.
        peer.bus.send(call_message("/obj", "org.zub.I", "M", 22).get());
        expect_next_answers(peer.bus, 22);
        EXPECT_FALSE(peer.connection->is_closed());
    }

    TEST(DbusPeerInput, NoReplyExpectedGetsNoAnswerEvenOnFailure)
    {
        Greeted peer;
        std::atomic<int> calls { 0 };
        ASSERT_TRUE(peer.connection->export_object(
            "/obj", [&](const IncomingCall&) -> Result<std::vector<V>, MethodError> {
                ++calls;
                return Err { MethodError("org.zub.Error.Bad", "refused") };
            }));
        for (auto [path, serial] : { std::pair { "/obj", 30u }, std::pair { "/nothing", 31u } }) {
            auto quiet = call_message(path, "org.zub.I", "M", serial);
            g_dbus_message_set_flags(quiet.get(), G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
            peer.bus.send(quiet.get());
        }
        auto quiet_ping = ping(32);
        g_dbus_message_set_flags(quiet_ping.get(), G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
        peer.bus.send(quiet_ping.get());
        peer.bus.send(ping(33).get());
        expect_next_answers(peer.bus, 33);
        EXPECT_EQ(calls, 1);
    }

    TEST(DbusPeerInput, RepliesThatCannotBeSentBecomeFailures)
    {
        Greeted peer;
        ASSERT_TRUE(peer.connection->export_object(
            "/obj", [](const IncomingCall& call) -> Result<std::vector<V>, MethodError> {
                if (call.member == "BadName")
                    return Err { MethodError("bad", "whatever") };
                if (call.member == "BadValue")
                    return std::vector<V> { V::ObjectPath { "not a path" } };
                throw std::runtime_error("handler broke");
            }));
        struct Case {
            const char* member;
            uint32_t serial;
            std::string message;
        };
        const Case cases[] = {
            { "BadName", 40, "reply could not be sent: D-Bus protocol error: invalid error name \"bad\"" },
            { "BadValue", 41,
                "reply could not be sent: D-Bus protocol error: invalid object path \"not a path\"" },
            { "Throws", 42, "the method handler failed" },
        };
        zub::testing::StderrCapture log;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.member);
            peer.bus.send(call_message("/obj", "org.zub.I", c.member, c.serial).get());
            auto reply = peer.bus.read_message();
            ASSERT_NE(reply, nullptr);
            EXPECT_EQ(g_dbus_message_get_reply_serial(reply.get()), c.serial);
            EXPECT_STREQ(g_dbus_message_get_error_name(reply.get()), "org.freedesktop.DBus.Error.Failed");
            const gchar* text = nullptr;
            g_variant_get(g_dbus_message_get_body(reply.get()), "(&s)", &text);
            EXPECT_EQ(std::string(text), c.message);
        }
        // The connection goes on after a handler broke.
        peer.bus.send(ping(43).get());
        expect_next_answers(peer.bus, 43);
    }

    TEST(DbusPeerInput, RepliesReachTheirCallerAndErrorsCarryTheirText)
    {
        Greeted peer;
        auto answer = std::async(std::launch::async, [&] {
            return peer.connection->call_default(":1.9", "/p", "org.zub.I", "M", { V::String { "arg" } });
        });
        auto call = peer.bus.read_message();
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(g_dbus_message_get_serial(call.get()), 2u);
        EXPECT_STREQ(g_dbus_message_get_member(call.get()), "M");
        // A reply to nobody first, then the right one.
        GObjectPtr<GDBusMessage> stray(g_dbus_message_new_method_reply(call.get()));
        g_dbus_message_set_reply_serial(stray.get(), 999);
        g_dbus_message_set_serial(stray.get(), 50);
        peer.bus.send(stray.get());
        GObjectPtr<GDBusMessage> reply(g_dbus_message_new_method_reply(call.get()));
        g_dbus_message_set_serial(reply.get(), 51);
        g_dbus_message_set_body(reply.get(), g_variant_new("(us)", 7u, "seven"));
        peer.bus.send(reply.get());
        auto values = answer.get();
        ASSERT_TRUE(values) << values.error();
        EXPECT_EQ(*values, (std::vector<V> { V::UInt32 { 7 }, V::String { "seven" } }));

        struct Case {
            GVariant* body;
            std::string display;
        };
        const Case cases[] = {
            { g_variant_new("(s)", "X"), "org.freedesktop.DBus.Error.ServiceUnknown: X" },
            { nullptr, "org.freedesktop.DBus.Error.ServiceUnknown" },
            { g_variant_new("(i)", 5), "org.freedesktop.DBus.Error.ServiceUnknown" },
            { g_variant_new("(v)", g_variant_new_object_path("/in/a/variant")),
                "org.freedesktop.DBus.Error.ServiceUnknown: /in/a/variant" },
        };
        uint32_t serial = 60;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.display);
            auto failing = std::async(std::launch::async,
                [&] { return peer.connection->call_default("org.zub.Gone", "/p", "org.zub.I", "M", {}); });
            auto sent = peer.bus.read_message();
            ASSERT_NE(sent, nullptr);
            GObjectPtr<GDBusMessage> error(g_dbus_message_new_method_error_literal(
                sent.get(), "org.freedesktop.DBus.Error.ServiceUnknown", "unused"));
            g_dbus_message_set_body(error.get(), c.body);
            g_dbus_message_set_serial(error.get(), serial++);
            peer.bus.send(error.get());
            auto result = failing.get();
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind(), DbusError::Kind::Remote);
            EXPECT_EQ(result.error().message(), c.display);
        }
    }

    TEST(DbusPeerInput, BusMethodsReadTheirAnswersStrictly)
    {
        Greeted peer;
        auto answer_next = [&](GVariant* body) {
            auto sent = peer.bus.read_message();
            ASSERT_NE(sent, nullptr);
            EXPECT_STREQ(g_dbus_message_get_destination(sent.get()), "org.freedesktop.DBus");
            GObjectPtr<GDBusMessage> reply(g_dbus_message_new_method_reply(sent.get()));
            g_dbus_message_set_serial(reply.get(), 70);
            g_dbus_message_set_body(reply.get(), body);
            peer.bus.send(reply.get());
        };
        auto request
            = std::async(std::launch::async, [&] { return peer.connection->request_name("org.zub.N", 4); });
        answer_next(nullptr);
        auto no_code = request.get();
        ASSERT_FALSE(no_code);
        EXPECT_EQ(no_code.error(), DbusError::protocol("RequestName returned no code"));

        auto typed
            = std::async(std::launch::async, [&] { return peer.connection->request_name("org.zub.N", 4); });
        answer_next(g_variant_new("(i)", 1));
        EXPECT_EQ(typed.get().error(), DbusError::protocol("RequestName returned no code"));

        auto owned
            = std::async(std::launch::async, [&] { return peer.connection->request_name("org.zub.N", 4); });
        answer_next(g_variant_new("(u)", 2u));
        EXPECT_EQ(owned.get(), 2u);

        struct Case {
            GVariant* body;
            bool owner;
        };
        const Case cases[] = {
            { g_variant_new("(b)", TRUE), true },
            { g_variant_new("(b)", FALSE), false },
            { g_variant_new("(bb)", TRUE, TRUE), false },
            { g_variant_new("(v)", g_variant_new_boolean(TRUE)), false },
            { nullptr, false },
        };
        for (const auto& c : cases) {
            auto has = std::async(
                std::launch::async, [&] { return peer.connection->name_has_owner("org.zub.N"); });
            answer_next(c.body);
            EXPECT_EQ(has.get(), c.owner);
        }
    }

    TEST(DbusPeerInput, APeerThatNeverAnswersTimesOutAndItsLateReplyIsDropped)
    {
        Greeted peer;
        const auto started = std::chrono::steady_clock::now();
        auto silent = std::async(std::launch::async,
            [&] { return peer.connection->call_default(":1.9", "/p", "org.zub.I", "Slow", {}); });
        auto call = peer.bus.read_message();
        ASSERT_NE(call, nullptr);
        auto result = silent.get();
        const auto waited = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), DbusError::timed_out());
        EXPECT_EQ(result.error().message(), "D-Bus call timed out");
        EXPECT_GE(waited, 1900ms);
        EXPECT_LT(waited, 4s);

        GObjectPtr<GDBusMessage> late(g_dbus_message_new_method_reply(call.get()));
        g_dbus_message_set_serial(late.get(), 80);
        g_dbus_message_set_body(late.get(), g_variant_new("(s)", "late"));
        peer.bus.send(late.get());
        auto next = std::async(std::launch::async,
            [&] { return peer.connection->call(":1.9", "/p", "org.zub.I", "Fast", {}, 5s); });
        auto second = peer.bus.read_message();
        ASSERT_NE(second, nullptr);
        GObjectPtr<GDBusMessage> reply(g_dbus_message_new_method_reply(second.get()));
        g_dbus_message_set_serial(reply.get(), 81);
        g_dbus_message_set_body(reply.get(), g_variant_new("(s)", "fast"));
        peer.bus.send(reply.get());
        auto fast = next.get();
        ASSERT_TRUE(fast) << fast.error();
        EXPECT_EQ(*fast, (std::vector<V> { V::String { "fast" } }));
    }

    TEST(DbusPeerInput, CallsThatCannotBeEncodedSendNothing)
    {
        Greeted peer;
        auto bad = peer.connection->call_default("org", "/p", "org.zub.I", "M", {});
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error(), DbusError::protocol("invalid bus name \"org\""));
        auto bad_value
            = peer.connection->call_default("org.zub.X", "/p", "org.zub.I", "M", { V::Struct { {} } });
        EXPECT_EQ(bad_value.error(), DbusError::protocol("a struct needs at least one field"));
        EXPECT_FALSE(peer.connection->emit_signal("/p", "org.zub.I", "9bad", {}));
        ASSERT_TRUE(peer.connection->emit_signal("/p", "org.zub.I", "Sent", {}));
        auto first = peer.bus.read_message();
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(g_dbus_message_get_member(first.get()), "Sent");
    }

    TEST(DbusPeerInput, SignalsMatchOnTheSenderTheyCarry)
    {
        Greeted peer;
        std::mutex mutex;
        std::vector<std::string> heard;
        peer.connection->subscribe(MatchRule().sender("org.freedesktop.DBus").member("NameOwnerChanged"),
            [&](const Connection&, const Message& signal) {
                std::lock_guard lock(mutex);
                heard.push_back(signal.sender.value_or("(none)"));
            });
        struct Case {
            const char* sender;
            uint32_t serial;
        };
        for (const Case& c :
            { Case { nullptr, 90 }, Case { ":1.5", 91 }, Case { "org.freedesktop.DBus", 92 } }) {
            GObjectPtr<GDBusMessage> signal(g_dbus_message_new_signal(
                "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged"));
            g_dbus_message_set_serial(signal.get(), c.serial);
            if (c.sender)
                g_dbus_message_set_sender(signal.get(), c.sender);
            g_dbus_message_set_body(
                signal.get(), g_variant_new("(sss)", "org.kde.StatusNotifierWatcher", "", ":1.7"));
            peer.bus.send(signal.get());
        }
        peer.bus.send(ping(93).get());
        expect_next_answers(peer.bus, 93);
        std::lock_guard lock(mutex);
        EXPECT_EQ(heard, (std::vector<std::string> { "org.freedesktop.DBus" }));
    }

    TEST(DbusPeerInput, BrokenFramesCloseTheConnection)
    {
        struct Case {
            const char* name;
            std::vector<uint8_t> bytes;
        };
        const Case cases[] = {
            { "a frame announcing 200 MiB", { 'l', 1, 0, 1, 0, 0, 0x80, 0x0c, 5, 0, 0, 0, 0, 0, 0, 0 } },
            { "header fields of 128 MiB", { 'l', 1, 0, 1, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0x08 } },
            { "a message just over 128 MiB in all",
                { 'l', 1, 0, 1, 0xf1, 0xff, 0xff, 0x07, 5, 0, 0, 0, 0x10, 0, 0, 0 } },
            { "an unknown byte order", { 'X', 1, 0, 1, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0 } },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Greeted peer;
            auto waiting = std::async(std::launch::async,
                [&] { return peer.connection->call(":1.9", "/p", "org.zub.I", "M", {}, 10s); });
            ASSERT_NE(peer.bus.read_message(), nullptr);
            peer.bus.send(c.bytes);
            EXPECT_EQ(waiting.get().error(), DbusError::closed());
            EXPECT_TRUE(peer.connection->is_closed());
            EXPECT_FALSE(peer.connection->name_has_owner("org.zub.Any"));
            EXPECT_EQ(peer.connection->emit_signal("/p", "org.zub.I", "S", {}).error(), DbusError::closed());
        }
    }

    TEST(DbusPeerInput, ATruncatedMessageClosesTheConnection)
    {
        Greeted peer;
        auto whole = FakeBus::blob(ping(100).get());
        peer.bus.send(std::vector<uint8_t>(whole.begin(), whole.end() - 3));
        // Nothing happens until the rest arrives or the peer goes.
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(peer.connection->is_closed());
        peer.bus.hang_up();
        EXPECT_TRUE(eventually([&] { return peer.connection->is_closed(); }));
    }

}
}
