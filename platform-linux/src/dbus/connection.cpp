// Opening a connection: finding the bus, the EXTERNAL authentication dialogue, Hello and the start
// of the reader thread.
#include <zub/platform/dbus/connection.hpp>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zub/reactive/named_thread.hpp>

#include "connection_shared.hpp"
#include "utf8_check.hpp"

namespace zub::platform {

namespace {

    constexpr std::string_view BUS_NAME = "org.freedesktop.DBus";
    constexpr std::string_view BUS_PATH = "/org/freedesktop/DBus";

    // Authentication and Hello must be answered within this time.
    constexpr int HANDSHAKE_TIMEOUT_SECONDS = 10;

    Result<void, DbusError> set_receive_timeout(int fd, int seconds)
    {
        timeval timeout {};
        timeout.tv_sec = seconds;
        if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
            return Err { DbusError::io(errno) };
        return {};
    }

    Result<void, DbusError> send_text(int fd, std::string_view text)
    {
        if (!send_all(fd, { reinterpret_cast<const uint8_t*>(text.data()), text.size() }))
            return Err { DbusError::io(errno) };
        return {};
    }

    // "AUTH EXTERNAL {id}" with the user id in decimal, hex-encoded byte by byte; without an
    // identity the mechanism alone.
    std::string auth_command()
    {
        struct stat info { };
        if (::stat("/proc/self", &info) != 0)
            return "AUTH EXTERNAL\r\n";
        static constexpr char HEX[] = "0123456789abcdef";
        std::string command = "AUTH EXTERNAL ";
        for (char digit : std::to_string(info.st_uid)) {
            command += HEX[static_cast<unsigned char>(digit) >> 4];
            command += HEX[static_cast<unsigned char>(digit) & 15];
        }
        command += "\r\n";
        return command;
    }

    bool starts_with_word(std::string_view line, std::string_view word)
    {
        return line == word
            || (line.size() > word.size() && line.substr(0, word.size()) == word && line[word.size()] == ' ');
    }

    Result<void, DbusError> authenticate(int fd)
    {
        if (auto sent = send_text(fd, std::string_view("\0", 1)); !sent)
            return sent;
        if (auto sent = send_text(fd, auth_command()); !sent)
            return sent;
        auto line = read_auth_line(fd);
        if (!line)
            return Err { std::move(line).error() };
        if (starts_with_word(*line, "DATA")) {
            if (auto sent = send_text(fd, "DATA\r\n"); !sent)
                return sent;
            line = read_auth_line(fd);
            if (!line)
                return Err { std::move(line).error() };
        }
        if (starts_with_word(*line, "OK"))
            return send_text(fd, "BEGIN\r\n");
        (void)send_text(fd, "CANCEL\r\n");
        return Err { DbusError::auth_failed(std::move(*line)) };
    }

    Result<UniqueFd, DbusError> duplicate(int fd)
    {
        UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!copy)
            return Err { DbusError::io(errno) };
        return copy;
    }

    std::optional<std::string_view> environment(const char* name)
    {
        const char* value = std::getenv(name);
        if (!value || !*value)
            return std::nullopt;
        return std::string_view(value);
    }

}

Result<std::string, DbusError> session_bus_address()
{
    if (auto address = environment("DBUS_SESSION_BUS_ADDRESS")) {
        if (!detail::is_utf8(*address))
            return Err { DbusError::no_session_bus("DBUS_SESSION_BUS_ADDRESS is not UTF-8") };
        return std::string(*address);
    }
    if (auto directory = environment("XDG_RUNTIME_DIR")) {
        std::string path(*directory);
        if (path.back() != '/')
            path += '/';
        path += "bus";
        if (!detail::is_utf8(path))
            return Err { DbusError::no_session_bus("XDG_RUNTIME_DIR is not UTF-8") };
        return "unix:path=" + escape_address_value(path);
    }
    return Err { DbusError::no_session_bus("neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set") };
}

Result<Connection, DbusError> Connection::session()
{
    auto address = session_bus_address();
    if (!address)
        return Err { std::move(address).error() };
    return open(*address);
}

Result<std::string, DbusError> read_auth_line(int fd)
{
    // A line holds at most 1023 characters before its CR LF.
    constexpr size_t LIMIT = 1025;
    std::string line;
    while (true) {
        char byte;
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Err { DbusError::io(errno) };
        }
        if (got == 0)
            return Err { DbusError::closed() };
        line += byte;
        if (line.size() >= 2 && line[line.size() - 2] == '\r' && byte == '\n') {
            line.resize(line.size() - 2);
            if (!detail::is_utf8(line))
                return Err { DbusError::auth_failed("reply is not text") };
            return line;
        }
        if (line.size() >= LIMIT)
            return Err { DbusError::auth_failed("overlong reply line") };
    }
}

Result<std::string, DbusError> Connection::hello(int write_fd, int read_fd)
{
    Message message = Message::method_call(
        std::string(BUS_NAME), std::string(BUS_PATH), std::string(BUS_NAME), "Hello", {});
    message.serial = 1;
    auto bytes = encode_message(message);
    if (!bytes)
        return Err { std::move(bytes).error() };
    if (!send_all(write_fd, *bytes))
        return Err { DbusError::io(errno) };
    while (true) {
        auto frame = read_frame(read_fd);
        if (!frame)
            return Err { std::move(frame).error() };
        auto reply = decode_message(*frame);
        if (!reply)
            return Err { std::move(reply).error() };
        if (reply->reply_serial != 1u)
            continue;
        if (reply->kind == MessageType::Error)
            return Err { DbusError::remote(MethodError(reply->error_name.value_or(""), "")) };
        if (!reply->body.empty()) {
            if (auto* name = reply->body[0].get_if<DbusValue::String>())
                return std::move(name->value);
        }
        return Err { DbusError::protocol("Hello returned no name") };
    }
}

Result<Connection, DbusError> Connection::open(std::string_view address)
{
    auto connected = connect_address(address);
    if (!connected)
        return Err { std::move(connected).error() };
    UniqueFd socket = std::move(*connected);
    if (auto set = set_receive_timeout(socket.get(), HANDSHAKE_TIMEOUT_SECONDS); !set)
        return Err { set.error() };
    if (auto authenticated = authenticate(socket.get()); !authenticated)
        return Err { authenticated.error() };

    UniqueFd duplicates[3];
    for (auto& copy : duplicates) {
        auto made = duplicate(socket.get());
        if (!made)
            return Err { std::move(made).error() };
        copy = std::move(*made);
    }
    auto name = hello(socket.get(), duplicates[2].get());
    if (!name)
        return Err { std::move(name).error() };
    if (auto cleared = set_receive_timeout(socket.get(), 0); !cleared)
        return Err { cleared.error() };
    return start(std::move(duplicates[0]), std::move(socket), std::move(duplicates[1]), std::move(*name));
}

Result<Connection, DbusError> Connection::start(
    UniqueFd reader, UniqueFd writer, UniqueFd closer, std::string unique_name)
{
    auto shared
        = std::make_shared<ConnectionShared>(std::move(unique_name), std::move(closer), std::move(writer));
    // The body takes the reader descriptor; if the thread never starts, the body is dropped and
    // the descriptor with it.
    auto input = std::make_shared<UniqueFd>(std::move(reader));
    const reactive::ThreadStart started
        = reactive::start_named_thread("zub-platform-linux", [input, shared]() mutable {
              shared->reader_thread.store(std::this_thread::get_id());
              reader_loop(std::move(*input), std::move(shared));
          });
    if (!started)
        return Err { DbusError::io(started.error().code) };
    return Connection(std::move(shared), true);
}

const std::string& Connection::unique_name() const { return m_shared->unique_name; }

bool Connection::is_closed() const
{
    std::lock_guard lock(m_shared->table_lock);
    return m_shared->tables.closed;
}

}
