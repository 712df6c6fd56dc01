#include <zub/http/async_provider.hpp>
#include <zub/http/client.hpp>
#include <zub/http/curl_provider.hpp>
#include <zub/http/router.hpp>

namespace zub::http {

namespace {

    // A transport that cannot carry anything: it reports no capability and ends every attempt at
    // once with Unsupported, as a transport whose library is missing does.
    class UnavailableTransport final : public HttpProvider {
    public:
        ProviderCapabilities capabilities() const override { return {}; }

        std::shared_ptr<ExchangeDriver> start_exchange(PreparedRequest, EventSink sink) override
        {
            sink(event::Failed { HttpError::unsupported() });
            return std::make_shared<InertDriver>();
        }

        std::shared_ptr<WebSocketDriver> start_websocket(PreparedRequest, WebSocketSink sink) override
        {
            sink(ws_event::Failed { HttpError::unsupported() });
            return std::make_shared<InertWebSocket>();
        }

    private:
        struct InertDriver final : ExchangeDriver {
            void grant(uint32_t) override { }
            void cancel() override { }
        };
        struct InertWebSocket final : WebSocketDriver {
            void send(WsItem, SendCompletion done) override
            {
                std::move(done).complete(Err { HttpError::unsupported() });
            }
            void close(uint16_t, std::string) override { }
            void grant(uint32_t) override { }
        };
    };

}

std::shared_ptr<HttpProvider> make_unavailable_transport()
{
    return std::make_shared<UnavailableTransport>();
}

std::shared_ptr<HttpProvider> make_default_transport(const TransportSettings& settings)
{
    return make_curl_provider(settings);
}

ProviderCapabilities default_transport_capabilities() { return curl_capabilities(); }

std::shared_ptr<HttpProvider> make_async_transport(const TransportSettings& settings)
{
    return make_async_provider(settings);
}

TransportMakers TransportMakers::built_in() { return { make_curl_provider, make_async_transport }; }

std::shared_ptr<ProviderRouter> ProviderRouter::process_router()
{
    static const std::shared_ptr<ProviderRouter> router = create();
    return router;
}

void ProviderRouter::install_default(std::shared_ptr<HttpProvider> provider)
{
    std::lock_guard lock(m_mutex);
    m_default = std::move(provider);
}

void ProviderRouter::install_simulation(std::shared_ptr<InterceptingProvider> simulation)
{
    std::lock_guard lock(m_mutex);
    m_simulation = std::move(simulation);
}

std::shared_ptr<HttpProvider> ProviderRouter::provider_for(
    const TransportSettings& settings, RouterCache& cache, std::string_view url, std::string_view method)
{
    std::shared_ptr<InterceptingProvider> simulation;
    std::shared_ptr<HttpProvider> chosen;
    {
        std::lock_guard lock(m_mutex);
        simulation = m_simulation;
        chosen = m_default;
    }
    // The claim test runs outside the router's lock: it is the simulation's own code.
    if (simulation && simulation->claims(method, url))
        return simulation;
    if (chosen)
        return chosen;
    return current_provider(settings, cache);
}

void ProviderRouter::set_transport_choice(uint64_t choice, std::shared_ptr<const TransportFactory> factory)
{
    std::shared_ptr<const TransportFactory> replaced;
    std::lock_guard lock(m_mutex);
    m_choice = choice;
    replaced = std::exchange(m_factory, std::move(factory));
    ++m_generation;
}

uint64_t ProviderRouter::transport_choice() const
{
    std::lock_guard lock(m_mutex);
    return m_choice;
}

uint64_t ProviderRouter::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

std::shared_ptr<HttpProvider> ProviderRouter::current_provider(
    const TransportSettings& settings, RouterCache& cache)
{
    uint64_t choice = 0;
    uint64_t generation = 0;
    std::shared_ptr<const TransportFactory> factory;
    {
        std::lock_guard lock(m_mutex);
        choice = m_choice;
        generation = m_generation;
        if (choice == CHOICE_FACTORY)
            factory = m_factory;
    }
    {
        std::lock_guard lock(cache.mutex);
        if (!cache.entries.empty() && cache.entries.front().first == generation
            && cache.entries.front().second)
            return cache.entries.front().second;
    }
    std::shared_ptr<HttpProvider> made;
    if (choice == CHOICE_CURL)
        made = m_makers.curl ? m_makers.curl(settings) : nullptr;
    else if (choice == CHOICE_FACTORY)
        made = factory && *factory ? (*factory)(settings) : nullptr;
    else
        made = m_makers.async ? m_makers.async(settings) : nullptr;
    if (!made)
        made = make_unavailable_transport();
    std::shared_ptr<HttpProvider> released;
    {
        std::lock_guard lock(cache.mutex);
        if (!cache.entries.empty())
            released = std::move(cache.entries.front().second);
        cache.entries.assign(1, { generation, made });
    }
    return made;
}

}
