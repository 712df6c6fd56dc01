#include <zub/platform/dbus/address.hpp>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <zub/process/utf8.hpp>

namespace zub::platform {

void UniqueFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

namespace {

    // Splits `text` at each `separator`, calling `visit` with every piece in order until it
    // answers true.
    template <class Visit> bool each_piece(std::string_view text, char separator, Visit&& visit)
    {
        while (true) {
            const size_t at = text.find(separator);
            if (visit(text.substr(0, at)))
                return true;
            if (at == std::string_view::npos)
                return false;
            text.remove_prefix(at + 1);
        }
    }

    Result<UniqueFd, DbusError> connect_to(const sockaddr_un& socket_address, socklen_t length)
    {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd)
            return Err { DbusError::io(errno) };
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&socket_address), length) != 0)
            return Err { DbusError::io(errno) };
        return fd;
    }

    Result<UniqueFd, DbusError> connect_path(const std::string& path)
    {
        sockaddr_un socket_address {};
        if (path.find('\0') != std::string::npos)
            return Err { DbusError::io("paths must not contain interior null bytes") };
        if (path.size() >= sizeof socket_address.sun_path)
            return Err { DbusError::io("path must be shorter than SUN_LEN") };
        socket_address.sun_family = AF_UNIX;
        std::memcpy(socket_address.sun_path, path.data(), path.size());
        return connect_to(
            socket_address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1));
    }

    Result<UniqueFd, DbusError> connect_abstract(const std::string& name)
    {
        sockaddr_un socket_address {};
        if (name.size() >= sizeof socket_address.sun_path)
            return Err { DbusError::io("abstract socket name must be shorter than SUN_LEN") };
        socket_address.sun_family = AF_UNIX;
        socket_address.sun_path[0] = '\0';
        std::memcpy(socket_address.sun_path + 1, name.data(), name.size());
        return connect_to(
            socket_address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
    }

}

Result<UniqueFd, DbusError> connect_address(std::string_view address)
{
    DbusError pending = DbusError::no_session_bus("no unix transport in " + std::string(address));
    std::optional<UniqueFd> connected;
    each_piece(address, ';', [&](std::string_view entry) {
        if (entry.empty())
            return false;
        const size_t colon = entry.find(':');
        if (colon == std::string_view::npos || entry.substr(0, colon) != "unix")
            return false;
        const std::string_view parameters = entry.substr(colon + 1);
        Result<UniqueFd, DbusError> attempt = Err { DbusError() };
        if (auto path = address_value(parameters, "path"))
            attempt = connect_path(*path);
        else if (auto name = address_value(parameters, "abstract"))
            attempt = connect_abstract(*name);
        else
            return false;
        if (attempt) {
            connected.emplace(std::move(*attempt));
            return true;
        }
        pending = std::move(attempt).error();
        return false;
    });
    if (connected)
        return std::move(*connected);
    return Err { std::move(pending) };
}

std::optional<std::string> address_value(std::string_view parameters, std::string_view key)
{
    std::optional<std::string> found;
    each_piece(parameters, ',', [&](std::string_view parameter) {
        const size_t equals = parameter.find('=');
        if (equals == std::string_view::npos || parameter.substr(0, equals) != key)
            return false;
        const std::string_view value = parameter.substr(equals + 1);
        std::string out;
        out.reserve(value.size());
        for (size_t at = 0; at < value.size(); ++at) {
            if (value[at] == '%' && at + 2 < value.size()) {
                const int high = process::utf8::hex_digit_value(value[at + 1]);
                const int low = process::utf8::hex_digit_value(value[at + 2]);
                if (high >= 0 && low >= 0) {
                    out += static_cast<char>(high * 16 + low);
                    at += 2;
                    continue;
                }
            }
            out += value[at];
        }
        found = std::move(out);
        return true;
    });
    return found;
}

std::string escape_address_value(std::string_view value)
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
            || (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' || byte == '.' || byte == '/'
            || byte == '\\' || byte == '_';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 15];
        }
    }
    return out;
}

}
