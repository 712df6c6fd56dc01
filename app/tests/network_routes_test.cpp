// The simulated answers of the network page and of fixture mode's pictures: what the routes match,
// what they answer, and that a test server that did not start leaves no route behind.

#include <chrono>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include <vitrello/pages/network_routes.hpp>
#include <vitrello/picture_fixtures.hpp>
#include <vitrello/services.hpp>
#include <zub/http/client.hpp>
#include <zub/http/router.hpp>
#include <zub/testing/support.hpp>

#include "app_fixture.hpp"

namespace vitrello {
namespace {

    using zub::http::Headers;
    using zub::http::HttpRequest;
    using zub::http::NetworkSimulation;
    using zub::http::PreparedRequest;
    using zub::http::SimulatedResponse;
    using zub::http::TestServer;

    std::string joined(const SimulatedResponse& response)
    {
        std::string body;
        for (const std::string& chunk : response.chunks)
            body += chunk;
        return body;
    }

    PreparedRequest request(
        std::string method, std::string url, std::optional<std::string> body = std::nullopt)
    {
        PreparedRequest prepared;
        prepared.method = std::move(method);
        prepared.url = std::move(url);
        if (body)
            prepared.body = zub::http::prepared::Shared { std::make_shared<const std::string>(*body) };
        return prepared;
    }

    // The whole response to `request` through a client over `router`, or the error's text.
    zub::Result<zub::http::HttpResponse, std::string> fetch(
        const std::shared_ptr<zub::http::ProviderRouter>& router, HttpRequest request)
    {
        zub::http::Client client = zub::http::Client::builder().router(router).build();
        auto promise = std::make_shared<std::promise<zub::http::FetchOutcome>>();
        std::future<zub::http::FetchOutcome> answer = promise->get_future();
        zub::http::FetchHandle handle = client.fetch_with_callback(std::move(request),
            [promise](zub::http::FetchOutcome outcome) { promise->set_value(std::move(outcome)); });
        if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return zub::Err { std::string("no answer in 30 s") };
        zub::http::FetchOutcome outcome = answer.get();
        if (!outcome)
            return zub::Err { outcome.error().display() };
        return std::move(outcome)->response;
    }

    TEST(SimulatedAnswers, BodiesAreCutIntoChunksOf16KiBAndHeadersKeptInOrder)
    {
        struct Case {
            size_t size;
            std::vector<size_t> chunks;
        };
        const Case cases[] = {
            { 0, {} },
            { 1, { 1 } },
            { 16384, { 16384 } },
            { 16385, { 16384, 1 } },
            { 3 * 16384, { 16384, 16384, 16384 } },
        };
        for (const Case& c : cases) {
            std::string body(c.size, 'b');
            body.front() = 'a';
            SimulatedResponse response = SimulatedResponse::make(200, body);
            std::vector<size_t> sizes;
            for (const std::string& chunk : response.chunks)
                sizes.push_back(chunk.size());
            EXPECT_EQ(sizes, c.chunks) << c.size << " bytes";
            EXPECT_EQ(joined(response), body) << c.size << " bytes";
            EXPECT_TRUE(response.headers.empty());
        }
        SimulatedResponse twice = SimulatedResponse::make(302, "")
                                      .header("Set-Cookie", "a=1")
                                      .header("Location", "/")
                                      .header("Set-Cookie", "b=2");
        EXPECT_EQ(twice.headers,
            (Headers { { "Set-Cookie", "a=1" }, { "Location", "/" }, { "Set-Cookie", "b=2" } }));
        EXPECT_EQ(twice.status, 302);
    }

    TEST(SimulatedAnswers, TheStubAnswersByThePathAfterTheAuthority)
    {
        const std::string base = "http://127.0.0.1:4321";
        struct Case {
            const char* name;
            PreparedRequest request;
            uint16_t status;
            std::string body;
            Headers headers;
            std::chrono::nanoseconds delay;
        };
        const Headers plain { { "Content-Type", "text/plain" } };
        const Case cases[] = {
            { "a two-step redirect", request("GET", base + "/redirect/2"), 302, "", { { "Location", "/" } },
                {} },
            { "a three-step redirect is any path", request("GET", base + "/redirect/3"), 200, "zub-http-ok",
                plain, {} },
            { "the echo", request("POST", base + "/echo", "sent body"), 200, "sent body", plain, {} },
            { "the echo without a body", request("POST", base + "/echo"), 200, "", plain, {} },
            { "the echo with a query is any path", request("GET", base + "/echo?x"), 200, "zub-http-ok",
                plain, {} },
            { "bytes, whatever the number", request("GET", base + "/bytes/10"), 200, std::string(524288, 'x'),
                plain, {} },
            { "any path by GET", request("GET", base + "/anything"), 200, "zub-http-ok", plain, {} },
            { "any path by PUT", request("PUT", base + "/anything"), 200, "zub-http-ok:PUT", plain, {} },
            { "the bare address", request("GET", "zub-http-ok"), 200, "zub-http-ok", plain, {} },
            { "a delay, whatever the number", request("GET", base + "/delay/1"), 200, "zub-http-ok", plain,
                std::chrono::seconds(3) },
        };
        for (const Case& c : cases) {
            SimulatedResponse response = pages::network::stub_response(c.request);
            EXPECT_EQ(response.status, c.status) << c.name;
            EXPECT_EQ(joined(response), c.body) << c.name;
            EXPECT_EQ(response.headers, c.headers) << c.name;
            EXPECT_EQ(response.delay, c.delay) << c.name;
        }
        EXPECT_EQ(pages::network::stub_response(request("GET", base + "/bytes/1")).chunks.size(), 32u)
            << "524288 bytes in 16 KiB chunks";
    }

    TEST(SimulatedAnswers, ThePageRoutesAnswerForTheRunningTestServer)
    {
        auto started = TestServer::start();
        ASSERT_TRUE(started) << started.error();
        auto simulation = NetworkSimulation::create();
        simulation->set_intercept_all(false);
        pages::network::SimulationRoutes routes = pages::network::add_page_routes(*simulation, started);
        ASSERT_TRUE(routes.registered());
        const std::string base = "http://127.0.0.1:" + std::to_string(started->port());
        EXPECT_EQ(routes.http_base, base) << "without the trailing slash";
        EXPECT_EQ(routes.websocket_base, "ws://127.0.0.1:" + std::to_string(started->port()));
        EXPECT_FALSE(routes.readout());

        struct Case {
            const char* method;
            std::string url;
            bool claimed;
        };
        const Case cases[] = {
            { "GET", base + "/status/418", true },
            { "DELETE", base, true },
            { "GET", "zub-http-ok", true },
            { "GET", "zub-http-ok/more", false },
            { "GET", routes.websocket_base + "/ws/echo", true },
            { "GET", std::string(pages::network::ECHO_FIXTURE_URL), true },
            { "GET", std::string(pages::network::ECHO_FIXTURE_URL) + "/more", false },
            { "GET", "http://example.com/", false },
        };
        for (const Case& c : cases)
            EXPECT_EQ(simulation->claims(c.method, c.url), c.claimed) << c.method << " " << c.url;

        // Through a client: the stub answers instead of the server, which would answer 418.
        auto router = zub::http::ProviderRouter::create();
        router->install_simulation(simulation);
        auto answered = fetch(router, HttpRequest::get(base + "/status/418"));
        ASSERT_TRUE(answered) << answered.error();
        EXPECT_EQ(answered->status, 200);
        EXPECT_EQ(answered->body, "zub-http-ok");
        EXPECT_EQ(started->state()->hit_count("/status/418"), 0u) << "the server saw nothing";
    }

    class NetworkReadout : public test::AppTest { };

    TEST_F(NetworkReadout, ATestServerThatDidNotStartRegistersNoRouteAndIsReported)
    {
        auto simulation = NetworkSimulation::create();
        simulation->set_intercept_all(false);
        zub::Result<TestServer, std::string> failed = zub::Err { std::string("Address already in use") };
        pages::network::SimulationRoutes routes = pages::network::add_page_routes(*simulation, failed);
        EXPECT_FALSE(routes.registered());
        EXPECT_EQ(routes.http_base, "");
        EXPECT_EQ(routes.websocket_base, "");
        EXPECT_EQ(routes.failure, "Address already in use");
        for (const char* url : { "zub-http-ok", "http://example.com/", "", "wss://fixture.invalid/echo" })
            EXPECT_FALSE(simulation->claims("GET", url))
                << "no route, so nothing is answered from fixtures: " << url;
        auto readout = routes.readout();
        ASSERT_TRUE(readout);
        EXPECT_EQ(
            readout->resolve(), "Error: \u2068the test server did not start: Address already in use\u2069");
    }

    TEST(PictureFixtures, FixtureModeIsReadFromTheEnvironment)
    {
        struct Case {
            std::optional<std::string> value;
            bool on;
        };
        const Case cases[] = {
            { std::nullopt, false },
            { "", false },
            { "   ", false },
            { " Off ", false },
            { "FALSE", false },
            { "no", false },
            { "0", false },
            { "1", true },
            { "yes", true },
            { " on\t", true },
            { "00", true },
        };
        for (const Case& c : cases) {
            zub::testing::ScopedEnv fixtures("VITRELLO_FIXTURES", c.value);
            EXPECT_EQ(fixtures_enabled(), c.on) << (c.value ? "\"" + *c.value + "\"" : "unset");
        }
    }

    TEST(PictureFixtures, OnlyAPlainPictureNameIsLookedUp)
    {
        const std::string base(PICTURE_IMAGE_BASE);
        struct Case {
            std::string url;
            std::optional<std::string> name;
        };
        const Case cases[] = {
            { base + "PIA03606", "PIA03606" },
            { base + "PIA03606/PIA03606~orig.jpg", "PIA03606" },
            { base + "as11-40-5874/", "as11-40-5874" },
            { base + "a.b_c", "a.b_c" },
            { base + "", std::nullopt },
            { base + "/PIA03606", std::nullopt },
            { base + ".", std::nullopt },
            { base + "..", std::nullopt },
            { base + "../secret", std::nullopt },
            { base + "%2e%2e", std::nullopt },
            { base + "%2E%2E/x", std::nullopt },
            { base + "a%2Fb", std::nullopt },
            { base + "a\\b", std::nullopt },
            { base + "a b", std::nullopt },
            { base + "name?size=2", std::nullopt },
            { "https://example.com/image/PIA03606", std::nullopt },
        };
        for (const Case& c : cases)
            EXPECT_EQ(picture_name(c.url), c.name) << c.url;

        std::vector<std::string> read;
        std::vector<uint8_t> jpeg(20000, 0x5a);
        jpeg[0] = 0xFF;
        jpeg[1] = 0xD8;
        AssetReader reader = [&](std::string_view path) -> std::optional<std::vector<uint8_t>> {
            read.emplace_back(path);
            if (path == "samples/PIA03606.jpg")
                return jpeg;
            return std::nullopt;
        };
        for (const char* refused : { "..", ".", "%2e%2e", "a%2Fb", "" }) {
            SimulatedResponse response = picture_response(base + refused, "samples", reader);
            EXPECT_EQ(response.status, 404) << refused;
            EXPECT_TRUE(response.chunks.empty() && response.headers.empty()) << refused;
        }
        EXPECT_TRUE(read.empty()) << "no file is looked at for a refused name";

        SimulatedResponse found = picture_response(base + "PIA03606/PIA03606~thumb.jpg", "samples", reader);
        EXPECT_EQ(found.status, 200);
        EXPECT_EQ(found.headers, (Headers { { "Content-Type", "image/jpeg" } }));
        ASSERT_EQ(found.chunks.size(), 2u);
        EXPECT_EQ(joined(found), std::string(jpeg.begin(), jpeg.end()));
        SimulatedResponse missing = picture_response(base + "PIA00000", "samples", reader);
        EXPECT_EQ(missing.status, 404);
        EXPECT_TRUE(missing.chunks.empty());
        EXPECT_EQ(read, (std::vector<std::string> { "samples/PIA03606.jpg", "samples/PIA00000.jpg" }));
    }

    TEST(PictureFixtures, InFixtureModeTheShippedPicturesAnswerThePictureService)
    {
        zub::testing::TempDir assets;
        std::filesystem::create_directories(assets.path() / "nasa" / "pictures");
        std::string jpeg = "\xFF\xD8\xFF\xE0 sample picture \xFF\xD9";
        std::ofstream(assets.path() / "nasa" / "pictures" / "PIA03606.jpg", std::ios::binary) << jpeg;
        std::ofstream(assets.path() / "secret.jpg", std::ios::binary) << "outside the folder";
        zub::testing::ScopedEnv root("ZUB_ASSET_ROOT", assets.path().string());
        {
            zub::testing::ScopedEnv off("VITRELLO_FIXTURES", "off");
            EXPECT_FALSE(install_picture_fixtures());
            EXPECT_FALSE(
                network_simulation_slot().get()->claims("GET", std::string(PICTURE_IMAGE_BASE) + "PIA03606"))
                << "fixture mode off: no route";
        }
        zub::testing::ScopedEnv on("VITRELLO_FIXTURES", "1");
        ASSERT_TRUE(install_picture_fixtures());
        ASSERT_TRUE(install_picture_fixtures()) << "a second call adds nothing";
        const std::shared_ptr<NetworkSimulation>& simulation = network_simulation_slot().get();
        EXPECT_FALSE(simulation->claims("POST", std::string(PICTURE_IMAGE_BASE) + "PIA03606"));

        auto router = zub::http::ProviderRouter::process_router();
        auto shipped
            = fetch(router, HttpRequest::get(std::string(PICTURE_IMAGE_BASE) + "PIA03606/PIA03606~orig.jpg"));
        ASSERT_TRUE(shipped) << shipped.error();
        EXPECT_EQ(shipped->status, 200);
        EXPECT_EQ(shipped->body, jpeg);
        ASSERT_FALSE(shipped->headers.empty());
        EXPECT_EQ(
            shipped->headers.front(), (std::pair<std::string, std::string>("Content-Type", "image/jpeg")));
        // Only addresses the route claims go through the client: nothing here may reach the network.
        for (const char* absent : { "PIA00000", "..%2Fsecret", "a%2Fb" }) {
            ASSERT_TRUE(simulation->claims("GET", std::string(PICTURE_IMAGE_BASE) + absent)) << absent;
            auto answer = fetch(router, HttpRequest::get(std::string(PICTURE_IMAGE_BASE) + absent));
            ASSERT_TRUE(answer) << absent << ": " << answer.error();
            EXPECT_EQ(answer->status, 404) << absent;
            EXPECT_EQ(answer->body, "") << absent;
        }
    }

}
}
