#include <zub/platform/dbus/message.hpp>

#include <zub/platform/dbus/marshal.hpp>
#include <zub/platform/dbus/signature.hpp>

#include <sstream>

#include <zub/process/quote.hpp>

namespace zub::platform {

namespace {

    enum class HeaderField : uint8_t {
        Path = 1,
        Interface = 2,
        Member = 3,
        ErrorName = 4,
        ReplySerial = 5,
        Destination = 6,
        Sender = 7,
        Signature = 8,
        UnixFds = 9,
    };

    Result<std::vector<uint8_t>, DbusError> fail(std::string text)
    {
        return Err { DbusError::protocol(std::move(text)) };
    }

    // What a message of its kind cannot go without, or nullptr when nothing is missing.
    const char* missing_field(const Message& message)
    {
        switch (message.kind) {
        case MessageType::MethodCall:
            if (!message.path)
                return "a path";
            if (!message.member)
                return "a member";
            return nullptr;
        case MessageType::MethodReturn:
            return message.reply_serial ? nullptr : "a reply serial";
        case MessageType::Error:
            return message.error_name && message.reply_serial ? nullptr : "an error name and reply serial";
        case MessageType::Signal:
            return message.path && message.interface && message.member ? nullptr
                                                                       : "a path, interface and member";
        }
        return nullptr;
    }

    std::optional<std::string> check_names(const Message& message)
    {
        if (message.path && !is_valid_object_path(*message.path))
            return "invalid object path " + zub::process::quoted(*message.path);
        if (message.interface && !is_valid_interface_name(*message.interface))
            return "invalid interface name " + zub::process::quoted(*message.interface);
        if (message.error_name && !is_valid_interface_name(*message.error_name))
            return "invalid error name " + zub::process::quoted(*message.error_name);
        if (message.member && !is_valid_member_name(*message.member))
            return "invalid member name " + zub::process::quoted(*message.member);
        if (message.destination && !is_valid_bus_name(*message.destination))
            return "invalid bus name " + zub::process::quoted(*message.destination);
        return std::nullopt;
    }

    // One header field: a (yv) struct of the code and a variant of one basic type.
    void put_field(Writer& writer, HeaderField code, char type, std::string_view text)
    {
        writer.pad_to(8);
        writer.put_u8(static_cast<uint8_t>(code));
        writer.put_signature(std::string_view(&type, 1));
        if (type == 'g')
            writer.put_signature(text);
        else
            writer.put_string(text);
    }

}

std::ostream& operator<<(std::ostream& out, MessageType type)
{
    switch (type) {
    case MessageType::MethodCall:
        return out << "MethodCall";
    case MessageType::MethodReturn:
        return out << "MethodReturn";
    case MessageType::Error:
        return out << "Error";
    case MessageType::Signal:
        return out << "Signal";
    }
    return out << "MessageType(" << int(type) << ')';
}

Message Message::method_call(std::string destination, std::string path, std::string interface,
    std::string member, std::vector<DbusValue> body)
{
    Message message;
    message.kind = MessageType::MethodCall;
    message.destination = std::move(destination);
    message.path = std::move(path);
    message.interface = std::move(interface);
    message.member = std::move(member);
    message.body = std::move(body);
    return message;
}

Message Message::signal(
    std::string path, std::string interface, std::string member, std::vector<DbusValue> body)
{
    Message message;
    message.kind = MessageType::Signal;
    message.path = std::move(path);
    message.interface = std::move(interface);
    message.member = std::move(member);
    message.body = std::move(body);
    return message;
}

Message Message::error_reply(const Message& call, std::string name, std::string text)
{
    Message message;
    message.kind = MessageType::Error;
    message.flags = NO_REPLY_EXPECTED;
    message.error_name = std::move(name);
    message.reply_serial = call.serial;
    message.destination = call.sender;
    message.body.emplace_back(DbusValue::String { std::move(text) });
    return message;
}

Message Message::method_return(const Message& call, std::vector<DbusValue> body)
{
    Message message;
    message.kind = MessageType::MethodReturn;
    message.flags = NO_REPLY_EXPECTED;
    message.reply_serial = call.serial;
    message.destination = call.sender;
    message.body = std::move(body);
    return message;
}

std::ostream& operator<<(std::ostream& out, const Message& message)
{
    out << message.kind << " serial " << message.serial << " flags " << int(message.flags);
    auto field = [&](const char* name, const std::optional<std::string>& value) {
        if (value)
            out << ' ' << name << ' ' << zub::process::quoted(*value);
    };
    field("path", message.path);
    field("interface", message.interface);
    field("member", message.member);
    field("error_name", message.error_name);
    if (message.reply_serial)
        out << " reply_serial " << *message.reply_serial;
    field("destination", message.destination);
    field("sender", message.sender);
    out << " body [";
    const char* separator = "";
    for (const auto& value : message.body) {
        out << separator << value;
        separator = ", ";
    }
    return out << ']';
}

MethodError unknown_method_error(
    std::string_view path, const std::optional<std::string>& interface, std::string_view member)
{
    return MethodError("org.freedesktop.DBus.Error.UnknownMethod",
        "no method " + (interface ? *interface : std::string("*")) + "." + std::string(member) + " on "
            + std::string(path));
}

MethodError unknown_property_error(std::string_view property)
{
    return MethodError("org.freedesktop.DBus.Error.UnknownProperty", "no property " + std::string(property));
}

Result<std::vector<uint8_t>, DbusError> encode_message(const Message& message)
{
    if (const char* missing = missing_field(message)) {
        std::ostringstream text;
        text << message.kind << " without " << missing;
        return fail(text.str());
    }
    if (auto bad = check_names(message))
        return fail(std::move(*bad));

    std::string signature;
    for (const auto& value : message.body)
        value.append_signature(signature);
    if (auto checked = check_signature(signature); !checked) {
        // A value that cannot be encoded is the first failure to report, before the signature.
        Writer scratch;
        for (const auto& value : message.body) {
            if (auto encoded = encode_value(scratch, value, 0); !encoded)
                return Err { encoded.error() };
        }
        return Err { checked.error() };
    }

    Writer writer;
    writer.put_u8('l');
    writer.put_u8(static_cast<uint8_t>(message.kind));
    writer.put_u8(message.flags);
    writer.put_u8(1);
    writer.put_u32(0); // body length, patched below
    writer.put_u32(message.serial);
    writer.put_u32(0); // header field array length, patched below
    writer.pad_to(8);
    const size_t fields_start = writer.position();
    if (message.path)
        put_field(writer, HeaderField::Path, 'o', *message.path);
    if (message.interface)
        put_field(writer, HeaderField::Interface, 's', *message.interface);
    if (message.member)
        put_field(writer, HeaderField::Member, 's', *message.member);
    if (message.error_name)
        put_field(writer, HeaderField::ErrorName, 's', *message.error_name);
    if (message.reply_serial) {
        writer.pad_to(8);
        writer.put_u8(static_cast<uint8_t>(HeaderField::ReplySerial));
        writer.put_signature("u");
        writer.put_u32(*message.reply_serial);
    }
    if (message.destination)
        put_field(writer, HeaderField::Destination, 's', *message.destination);
    if (message.sender)
        put_field(writer, HeaderField::Sender, 's', *message.sender);
    if (!signature.empty())
        put_field(writer, HeaderField::Signature, 'g', signature);
    writer.patch_u32(12, static_cast<uint32_t>(writer.position() - fields_start));
    writer.pad_to(8);

    // The body starts at a multiple of 8, so its alignment counted from the message start is the
    // alignment counted from the body start.
    const size_t body_start = writer.position();
    for (const auto& value : message.body) {
        if (auto encoded = encode_value(writer, value, 0); !encoded)
            return Err { encoded.error() };
    }
    const size_t body_length = writer.position() - body_start;
    if (body_length > UINT32_MAX)
        return fail("body too long");
    if (writer.position() > MAX_MESSAGE_LENGTH)
        return fail("message longer than 128 MiB");
    writer.patch_u32(4, static_cast<uint32_t>(body_length));
    return std::move(writer).take();
}

Result<Message, DbusError> decode_message(std::span<const uint8_t> bytes)
{
    auto failure = [](std::string text) -> Result<Message, DbusError> {
        return Err { DbusError::protocol(std::move(text)) };
    };
    if (bytes.empty() || (bytes[0] != 'l' && bytes[0] != 'B'))
        return failure("unknown byte order mark");
    if (bytes.size() < 4)
        return failure("message truncated");
    const uint8_t kind = bytes[1];
    if (kind < 1 || kind > 4)
        return failure("unknown message type " + std::to_string(kind));
    if (bytes[3] != 1)
        return failure("unsupported protocol version " + std::to_string(bytes[3]));

    Message message;
    message.kind = static_cast<MessageType>(kind);
    message.flags = bytes[2];
    Reader reader(bytes, bytes[0] == 'B');
    reader.seek(4);
    uint32_t body_length = 0;
    if (!reader.try_read(body_length) || !reader.try_read(message.serial))
        return Err { reader.take_error() };

    auto fields = decode_value(reader, "a(yv)", 0);
    if (!fields)
        return Err { std::move(fields).error() };
    std::optional<std::string> signature;
    for (const auto& field : *fields->as_array()) {
        const auto& parts = *field.as_struct();
        const auto code = static_cast<HeaderField>(parts[0].get_if<DbusValue::Byte>()->value);
        const DbusValue& content = parts[1];
        switch (code) {
        case HeaderField::Path:
            message.path = content.as_string();
            break;
        case HeaderField::Interface:
            message.interface = content.as_string();
            break;
        case HeaderField::Member:
            message.member = content.as_string();
            break;
        case HeaderField::ErrorName:
            message.error_name = content.as_string();
            break;
        case HeaderField::Destination:
            message.destination = content.as_string();
            break;
        case HeaderField::Sender:
            message.sender = content.as_string();
            break;
        case HeaderField::Signature:
            signature = content.as_string();
            break;
        case HeaderField::ReplySerial:
            if (const auto* serial
                = content.get_if<DbusValue::Variant>()->inner().get_if<DbusValue::UInt32>())
                message.reply_serial = serial->value;
            break;
        case HeaderField::UnixFds:
            if (const auto* count = content.get_if<DbusValue::Variant>()->inner().get_if<DbusValue::UInt32>();
                count && count->value != 0)
                return failure("unix fds were not negotiated");
            break;
        }
    }
    if (!reader.try_align(8))
        return Err { reader.take_error() };
    if (reader.remaining() != body_length)
        return failure("body length does not match the header");

    Reader body(bytes.subspan(reader.position()), reader.big_endian());
    if (signature && !signature->empty()) {
        std::string_view rest = *signature;
        while (!rest.empty()) {
            auto length = parse_signature(rest, 0);
            if (!length)
                return Err { std::move(length).error() };
            auto value = decode_value(body, rest.substr(0, *length), 0);
            if (!value)
                return Err { std::move(value).error() };
            message.body.push_back(std::move(*value));
            rest.remove_prefix(*length);
        }
    }
    if (body.remaining() != 0)
        return failure("body shorter than its length");
    return message;
}

}
