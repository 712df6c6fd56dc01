#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/http/provider.hpp>

namespace zub::http {

struct TransportSettings;

// A transport that may take a request in place of the default one (the network simulation).
class InterceptingProvider : public HttpProvider {
public:
    // Whether this transport carries the request.
    virtual bool claims(std::string_view method, std::string_view url) const = 0;
};

// Makes a transport for a client's settings.
using TransportFactory = std::function<std::shared_ptr<HttpProvider>(const TransportSettings& settings)>;

// How the router makes the two built-in transports.
struct TransportMakers {
    TransportFactory curl;
    TransportFactory async;
    // make_curl_provider and make_async_transport.
    static TransportMakers built_in();
};

// The transport choices: 0 libcurl, 1 the application's factory, any other value the
// asynchronous transport.
inline constexpr uint64_t CHOICE_CURL = 0;
inline constexpr uint64_t CHOICE_FACTORY = 1;
inline constexpr uint64_t CHOICE_ASYNC = 2;

// A client's own list that the router may keep transports in; it lives as long as the client.
// The router keeps one entry: the generation it was made for and the transport.
struct RouterCache {
    std::mutex mutex;
    std::vector<std::pair<uint64_t, std::shared_ptr<HttpProvider>>> entries;
};

// Chooses the transport for each request of a client that has none of its own.
class ProviderRouter {
public:
    // The process-wide router, created on first use.
    static std::shared_ptr<ProviderRouter> process_router();
    static std::shared_ptr<ProviderRouter> create(TransportMakers makers = TransportMakers::built_in())
    {
        return std::make_shared<ProviderRouter>(std::move(makers));
    }
    explicit ProviderRouter(TransportMakers makers)
        : m_makers(std::move(makers))
    {
    }

    // Sets (or, with null, clears) the default transport.
    void install_default(std::shared_ptr<HttpProvider> provider);
    // Sets (or, with null, clears) the transport that may claim requests first.
    void install_simulation(std::shared_ptr<InterceptingProvider> simulation);

    // Chooses the transport of requests started from now on and moves the generation; `factory`
    // serves the choice 1 (without one, that choice fails every request with Unsupported).
    void set_transport_choice(uint64_t choice, std::shared_ptr<const TransportFactory> factory = nullptr);
    uint64_t transport_choice() const;
    uint64_t generation() const;

    // The installed simulation when it claims the request, else the installed default transport,
    // else current_provider.
    std::shared_ptr<HttpProvider> provider_for(
        const TransportSettings& settings, RouterCache& cache, std::string_view url, std::string_view method);

    // The transport of the current choice: the one in the client's cache when it was made for the
    // current generation, else a new one (then kept there). No lock is held while it is made.
    std::shared_ptr<HttpProvider> current_provider(const TransportSettings& settings, RouterCache& cache);

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<HttpProvider> m_default;
    std::shared_ptr<InterceptingProvider> m_simulation;
    uint64_t m_choice { CHOICE_CURL };
    uint64_t m_generation { 0 };
    std::shared_ptr<const TransportFactory> m_factory;
    TransportMakers m_makers;
};

// The transport a client without a provider of its own uses, made from its settings (the libcurl
// transport), and that transport's capabilities.
std::shared_ptr<HttpProvider> make_default_transport(const TransportSettings& settings);
ProviderCapabilities default_transport_capabilities();

// The asynchronous transport for the choices other than 0 and 1 (make_async_provider).
std::shared_ptr<HttpProvider> make_async_transport(const TransportSettings& settings);

// A transport that reports no capability and fails every request and WebSocket at once with
// Unsupported.
std::shared_ptr<HttpProvider> make_unavailable_transport();

}
