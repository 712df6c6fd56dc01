#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zub/reactive/result.hpp>

// The automation agent: an outside driver runs steps against the running application over a line
// protocol on a loopback TCP port. One JSON request per line, {"token": …, "step": …}; one reply
// line per request, in order. Every step but `memory_watch` runs on the UI thread.
namespace zub::script::agent {

// The longest request line the agent reads, line feed excluded. A longer line is answered
// "bad request: line too long" and the rest of it is dropped; the connection stays open.
inline constexpr size_t MAX_REQUEST_LINE = 1024 * 1024;

// The port of ZUBSCRIPT_PORT: an optional "+", then one or more ASCII digits, 0 to 65535; nothing
// else, no white space.
std::optional<uint16_t> parse_port(std::string_view text);

// Whether the presented token equals the agent's: equal lengths and equal bytes. The time it takes
// depends on the lengths only, never on where the first difference lies.
bool tokens_equal(std::string_view presented, std::string_view expected);

// Called once on the main thread before launch. A non-empty ZUB_RECORD starts a recording into
// the file it names; ZUB_LOG_ACTIONS exactly "1" turns action logging on. With ZUBSCRIPT_PORT a valid port
// and ZUBSCRIPT_TOKEN a non-empty text (both valid UTF-8) it starts the agent thread; an empty token starts
// no agent and logs a warning. Anything else starts nothing and says nothing.
void start();

// The agent thread's body: waits 300 ms, binds 127.0.0.1:port (retrying every 250 ms for 15 s,
// then giving up with an error line) and serves one connection after another for ever. Returns
// only when the port cannot be bound.
void serve(uint16_t port, std::string token);

// A listening stream socket on 127.0.0.1:port (0: a port the system picks), close-on-exec, with
// address reuse and a backlog of 128; or the system's error text.
zub::Result<int, std::string> bind_loopback(uint16_t port);

// The port a listening socket is bound to.
uint16_t bound_port(int listener);

// Accepts one connection on the listener and serves it until it ends: a peer that is not on the
// loopback network is closed at once. Accept errors are retried.
void accept_and_serve_one(int listener, const std::string& token);

// Serves one accepted connection until the client closes it, a read or write fails or a line is
// not UTF-8; stops the connection's memory watch at the end. Does not close `fd`.
void serve_connection(int fd, const std::string& token);

}
