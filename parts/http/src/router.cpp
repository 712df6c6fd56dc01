#include <zub/http/client.hpp>
#include <zub/http/router.hpp>

namespace zub::http {

namespace {

    // The stand-in for the default transport while none is linked: it reports no capability and
    // ends every attempt at once with Unsupported, as a transport whose library is missing does.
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

    // The router's key for the default transport it made for a client.
    constexpr uint64_t DEFAULT_TRANSPORT_KEY = 0;

}

std::shared_ptr<HttpProvider> make_default_transport(const TransportSettings&)
{
    return std::make_shared<UnavailableTransport>();
}

ProviderCapabilities default_transport_capabilities() { return {}; }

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
    std::lock_guard lock(cache.mutex);
    for (const auto& [key, provider] : cache.entries) {
        if (key == DEFAULT_TRANSPORT_KEY)
            return provider;
    }
    auto made = make_default_transport(settings);
    cache.entries.emplace_back(DEFAULT_TRANSPORT_KEY, made);
    return made;
}

}
