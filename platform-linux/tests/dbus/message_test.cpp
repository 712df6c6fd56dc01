#include <gtest/gtest.h>

#include <zub/platform/dbus/marshal.hpp>
#include <zub/platform/dbus/message.hpp>

namespace zub::platform {
namespace {

    using V = DbusValue;
    using Bytes = std::vector<uint8_t>;

    Message hello()
    {
        Message message = Message::method_call(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", {});
        message.serial = 1;
        return message;
    }

    uint32_t word(const Bytes& bytes, size_t at)
    {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16
            | uint32_t(bytes[at + 3]) << 24;
    }

    // A message written field by field: the fixed part, then header fields made with the value
    // encoder (so that tests can put in what this client would never write), then the body.
    struct RawMessage {
        char order = 'l';
        uint8_t kind = 1;
        uint8_t version = 1;
        std::vector<V> fields;
        Bytes body;
        std::optional<uint32_t> body_length;

        Bytes bytes() const
        {
            Writer writer;
            writer.put_u8(static_cast<uint8_t>(order));
            writer.put_u8(kind);
            writer.put_u8(0);
            writer.put_u8(version);
            writer.put_u32(body_length.value_or(static_cast<uint32_t>(body.size())));
            writer.put_u32(7);
            EXPECT_TRUE(encode_value(writer, V::array("(yv)", fields)));
            writer.pad_to(8);
            Bytes out = writer.bytes();
            out.insert(out.end(), body.begin(), body.end());
            return out;
        }
    };

    V field(uint8_t code, V content)
    {
        return V::Struct { { V::Byte { code }, V::variant(std::move(content)) } };
    }

    std::vector<V> call_fields() { return { field(1, V::ObjectPath { "/a" }), field(3, V::String { "M" }) }; }

    TEST(DbusMessage, HelloEncodesAndDecodesItsFields)
    {
        auto bytes = encode_message(hello());
        ASSERT_TRUE(bytes) << bytes.error();
        EXPECT_EQ((*bytes)[0], 'l');
        EXPECT_EQ((*bytes)[1], 1);
        EXPECT_EQ((*bytes)[2], 0);
        EXPECT_EQ((*bytes)[3], 1);
        EXPECT_EQ(word(*bytes, 4), 0u);
        EXPECT_EQ(word(*bytes, 8), 1u);
        EXPECT_EQ(bytes->size() % 8, 0u);
        // No body: no SIGNATURE field among the path, interface, member and destination.
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()).find("\x08\x01g"), std::string::npos);

        auto back = decode_message(*bytes);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, hello());
    }

    TEST(DbusMessage, BuildersFillTheFieldsOfTheirKind)
    {
        Message call = Message::method_call("org.x", "/p", "org.x.I", "Do", { V::Int32 { 1 } });
        call.serial = 9;
        call.sender = ":1.5";
        Message error = Message::error_reply(call, "org.x.Error.Bad", "went wrong");
        EXPECT_EQ(error.kind, MessageType::Error);
        EXPECT_EQ(error.flags, NO_REPLY_EXPECTED);
        EXPECT_EQ(error.reply_serial, 9u);
        EXPECT_EQ(error.destination, ":1.5");
        EXPECT_EQ(error.body, (std::vector<V> { V::String { "went wrong" } }));
        EXPECT_FALSE(error.path || error.member || error.interface);

        Message reply = Message::method_return(call, { V::Bool { true } });
        EXPECT_EQ(reply.kind, MessageType::MethodReturn);
        EXPECT_EQ(reply.flags, NO_REPLY_EXPECTED);
        EXPECT_EQ(reply.reply_serial, 9u);
        EXPECT_EQ(reply.destination, ":1.5");
        EXPECT_FALSE(reply.path || reply.member || reply.interface || reply.error_name);

        Message signal = Message::signal("/p", "org.x.I", "Changed", {});
        EXPECT_EQ(signal.kind, MessageType::Signal);
        EXPECT_FALSE(signal.destination);

        MethodError unknown = unknown_method_error("/p", std::nullopt, "Do");
        EXPECT_EQ(unknown.name, "org.freedesktop.DBus.Error.UnknownMethod");
        EXPECT_EQ(unknown.message, "no method *.Do on /p");
        EXPECT_EQ(
            unknown_method_error("/p", std::string("org.x.I"), "Do").message, "no method org.x.I.Do on /p");
        EXPECT_EQ(unknown_property_error("Title"),
            MethodError("org.freedesktop.DBus.Error.UnknownProperty", "no property Title"));
    }

    TEST(DbusMessage, EncodingChecksRequiredFieldsAndNames)
    {
        struct Case {
            const char* name;
            Message message;
            std::string error;
        };
        auto call = [](std::string destination, std::string path, std::string interface, std::string member) {
            return Message::method_call(destination, path, interface, member, {});
        };
        Message no_member = call("org.x", "/", "org.x", "M");
        no_member.member.reset();
        Message no_path = call("org.x", "/", "org.x", "M");
        no_path.path.reset();
        Message error_without_serial;
        error_without_serial.kind = MessageType::Error;
        error_without_serial.error_name = "org.x.E";
        Message return_without_serial;
        return_without_serial.kind = MessageType::MethodReturn;
        Message signal_without_interface = Message::signal("/", "org.x", "S", {});
        signal_without_interface.interface.reset();
        Message bad_error_name = Message::error_reply(hello(), "bad", "m");
        Message long_body = call("org.x", "/", "org.x", "M");
        long_body.body.assign(256, V::Byte { 1 });
        Message long_body_with_bad_value = long_body;
        long_body_with_bad_value.body[200] = V::String { std::string("\0", 1) };

        const Case cases[] = {
            { "call without a member", no_member, "MethodCall without a member" },
            { "call without a path", no_path, "MethodCall without a path" },
            { "error without a reply serial", error_without_serial,
                "Error without an error name and reply serial" },
            { "return without a reply serial", return_without_serial, "MethodReturn without a reply serial" },
            { "signal without an interface", signal_without_interface,
                "Signal without a path, interface and member" },
            { "one-element destination", call("org", "/", "org.x", "M"), "invalid bus name \"org\"" },
            { "member starting with a digit", call("org.x", "/", "org.x", "9start"),
                "invalid member name \"9start\"" },
            { "bad path", call("org.x", "/a/", "org.x", "M"), "invalid object path \"/a/\"" },
            { "bad interface", call("org.x", "/", "x", "M"), "invalid interface name \"x\"" },
            { "path is checked before the interface", call("org.x", "a", "x", "M"),
                "invalid object path \"a\"" },
            { "bad error name", bad_error_name, "invalid error name \"bad\"" },
            { "body signature of 256 codes", long_body, "signature longer than 255 bytes" },
            { "a bad body value comes first", long_body_with_bad_value, "string contains a NUL byte" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto encoded = encode_message(c.message);
            ASSERT_FALSE(encoded);
            EXPECT_EQ(encoded.error(), DbusError::protocol(c.error));
        }
        EXPECT_TRUE(encode_message(call("org.example", "/", "org.x", "M")));
        EXPECT_TRUE(encode_message(call(":1.7", "/", "org.x", "M")));
    }

    TEST(DbusMessage, BodyFollowsTheHeaderAtAMultipleOfEight)
    {
        Message message = Message::method_call("org.x", "/a", "org.x.I", "M",
            { V::Byte { 1 }, V::UInt64 { 2 }, V::dict_sv({ { "k", V::Int32 { 3 } } }) });
        message.serial = 5;
        auto bytes = encode_message(message);
        ASSERT_TRUE(bytes) << bytes.error();
        const uint32_t body_length = word(*bytes, 4);
        const size_t body_start = bytes->size() - body_length;
        EXPECT_EQ(body_start % 8, 0u);
        EXPECT_EQ(body_start, (16 + word(*bytes, 12) + 7) / 8 * 8);
        // Byte, padding to 8, the UInt64, then the array counted from the body's start.
        EXPECT_EQ((*bytes)[body_start], 1);
        EXPECT_EQ((*bytes)[body_start + 8], 2);
        auto back = decode_message(*bytes);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, message);
    }

    TEST(DbusMessage, DecodingRefusesBrokenMessages)
    {
        RawMessage unix_fds;
        unix_fds.fields = call_fields();
        unix_fds.fields.push_back(field(9, V::UInt32 { 1 }));
        RawMessage wrong_length;
        wrong_length.fields = call_fields();
        wrong_length.fields.push_back(field(8, V::Signature { "u" }));
        wrong_length.body = { 1, 0, 0, 0 };
        wrong_length.body_length = 8;
        RawMessage short_body = wrong_length;
        short_body.body = { 1, 0, 0, 0, 0, 0, 0, 0 };
        short_body.body_length.reset();
        RawMessage body_without_signature;
        body_without_signature.fields = call_fields();
        body_without_signature.body = { 1, 0, 0, 0 };
        RawMessage bad_body;
        bad_body.fields = call_fields();
        bad_body.fields.push_back(field(8, V::Signature { "b" }));
        bad_body.body = { 3, 0, 0, 0 };
        RawMessage signature_as_string;
        signature_as_string.fields = call_fields();
        signature_as_string.fields.push_back(field(8, V::String { "(i" }));
        signature_as_string.body = { 0, 0, 0, 0 };
        RawMessage kind_zero;
        kind_zero.kind = 0;
        kind_zero.version = 2;
        RawMessage version_two;
        version_two.version = 2;

        struct Case {
            const char* name;
            Bytes bytes;
            std::string error;
        };
        const Case cases[] = {
            { "empty input", {}, "unknown byte order mark" },
            { "byte order X", { 'X', 1, 0, 1, 0, 0, 0, 0 }, "unknown byte order mark" },
            { "three bytes", { 'l', 1, 0 }, "message truncated" },
            { "fixed part cut short", { 'l', 1, 0, 1, 0, 0 }, "message truncated" },
            { "kind 0 is checked before the version", kind_zero.bytes(), "unknown message type 0" },
            { "kind 5", { 'l', 5, 0, 1 }, "unknown message type 5" },
            { "version 2", version_two.bytes(), "unsupported protocol version 2" },
            { "unix fds", unix_fds.bytes(), "unix fds were not negotiated" },
            { "body length larger than the body", wrong_length.bytes(),
                "body length does not match the header" },
            { "body longer than its signature", short_body.bytes(), "body shorter than its length" },
            { "body without a signature", body_without_signature.bytes(), "body shorter than its length" },
            { "body that breaks its signature", bad_body.bytes(), "boolean holds 3" },
            { "signature field holding a bad string", signature_as_string.bytes(),
                "unterminated struct in signature" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto decoded = decode_message(c.bytes);
            ASSERT_FALSE(decoded) << *decoded;
            EXPECT_EQ(decoded.error(), DbusError::protocol(c.error));
        }
    }

    TEST(DbusMessage, HeaderFieldsAreReadLeniently)
    {
        RawMessage raw;
        raw.kind = 2;
        raw.fields = {
            field(5, V::Int32 { 3 }), // not a UInt32: no reply serial
            field(9, V::UInt32 { 0 }), // no descriptors: accepted
            field(3, V::UInt32 { 1 }), // a member that is no text: absent
            field(2, V::String { "first.I" }),
            field(2, V::variant(V::String { "second.I" })), // later wins, read through variants
            field(7, V::String { "not a bus name at all" }), // incoming names are not checked
            field(42, V::String { "unknown code" }),
        };
        auto decoded = decode_message(raw.bytes());
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->kind, MessageType::MethodReturn);
        EXPECT_EQ(decoded->reply_serial, std::nullopt);
        EXPECT_EQ(decoded->member, std::nullopt);
        EXPECT_EQ(decoded->interface, "second.I");
        EXPECT_EQ(decoded->sender, "not a bus name at all");
        EXPECT_EQ(decoded->serial, 7u);

        raw.fields.push_back(field(5, V::UInt32 { 11 }));
        raw.fields.push_back(field(5, V::UInt32 { 12 }));
        EXPECT_EQ(decode_message(raw.bytes())->reply_serial, 12u);
    }

    TEST(DbusMessage, BigEndianMessagesDecode)
    {
        // A signal /a org.x.I.S with body UInt32 42, written in big-endian by hand.
        const Bytes bytes = {
            'B', 4, 0, 1, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 0x37, //
            1, 1, 'o', 0, 0, 0, 0, 2, '/', 'a', 0, 0, 0, 0, 0, 0, //
            2, 1, 's', 0, 0, 0, 0, 7, 'o', 'r', 'g', '.', 'x', '.', 'I', 0, //
            3, 1, 's', 0, 0, 0, 0, 1, 'S', 0, 0, 0, 0, 0, 0, 0, //
            8, 1, 'g', 0, 1, 'u', 0, 0, //
            0, 0, 0, 42, //
        };
        auto decoded = decode_message(bytes);
        ASSERT_TRUE(decoded) << decoded.error();
        Message expected = Message::signal("/a", "org.x.I", "S", { V::UInt32 { 42 } });
        expected.serial = 3;
        EXPECT_EQ(*decoded, expected);
    }

}
}
