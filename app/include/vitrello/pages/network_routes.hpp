#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <zub/http/simulation.hpp>
#include <zub/http/test_server.hpp>
#include <zub/localization/localized_string.hpp>
#include <zub/reactive/result.hpp>

// The network page's simulated answers: requests to the in-process test server and to
// "zub-http-ok" are answered by a stub inside the process, and WebSocket messages to the test
// server or to the fixed echo address come straight back. The routes are registered only while the
// test server runs: with no server there is no address to match, and answering every URL instead
// would show working demonstrations against nothing.
namespace vitrello::pages::network {

// The address the page's HTTP route answers besides the test server's.
inline constexpr std::string_view HTTP_OK_URL = "zub-http-ok";
// The fixed WebSocket echo address the page's echo route answers besides the test server's.
inline constexpr std::string_view ECHO_FIXTURE_URL = "wss://fixture.invalid/echo";

// What the page's routes were registered against, and what the page shows about them.
struct SimulationRoutes {
    // The test server's URL without its trailing "/" characters; empty when it did not start.
    std::string http_base;
    // The HTTP base with its first "http:" made "ws:"; empty when the server did not start.
    std::string websocket_base;
    // Why the routes are missing: the server's start failure.
    std::optional<std::string> failure;

    bool registered() const { return !failure; }
    // The page's note on its routes: none while they answer, else the error message naming the
    // failure ("the test server did not start: …").
    std::optional<zub::localization::LocalizedString> readout() const;
};

// The bases of a test server start outcome (none registered yet).
SimulationRoutes routes_for(const zub::Result<zub::http::TestServer, std::string>& server);

// Adds the page's HTTP stub route and WebSocket echo route to its simulation when the server
// runs; with a server that did not start adds nothing. Answers what was registered.
SimulationRoutes add_page_routes(
    zub::http::NetworkSimulation& simulation, const zub::Result<zub::http::TestServer, std::string>& server);

// The stub's answer to an intercepted request, by the path text after the URL's authority (query
// included): "/redirect/2" is 302 to "/"; "/echo" answers the request's in-memory body; a path
// beginning "/bytes/" answers 524288 bytes "x"; anything else "zub-http-ok" for GET and
// "zub-http-ok:{method}" for other methods, three seconds late for a path beginning "/delay/".
// Every answer but the redirect is 200 with "Content-Type: text/plain".
zub::http::SimulatedResponse stub_response(const zub::http::PreparedRequest& request);

}
