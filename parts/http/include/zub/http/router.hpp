#pragma once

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

// A client's own list that the router may keep transports in; it lives as long as the client.
struct RouterCache {
    std::mutex mutex;
    std::vector<std::pair<uint64_t, std::shared_ptr<HttpProvider>>> entries;
};

// Chooses the transport for each request of a client that has none of its own.
class ProviderRouter {
public:
    // The process-wide router, created on first use.
    static std::shared_ptr<ProviderRouter> process_router();
    static std::shared_ptr<ProviderRouter> create() { return std::make_shared<ProviderRouter>(); }

    // Sets (or, with null, clears) the default transport.
    void install_default(std::shared_ptr<HttpProvider> provider);
    // Sets (or, with null, clears) the transport that may claim requests first.
    void install_simulation(std::shared_ptr<InterceptingProvider> simulation);

    // The installed simulation when it claims the request, else the installed default transport,
    // else the default transport made from the client's settings (kept in the client's cache).
    std::shared_ptr<HttpProvider> provider_for(
        const TransportSettings& settings, RouterCache& cache, std::string_view url, std::string_view method);

private:
    std::mutex m_mutex;
    std::shared_ptr<HttpProvider> m_default;
    std::shared_ptr<InterceptingProvider> m_simulation;
};

// The transport a client without a provider of its own uses, made from its settings, and that
// transport's capabilities. Until a real transport is linked in, it reports no capability and
// fails every attempt at once with Unsupported.
std::shared_ptr<HttpProvider> make_default_transport(const TransportSettings& settings);
ProviderCapabilities default_transport_capabilities();

}
