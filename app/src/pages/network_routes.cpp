#include <vitrello/messages.hpp>
#include <vitrello/pages/network_routes.hpp>

namespace vitrello::pages::network {

using zub::http::HttpError;
using zub::http::PreparedRequest;
using zub::http::SimulatedResponse;

namespace {

    constexpr size_t BYTES_BODY = 524288;
    constexpr auto DELAYED_BY = std::chrono::seconds(3);

    // The URL from the first "/" after "://" to its end; none without either.
    std::optional<std::string_view> path_text(std::string_view url)
    {
        size_t scheme = url.find("://");
        if (scheme == std::string_view::npos)
            return std::nullopt;
        size_t slash = url.find('/', scheme + 3);
        if (slash == std::string_view::npos)
            return std::nullopt;
        return url.substr(slash);
    }

    std::string in_memory_body(const PreparedRequest& request)
    {
        if (const auto* shared = std::get_if<zub::http::prepared::Shared>(&request.body))
            if (shared->bytes)
                return *shared->bytes;
        return {};
    }

}

std::optional<zub::localization::LocalizedString> SimulationRoutes::readout() const
{
    if (!failure)
        return std::nullopt;
    return msg::net_error("the test server did not start: " + *failure);
}

SimulationRoutes routes_for(const zub::Result<zub::http::TestServer, std::string>& server)
{
    SimulationRoutes routes;
    if (!server) {
        routes.failure = server.error();
        return routes;
    }
    std::string base = server->url("");
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    routes.http_base = base;
    routes.websocket_base = base;
    if (size_t at = base.find("http:"); at != std::string::npos)
        routes.websocket_base.replace(at, 5, "ws:");
    return routes;
}

SimulationRoutes add_page_routes(
    zub::http::NetworkSimulation& simulation, const zub::Result<zub::http::TestServer, std::string>& server)
{
    SimulationRoutes routes = routes_for(server);
    if (!routes.registered())
        return routes;
    simulation.route([base = routes.http_base](std::string_view,
                         std::string_view url) { return url.starts_with(base) || url == HTTP_OK_URL; },
        [](PreparedRequest request) -> zub::Result<SimulatedResponse, HttpError> {
            return stub_response(request);
        });
    simulation.websocket_route(
        [base = routes.websocket_base](std::string_view, std::string_view url) {
            return url.starts_with(base) || url == ECHO_FIXTURE_URL;
        },
        [](zub::http::WsItem item) -> zub::Result<zub::http::WsItem, HttpError> { return item; });
    return routes;
}

SimulatedResponse stub_response(const PreparedRequest& request)
{
    std::optional<std::string_view> path = path_text(request.url);
    if (path == "/redirect/2")
        return SimulatedResponse::make(302, "").header("Location", "/");
    std::string body;
    bool delayed = false;
    if (path == "/echo") {
        body = in_memory_body(request);
    } else if (path && path->starts_with("/bytes/")) {
        body.assign(BYTES_BODY, 'x');
    } else {
        body = request.method == "GET" ? std::string("zub-http-ok") : "zub-http-ok:" + request.method;
        delayed = path && path->starts_with("/delay/");
    }
    SimulatedResponse response = SimulatedResponse::make(200, body).header("Content-Type", "text/plain");
    if (delayed)
        response.delay = DELAYED_BY;
    return response;
}

}
