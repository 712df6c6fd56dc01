// The once-only service slots: one start per process whatever the number of users and threads,
// and a failure kept for the rest of the run.

#include <vitrello/services.hpp>

#include <zub/http/client.hpp>
#include <zub/reactive/log.hpp>
#include <zub/testing/support.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vitrello;

namespace {

zub::Result<zub::auth::DemoProvider, zub::auth::AuthError> start_without_random_device()
{
    return zub::auth::detail::start_demo_provider(zub::auth::DemoConfig::standard(),
        zub::auth::detail::DemoEnvironment {
            [] { return std::chrono::steady_clock::now(); }, "/nonexistent/urandom" });
}

// Whether `router` hands a GET of `url` to `provider`.
bool routes_to(zub::http::ProviderRouter& router, const std::string& url,
    const std::shared_ptr<zub::http::HttpProvider>& provider)
{
    zub::http::TransportSettings settings;
    zub::http::RouterCache cache;
    return router.provider_for(settings, cache, url, "GET") == provider;
}

std::shared_ptr<zub::http::NetworkSimulation> simulation_routing(const std::string& url)
{
    auto simulation = zub::http::NetworkSimulation::create();
    simulation->set_intercept_all(false);
    simulation->route([url](std::string_view, std::string_view requested) { return requested == url; },
        [](zub::http::PreparedRequest) -> zub::Result<zub::http::SimulatedResponse, zub::http::HttpError> {
            return zub::http::SimulatedResponse::make(200, "simulated");
        });
    return simulation;
}

}

TEST(ServiceSlots, TwoDemonstrationsShareOneRunningProvider)
{
    DemoProviderSlot& slot = demo_provider_slot();
    const std::optional<zub::auth::DemoProvider>& first = slot.get();
    ASSERT_TRUE(first);
    auto second = slot.for_sign_in();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->port(), first->port());
    EXPECT_EQ(second->state(), first->state());
    EXPECT_EQ(second->client_id(), "zub-demo");
    EXPECT_EQ(&demo_provider_slot().get(), &first);

    // The provider is up and answers outside clients.
    const zub::testing::CommandResult keys
        = zub::testing::run_command("curl -sS --max-time 30 " + first->issuer() + "/jwks");
    EXPECT_NE(keys.output.find("\"alg\":\"ES256\""), std::string::npos) << keys.output;
    const zub::testing::CommandResult issuer = zub::testing::run_command(
        "curl -sS --max-time 30 " + first->issuer() + "/.well-known/openid-configuration");
    EXPECT_NE(issuer.output.find("\"issuer\":\"" + first->issuer() + "\""), std::string::npos)
        << issuer.output;
}

TEST(ServiceSlots, AFailedStartIsLoggedOnceAndNeverTriedAgain)
{
    zub::testing::ScopedEnv level("ZUB_LOG", "info");
    zub::log::init_logging();
    int starts = 0;
    DemoProviderSlot slot([&] {
        ++starts;
        return start_without_random_device();
    });
    std::string log;
    std::vector<zub::auth::AuthError> errors;
    {
        zub::testing::StderrCapture capture;
        EXPECT_FALSE(slot.get());
        for (int i = 0; i < 3; ++i) {
            auto demo = slot.for_sign_in();
            ASSERT_FALSE(demo);
            errors.push_back(demo.error());
        }
        log = capture.text();
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(log,
        "INFO  zubapp::pages::signin::demo: the demo provider did not start: platform error: random: No such "
        "file or "
        "directory\n");
    for (const zub::auth::AuthError& error : errors) {
        EXPECT_EQ(error.kind(), zub::auth::AuthError::Kind::Unsupported);
        EXPECT_EQ(error.text(), "not supported on this platform");
    }
}

TEST(ServiceSlots, ThreadsRacingTheFirstGetSeeOneStart)
{
    std::atomic<int> starts { 0 };
    DemoProviderSlot slot([&] {
        ++starts;
        // Long enough for every other thread to arrive while the start runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return zub::auth::DemoProvider::start(zub::auth::DemoConfig::standard());
    });
    std::vector<uint16_t> ports(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ports.size(); ++i)
        threads.emplace_back([&, i] {
            const auto& provider = slot.get();
            ports[i] = provider ? provider->port() : 0;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(starts.load(), 1);
    ASSERT_NE(ports[0], 0);
    for (uint16_t port : ports)
        EXPECT_EQ(port, ports[0]);
}

TEST(ServiceSlots, AnAbandonedStartLeavesTheSlotEmpty)
{
    int starts = 0;
    DemoProviderSlot slot([&]() -> zub::Result<zub::auth::DemoProvider, zub::auth::AuthError> {
        if (++starts == 1)
            throw std::runtime_error("abandoned");
        return zub::auth::DemoProvider::start(zub::auth::DemoConfig::standard());
    });
    EXPECT_THROW(slot.get(), std::runtime_error);
    EXPECT_TRUE(slot.get());
    EXPECT_TRUE(slot.get());
    EXPECT_EQ(starts, 2);
}

TEST(ServiceSlots, TheNetworkPageSharesOneTestServerOrOneFailure)
{
    TestServerSlot& shared = test_server_slot();
    const auto& server = shared.get();
    ASSERT_TRUE(server) << server.error();
    EXPECT_EQ(&test_server_slot().get(), &server);
    EXPECT_EQ(shared.base_address(), "http://127.0.0.1:" + std::to_string(server->port()) + "/");
    const zub::testing::CommandResult answer = zub::testing::run_command(
        "curl -sS --max-time 30 -o /dev/null -w '%{http_code}' " + shared.base_address() + "status/418");
    EXPECT_EQ(answer.output, "418");

    int starts = 0;
    TestServerSlot failing([&]() -> zub::Result<zub::http::TestServer, std::string> {
        ++starts;
        return zub::Err { std::string("Address already in use") };
    });
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(failing.get());
        EXPECT_EQ(failing.get().error(), "Address already in use");
        EXPECT_EQ(failing.base_address(), "");
    }
    EXPECT_EQ(starts, 1);
}

TEST(ServiceSlots, TheSimulationIsMadeAndInstalledOnce)
{
    auto router = zub::http::ProviderRouter::create();
    NetworkSimulationSlot slot(router);
    const std::shared_ptr<zub::http::NetworkSimulation> simulation = slot.get();
    ASSERT_TRUE(simulation);
    // Switched off: a request that no route matches is not taken.
    EXPECT_FALSE(simulation->claims("GET", "http://127.0.0.1:1/anything"));
    simulation->route([](std::string_view, std::string_view url) { return url == "http://sim.test/a"; },
        [](zub::http::PreparedRequest) -> zub::Result<zub::http::SimulatedResponse, zub::http::HttpError> {
            return zub::http::SimulatedResponse::make(200, "simulated");
        });
    EXPECT_TRUE(routes_to(*router, "http://sim.test/a", simulation));

    // A later get neither makes another simulation nor installs it again over a newer one.
    auto newer = simulation_routing("http://sim.test/b");
    router->install_simulation(newer);
    EXPECT_EQ(slot.get(), simulation);
    EXPECT_TRUE(routes_to(*router, "http://sim.test/b", newer));

    // The process's slot installs into the process-wide router.
    const auto& process = network_simulation_slot().get();
    EXPECT_EQ(network_simulation_slot().get(), process);
    process->route([](std::string_view, std::string_view url) { return url == "http://sim.test/process"; },
        [](zub::http::PreparedRequest) -> zub::Result<zub::http::SimulatedResponse, zub::http::HttpError> {
            return zub::http::SimulatedResponse::make(200, "simulated");
        });
    EXPECT_TRUE(routes_to(*zub::http::ProviderRouter::process_router(), "http://sim.test/process", process));
}
