#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace zub::platform {

// A D-Bus error name with a readable message: what an exported object's handler answers on
// failure, and what an error reply carries back to a caller.
struct MethodError {
    MethodError() = default;
    MethodError(std::string error_name, std::string error_message)
        : name(std::move(error_name))
        , message(std::move(error_message))
    {
    }

    std::string name;
    std::string message;

    bool operator==(const MethodError&) const = default;
};

// The error of every D-Bus operation: the bus could not be found, a socket failed, the bus refused
// us, the bytes broke the protocol, the connection is gone, nobody answered in time, a blocking call
// was made where it can never be answered, or the peer answered with an error.
class DbusError {
public:
    enum class Kind : uint8_t {
        Unavailable,
        NoSessionBus,
        Io,
        AuthFailed,
        Protocol,
        Closed,
        TimedOut,
        ReaderThread,
        Remote,
    };

    DbusError() = default;

    static DbusError unavailable() { return DbusError(Kind::Unavailable); }
    static DbusError no_session_bus(std::string text)
    {
        return DbusError(Kind::NoSessionBus, std::move(text));
    }
    // A socket error from the operating system (an errno value).
    static DbusError io(int os_error);
    // A socket-level failure that has no errno of its own (bad input to a socket call, framing).
    static DbusError io(std::string text) { return DbusError(Kind::Io, std::move(text)); }
    static DbusError auth_failed(std::string text) { return DbusError(Kind::AuthFailed, std::move(text)); }
    static DbusError protocol(std::string text) { return DbusError(Kind::Protocol, std::move(text)); }
    static DbusError closed() { return DbusError(Kind::Closed); }
    static DbusError timed_out() { return DbusError(Kind::TimedOut); }
    static DbusError reader_thread() { return DbusError(Kind::ReaderThread); }
    static DbusError remote(MethodError error);

    Kind kind() const { return m_kind; }
    // The text a NoSessionBus, Io, AuthFailed or Protocol error carries; empty for the others.
    const std::string& text() const { return m_text; }
    // The errno of an Io error that came from the operating system, else 0.
    int os_error() const { return m_os_error; }
    // The name and message of a Remote error; empty for the others.
    const MethodError& remote_error() const { return m_remote; }

    // The display text, for example "D-Bus protocol error: empty signature".
    std::string message() const;

    bool operator==(const DbusError&) const = default;

private:
    explicit DbusError(Kind kind, std::string text = {})
        : m_kind(kind)
        , m_text(std::move(text))
    {
    }

    Kind m_kind { Kind::Unavailable };
    std::string m_text;
    int m_os_error { 0 };
    MethodError m_remote;
};

std::ostream& operator<<(std::ostream& out, const DbusError& error);
std::ostream& operator<<(std::ostream& out, const MethodError& error);

}
