#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <zub/auth/demo_provider.hpp>
#include <zub/http/router.hpp>
#include <zub/http/simulation.hpp>
#include <zub/http/test_server.hpp>
#include <zub/pieces/menu_items.hpp>
#include <zub/reactive/result.hpp>

// Services the pages start on demand, at most once per process: the sign-in page's demo OpenID
// provider, the network page's HTTP test server, the network simulation and the standard menus of
// the windows. The first get starts the service; every later get, on any thread, sees the same
// result, a failure included, and nothing is started again. A started service runs until the
// process ends.
namespace vitrello {

// A once-only cell: the first get runs `fill` while concurrent gets wait for it, and its result
// stays. A fill that ends by an exception leaves the cell empty, so the next get runs it again.
template <class T> class OnceSlot {
public:
    template <class Fill> const T& get(Fill&& fill)
    {
        std::call_once(m_once, [&] { m_value.emplace(fill()); });
        return *m_value;
    }

private:
    std::once_flag m_once;
    std::optional<T> m_value;
};

// The demo provider of the sign-in page's demonstrations.
class DemoProviderSlot {
public:
    using Starter = std::function<zub::Result<zub::auth::DemoProvider, zub::auth::AuthError>()>;

    explicit DemoProviderSlot(Starter start)
        : m_start(std::move(start))
    {
    }

    // The running provider, or none when its start failed; the failure is logged once, at info,
    // as "the demo provider did not start: {error}".
    const std::optional<zub::auth::DemoProvider>& get();
    // The provider a demonstration signs in against, or Unsupported when it did not start.
    zub::Result<zub::auth::DemoProvider, zub::auth::AuthError> for_sign_in();

private:
    Starter m_start;
    OnceSlot<std::optional<zub::auth::DemoProvider>> m_slot;
};

// The local HTTP server the network page sends its requests to.
class TestServerSlot {
public:
    using Starter = std::function<zub::Result<zub::http::TestServer, std::string>()>;

    explicit TestServerSlot(Starter start)
        : m_start(std::move(start))
    {
    }

    // The running server, or the text of its start failure.
    const zub::Result<zub::http::TestServer, std::string>& get();
    // "http://127.0.0.1:{port}/", or the empty text when the server did not start.
    std::string base_address();

private:
    Starter m_start;
    OnceSlot<zub::Result<zub::http::TestServer, std::string>> m_slot;
};

// The network simulation, installed into a router once, switched off: it takes no request until
// a page gives it routes.
class NetworkSimulationSlot {
public:
    explicit NetworkSimulationSlot(std::shared_ptr<zub::http::ProviderRouter> router)
        : m_router(std::move(router))
    {
    }

    const std::shared_ptr<zub::http::NetworkSimulation>& get();

private:
    std::shared_ptr<zub::http::ProviderRouter> m_router;
    OnceSlot<std::shared_ptr<zub::http::NetworkSimulation>> m_slot;
};

// The menu bar of the application's windows. The first get, on the UI thread, makes the
// application's menus (in the root scope, so they last as long as the thread's runtime) and
// installs the effect that keeps them, arranged with the standard ones, as the menu bar (in the
// thread's standard-menu slot); later gets do nothing. Nothing else is kept.
class StandardMenusSlot {
public:
    explicit StandardMenusSlot(std::function<zub::pieces::MenuItemsSource()> menus)
        : m_menus(std::move(menus))
    {
    }

    void get();

private:
    std::function<zub::pieces::MenuItemsSource()> m_menus;
    OnceSlot<bool> m_slot;
};

// The process's slots: the provider started with the standard demo configuration, the test
// server, the simulation installed into the process-wide router, and the standard menus over the
// application's menus (View and Script, with the application's commands).
DemoProviderSlot& demo_provider_slot();
TestServerSlot& test_server_slot();
NetworkSimulationSlot& network_simulation_slot();
StandardMenusSlot& standard_menus_slot();

}
