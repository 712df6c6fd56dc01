#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <zub/platform/dbus/error.hpp>
#include <zub/platform/dbus/value.hpp>
#include <zub/reactive/result.hpp>

namespace zub::platform {

enum class MessageType : uint8_t { MethodCall = 1, MethodReturn = 2, Error = 3, Signal = 4 };

std::ostream& operator<<(std::ostream& out, MessageType type);

// The flag bit of a message whose sender wants no reply.
inline constexpr uint8_t NO_REPLY_EXPECTED = 1;

// Messages may be at most 128 MiB long.
inline constexpr uint32_t MAX_MESSAGE_LENGTH = 128u << 20;

// One message: the fixed header, the header fields and the body. The body signature is not kept:
// it is computed from the values when encoding and read from the header when decoding.
struct Message {
    MessageType kind { MessageType::MethodCall };
    uint8_t flags { 0 };
    // 0 until the connection gives the message a serial as it sends it.
    uint32_t serial { 0 };
    std::optional<std::string> path;
    std::optional<std::string> interface;
    std::optional<std::string> member;
    std::optional<std::string> error_name;
    std::optional<uint32_t> reply_serial;
    std::optional<std::string> destination;
    std::optional<std::string> sender;
    std::vector<DbusValue> body;

    // Builders; none of them checks anything, encode_message does.
    static Message method_call(std::string destination, std::string path, std::string interface,
        std::string member, std::vector<DbusValue> body);
    static Message signal(
        std::string path, std::string interface, std::string member, std::vector<DbusValue> body);
    // An error answering `call`: sent back to its sender with one String holding `message`.
    static Message error_reply(const Message& call, std::string name, std::string message);
    // A method return answering `call` with `body`.
    static Message method_return(const Message& call, std::vector<DbusValue> body);

    bool no_reply_expected() const { return (flags & NO_REPLY_EXPECTED) != 0; }

    bool operator==(const Message&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Message& message);

// The standard error for a call nobody answers: "no method {interface}.{member} on {path}", with
// "*" for an absent interface.
MethodError unknown_method_error(
    std::string_view path, const std::optional<std::string>& interface, std::string_view member);
MethodError unknown_property_error(std::string_view property);

// The message as bytes, little-endian; checks required fields, names and the body.
Result<std::vector<uint8_t>, DbusError> encode_message(const Message& message);

// Exactly one whole message, in either byte order.
Result<Message, DbusError> decode_message(std::span<const uint8_t> bytes);

}
