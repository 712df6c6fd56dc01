#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/platform/dbus/address.hpp>
#include <zub/platform/dbus/error.hpp>
#include <zub/platform/dbus/message.hpp>
#include <zub/platform/dbus/value.hpp>
#include <zub/reactive/result.hpp>

namespace zub::platform {

struct ConnectionShared;
struct IncomingCall;
class Connection;

// The handler of an exported object: called on the connection's reader thread for every method
// call to its path, answering the reply body or an error. It must not block: a blocking call on
// the reader thread is refused, and every later message waits for it.
using ObjectHandler = std::function<Result<std::vector<DbusValue>, MethodError>(const IncomingCall& call)>;

// The handler of a signal subscription, called on the reader thread with each matching signal.
using SignalHandler = std::function<void(const Connection& connection, const Message& signal)>;

// The client-side filter of a subscription: every field that is set must equal the message's.
class MatchRule {
public:
    MatchRule() = default;

    MatchRule sender(std::string value) const;
    MatchRule path(std::string value) const;
    MatchRule interface(std::string value) const;
    MatchRule member(std::string value) const;

    // Whether the message carries every field the rule sets, byte for byte equal. The kind of the
    // message is not looked at.
    bool matches(const Message& message) const;

private:
    std::optional<std::string> m_sender;
    std::optional<std::string> m_path;
    std::optional<std::string> m_interface;
    std::optional<std::string> m_member;
};

// A shared handle on one connection to a message bus. Copies share the connection, which lives
// until the last copy is gone; its reader thread "zub-platform-linux" delivers replies, runs the
// signal and object handlers and answers org.freedesktop.DBus.Peer itself. Every operation may be
// called from any thread.
//
// Dropping the last copy closes the connection and, unless it happens on the reader thread, waits
// for a handler that is running to return; no handler runs after that. Unexporting and
// unsubscribing wait likewise. What a handler uses may therefore be destroyed once the last copy
// is dropped, or once its handler is removed, on any other thread. The handles that handlers are
// given do not keep the connection open, a copy made of one does.
class Connection {
public:
    Connection(const Connection& other);
    Connection(Connection&& other) noexcept;
    Connection& operator=(const Connection& other);
    Connection& operator=(Connection&& other) noexcept;
    ~Connection();

    // How long the bus's own methods and call_default wait for their reply.
    static constexpr std::chrono::milliseconds DEFAULT_TIMEOUT { 2000 };

    // The session bus: DBUS_SESSION_BUS_ADDRESS when set, else the socket "bus" in XDG_RUNTIME_DIR.
    static Result<Connection, DbusError> session();
    // Connects to `address`, authenticates with EXTERNAL, says Hello and starts the reader.
    static Result<Connection, DbusError> open(std::string_view address);
    // Sends Hello on `write_fd` and reads its answer on `read_fd`: the unique name.
    static Result<std::string, DbusError> hello(int write_fd, int read_fd);
    // Starts the reader thread over `reader`; `writer` sends, `closer` shuts the socket down.
    static Result<Connection, DbusError> start(
        UniqueFd reader, UniqueFd writer, UniqueFd closer, std::string unique_name);

    const std::string& unique_name() const;
    // Whether the reader has seen the connection end.
    bool is_closed() const;

    // A method call that waits at most `timeout` for its reply and answers the reply's body.
    Result<std::vector<DbusValue>, DbusError> call(std::string_view destination, std::string_view path,
        std::string_view interface, std::string_view member, std::vector<DbusValue> arguments,
        std::chrono::milliseconds timeout) const;
    Result<std::vector<DbusValue>, DbusError> call_default(std::string_view destination,
        std::string_view path, std::string_view interface, std::string_view member,
        std::vector<DbusValue> arguments) const;
    // Sends `message` with the next serial, which it answers; a reply to it is dropped.
    Result<uint32_t, DbusError> send(Message message) const;
    Result<void, DbusError> call_no_reply(std::string_view destination, std::string_view path,
        std::string_view interface, std::string_view member, std::vector<DbusValue> arguments) const;
    Result<void, DbusError> emit_signal(std::string_view path, std::string_view interface,
        std::string_view member, std::vector<DbusValue> arguments) const;

    // The message bus's own methods.
    //
    // RequestName's answer: 1 primary owner, 2 in queue, 3 exists, 4 already owner.
    Result<uint32_t, DbusError> request_name(std::string_view name, uint32_t flags) const;
    Result<void, DbusError> release_name(std::string_view name) const;
    // Never an error: a failed call counts as no owner.
    bool name_has_owner(std::string_view name) const;
    Result<void, DbusError> add_match(std::string_view rule) const;
    Result<void, DbusError> remove_match(std::string_view rule) const;

    // Serves method calls to `path` with `handler` (one handler per path).
    Result<void, DbusError> export_object(std::string_view path, ObjectHandler handler) const;
    // Removes the handler of `path`, if any.
    void unexport(std::string_view path) const;
    // Calls `handler` with every signal that `rule` matches; answers the subscription's id. The bus
    // routes a signal here only when a match rule (add_match) asks for it.
    uint64_t subscribe(MatchRule rule, SignalHandler handler) const;
    void unsubscribe(uint64_t id) const;

    // The names of the exported objects' path elements directly below `path`, sorted and unique.
    std::vector<std::string> child_nodes(std::string_view path) const;

    bool operator==(const Connection& other) const { return m_shared == other.m_shared; }

private:
    friend struct ConnectionAccess;
    // An owning handle counts towards keeping the connection open; a borrowed one does not.
    Connection(std::shared_ptr<ConnectionShared> shared, bool owning);
    void drop() noexcept;

    std::shared_ptr<ConnectionShared> m_shared;
    bool m_owning { true };
};

// What an exported object's handler receives for one method call.
struct IncomingCall {
    // The call's path and member, empty when absent.
    std::string path;
    std::string member;
    std::vector<DbusValue> body;
    std::optional<std::string> interface;
    // The caller's unique name.
    std::optional<std::string> sender;
    // The connection the call came in on, as a borrowed handle.
    Connection connection;
};

MethodError unknown_method_error(const IncomingCall& call);

// The introspection document of an object: Peer and Introspectable, then `interface_xml` as it
// stands, then one node element per child.
std::string introspection_xml(std::string_view interface_xml, const std::vector<std::string>& children);

// One line of the authentication dialogue, without its CR LF.
Result<std::string, DbusError> read_auth_line(int fd);

}
