#include <vitrello/services.hpp>

#include <vitrello/commands.hpp>
#include <zub/pieces/standard_menus.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/runtime.hpp>
#include <zub/reactive/scope.hpp>

namespace vitrello {

const std::optional<zub::auth::DemoProvider>& DemoProviderSlot::get()
{
    return m_slot.get([this]() -> std::optional<zub::auth::DemoProvider> {
        auto started = m_start();
        if (started)
            return std::move(started).value();
        zub::log::info(
            "zubapp::pages::signin::demo", "the demo provider did not start: {}", started.error().text());
        return std::nullopt;
    });
}

zub::Result<zub::auth::DemoProvider, zub::auth::AuthError> DemoProviderSlot::for_sign_in()
{
    const std::optional<zub::auth::DemoProvider>& provider = get();
    if (!provider)
        return zub::Err { zub::auth::AuthError::unsupported() };
    return *provider;
}

const zub::Result<zub::http::TestServer, std::string>& TestServerSlot::get()
{
    return m_slot.get([this] { return m_start(); });
}

std::string TestServerSlot::base_address()
{
    const auto& server = get();
    return server ? server->url("") : std::string();
}

const std::shared_ptr<zub::http::NetworkSimulation>& NetworkSimulationSlot::get()
{
    return m_slot.get([this] {
        std::shared_ptr<zub::http::NetworkSimulation> simulation = zub::http::NetworkSimulation::create();
        // Switched off: requests that no route of a page matches go to the real transport.
        simulation->set_intercept_all(false);
        m_router->install_simulation(simulation);
        return simulation;
    });
}

void StandardMenusSlot::get()
{
    m_slot.get([this] {
        zub::pieces::MenuItemsSource menus
            = zub::reactive::with_scope(zub::reactive::root_scope(), [this] { return m_menus(); });
        zub::pieces::install_standard_menus(std::move(menus));
        return true;
    });
}

DemoProviderSlot& demo_provider_slot()
{
    static DemoProviderSlot slot(
        [] { return zub::auth::DemoProvider::start(zub::auth::DemoConfig::standard()); });
    return slot;
}

TestServerSlot& test_server_slot()
{
    static TestServerSlot slot([] { return zub::http::TestServer::start(); });
    return slot;
}

NetworkSimulationSlot& network_simulation_slot()
{
    static NetworkSimulationSlot slot(zub::http::ProviderRouter::process_router());
    return slot;
}

StandardMenusSlot& standard_menus_slot()
{
    static StandardMenusSlot slot([] { return zub::pieces::MenuItemsSource(application_menus()); });
    return slot;
}

}
