// The reader thread: framing, and the routing of replies, signals and method calls.
#include <cerrno>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <zub/process/ffi_guard.hpp>
#include <zub/process/utf8.hpp>

#include "connection_shared.hpp"
#include "utf8_check.hpp"

namespace zub::platform {

namespace {

    constexpr std::string_view PEER = "org.freedesktop.DBus.Peer";
    constexpr std::string_view INTROSPECTABLE = "org.freedesktop.DBus.Introspectable";
    constexpr const char* MACHINE_ID_FILES[] = { "/etc/machine-id", "/var/lib/dbus/machine-id" };

    // Reads exactly `length` bytes; end of stream before that is an error.
    Result<void, DbusError> read_exact(int fd, uint8_t* into, size_t length)
    {
        while (length > 0) {
            const ssize_t got = ::read(fd, into, length);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return Err { DbusError::io(errno) };
            }
            if (got == 0)
                return Err { DbusError::io("end of stream") };
            into += got;
            length -= static_cast<size_t>(got);
        }
        return {};
    }

    uint32_t word_at(const uint8_t* bytes, bool big_endian)
    {
        if (big_endian)
            return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
        return uint32_t(bytes[3]) << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[1]) << 8 | bytes[0];
    }

    using Answer = Result<std::vector<DbusValue>, MethodError>;

    Answer one_string(std::string text)
    {
        std::vector<DbusValue> values;
        values.emplace_back(DbusValue::String { std::move(text) });
        return values;
    }

    Answer peer_answer(std::string_view member)
    {
        if (member == "Ping")
            return std::vector<DbusValue> {};
        if (member == "GetMachineId") {
            if (auto id = read_machine_id(MACHINE_ID_FILES))
                return one_string(std::move(*id));
            return Err { MethodError("org.freedesktop.DBus.Error.Failed", "no machine id") };
        }
        return Err { MethodError("org.freedesktop.DBus.Error.UnknownMethod",
            "no method " + std::string(PEER) + "." + std::string(member)) };
    }

    bool is_unknown_method(const Answer& answer)
    {
        return !answer && answer.error().name == "org.freedesktop.DBus.Error.UnknownMethod";
    }

    void answer_call(const std::shared_ptr<ConnectionShared>& shared, Message call)
    {
        const std::string path = call.path.value_or("");
        const std::string member = call.member.value_or("");
        std::optional<Answer> answer;
        if (call.interface == PEER) {
            answer = peer_answer(member);
        } else {
            const bool introspection
                = member == "Introspect" && (!call.interface || *call.interface == INTROSPECTABLE);
            std::shared_ptr<const ObjectHandler> handler;
            {
                std::lock_guard lock(shared->table_lock);
                auto found = shared->tables.objects.find(path);
                if (found != shared->tables.objects.end())
                    handler = found->second;
            }
            Connection connection = ConnectionAccess::borrow(shared);
            if (handler) {
                // A borrowed handle of its own: a copy of `connection` would own the connection.
                IncomingCall incoming { path, member, std::move(call.body), call.interface, call.sender,
                    ConnectionAccess::borrow(shared) };
                answer = process::ffi_guard(Answer(Err { MethodError("org.freedesktop.DBus.Error.Failed",
                                                "the method handler failed") }),
                    [&] { return (*handler)(incoming); });
                if (introspection && is_unknown_method(*answer))
                    answer = one_string(introspection_xml("", connection.child_nodes(path)));
            } else {
                auto children = introspection ? connection.child_nodes(path) : std::vector<std::string> {};
                if (!children.empty())
                    answer = one_string(introspection_xml("", children));
                else
                    answer = Answer(Err {
                        MethodError("org.freedesktop.DBus.Error.UnknownObject", "no object at " + path) });
            }
        }
        if (call.no_reply_expected())
            return;

        Message reply = *answer ? Message::method_return(call, std::move(**answer))
                                : Message::error_reply(call, answer->error().name, answer->error().message);
        auto bytes = encode_message(reply);
        if (!bytes) {
            reply = Message::error_reply(call, "org.freedesktop.DBus.Error.Failed",
                "reply could not be sent: " + bytes.error().message());
            bytes = encode_message(reply);
            if (!bytes)
                return;
        }
        {
            std::lock_guard lock(shared->table_lock);
            if (shared->tables.closed)
                return;
        }
        (void)shared->send_encoded(*bytes);
    }

    void deliver_reply(ConnectionShared& shared, Message reply)
    {
        if (!reply.reply_serial)
            return;
        std::optional<ReplySender> waiting;
        {
            std::lock_guard lock(shared.table_lock);
            auto found = shared.tables.pending.find(*reply.reply_serial);
            if (found == shared.tables.pending.end())
                return;
            waiting.emplace(std::move(found->second));
            shared.tables.pending.erase(found);
        }
        std::move(*waiting).deliver(std::move(reply));
    }

    void deliver_signal(const std::shared_ptr<ConnectionShared>& shared, const Message& signal)
    {
        std::vector<std::shared_ptr<const SignalHandler>> handlers;
        {
            std::lock_guard lock(shared->table_lock);
            for (const auto& subscription : shared->tables.subscriptions) {
                if (subscription.rule.matches(signal))
                    handlers.push_back(subscription.handler);
            }
        }
        if (handlers.empty())
            return;
        const Connection connection = ConnectionAccess::borrow(shared);
        for (const auto& handler : handlers)
            process::ffi_guard([&] { (*handler)(connection, signal); });
    }

    void dispatch(const std::shared_ptr<ConnectionShared>& shared, std::span<const uint8_t> frame)
    {
        auto decoded = decode_message(frame);
        if (!decoded)
            return;
        Message message = std::move(*decoded);
        switch (message.kind) {
        case MessageType::MethodReturn:
        case MessageType::Error:
            deliver_reply(*shared, std::move(message));
            return;
        case MessageType::Signal:
            deliver_signal(shared, message);
            return;
        case MessageType::MethodCall:
            answer_call(shared, std::move(message));
            return;
        }
    }

}

Result<std::vector<uint8_t>, DbusError> read_frame(int fd)
{
    uint8_t fixed[16];
    if (auto read = read_exact(fd, fixed, sizeof fixed); !read)
        return Err { read.error() };
    if (fixed[0] != 'l' && fixed[0] != 'B')
        return Err { DbusError::io("unknown byte order mark") };
    const bool big_endian = fixed[0] == 'B';
    const uint64_t body_length = word_at(fixed + 4, big_endian);
    const uint64_t fields_length = word_at(fixed + 12, big_endian);
    if (body_length > MAX_MESSAGE_LENGTH || fields_length > MAX_MESSAGE_LENGTH)
        return Err { DbusError::io("message too long") };
    const uint64_t total = 16 + ((fields_length + 7) & ~uint64_t { 7 }) + body_length;
    if (total > MAX_MESSAGE_LENGTH)
        return Err { DbusError::io("message too long") };
    std::vector<uint8_t> bytes(static_cast<size_t>(total));
    std::memcpy(bytes.data(), fixed, sizeof fixed);
    if (auto read = read_exact(fd, bytes.data() + sizeof fixed, bytes.size() - sizeof fixed); !read)
        return Err { read.error() };
    return bytes;
}

void reader_loop(UniqueFd reader, std::shared_ptr<ConnectionShared> shared)
{
    while (true) {
        auto frame = read_frame(reader.get());
        // Holding the dispatch lock while handling a message lets the thread that drops the last
        // handle, or removes a handler, wait for the handler to return. Once the handles are gone,
        // nothing more is handled, not even a message read before the socket was shut down.
        std::lock_guard dispatching(shared->dispatch_lock);
        if (shared->released.load())
            return;
        if (!frame) {
            mark_closed(*shared);
            return;
        }
        // A message that cannot be handled (memory exhausted while decoding it) is dropped like
        // one that does not decode.
        process::ffi_guard([&] { dispatch(shared, *frame); });
    }
}

std::optional<std::string> read_machine_id(std::span<const char* const> paths)
{
    for (const char* path : paths) {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            continue;
        std::ostringstream text;
        text << file.rdbuf();
        if (!file.good() && !file.eof())
            continue;
        const std::string content = std::move(text).str();
        if (!detail::is_utf8(content))
            continue;
        return process::utf8::trim_white_space(content);
    }
    return std::nullopt;
}

std::string introspection_xml(std::string_view interface_xml, const std::vector<std::string>& children)
{
    std::string xml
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
          " </interface>\n";
    xml += interface_xml;
    for (const auto& child : children)
        xml += " <node name=\"" + child + "\"/>\n";
    xml += "</node>\n";
    return xml;
}

MethodError unknown_method_error(const IncomingCall& call)
{
    return unknown_method_error(call.path, call.interface, call.member);
}

}
