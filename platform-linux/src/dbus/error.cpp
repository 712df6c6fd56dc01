#include <zub/platform/dbus/error.hpp>

#include <cstring>

#include <zub/reactive/format.hpp>

namespace zub::platform {

DbusError DbusError::io(int os_error)
{
    DbusError error(Kind::Io, zub::format("{} (os error {})", std::strerror(os_error), os_error));
    error.m_os_error = os_error;
    return error;
}

DbusError DbusError::remote(MethodError method_error)
{
    DbusError error(Kind::Remote);
    error.m_remote = std::move(method_error);
    return error;
}

std::string DbusError::message() const
{
    switch (m_kind) {
    case Kind::Unavailable:
        return "D-Bus is not available on this platform";
    case Kind::NoSessionBus:
        return "no session bus: " + m_text;
    case Kind::Io:
        return "D-Bus socket error: " + m_text;
    case Kind::AuthFailed:
        return "D-Bus authentication failed: " + m_text;
    case Kind::Protocol:
        return "D-Bus protocol error: " + m_text;
    case Kind::Closed:
        return "D-Bus connection closed";
    case Kind::TimedOut:
        return "D-Bus call timed out";
    case Kind::ReaderThread:
        return "blocking D-Bus call made from the connection's reader thread";
    case Kind::Remote:
        if (m_remote.message.empty())
            return m_remote.name;
        return m_remote.name + ": " + m_remote.message;
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, const DbusError& error) { return out << error.message(); }

std::ostream& operator<<(std::ostream& out, const MethodError& error)
{
    return out << error.name << ": " << error.message;
}

}
