#pragma once

#include <memory>

#include <zub/http/client.hpp>
#include <zub/http/provider.hpp>

// The asynchronous transport: HTTP/1.1, TLS (1.3, then 1.2) and WebSocket on one process-wide I/O
// runtime of two worker threads "zub-http-async", with request bodies read on blocking threads
// "zub-http-block" (at most 512). Peers are verified against the system's certificate store
// (OpenSSL's default paths, which honour SSL_CERT_FILE) and the host name. Proxies come from
// HTTP_PROXY, HTTPS_PROXY, ALL_PROXY and NO_PROXY (upper, then lower case), read when the transport
// is made; none when REQUEST_METHOD is set.
namespace zub::http {

// A transport with its own connection pool. The settings' client identity and overall time-out
// are not used: only each request's idle time-out reaches this transport.
std::shared_ptr<HttpProvider> make_async_provider(const TransportSettings& settings);

// The capabilities of the asynchronous transport.
ProviderCapabilities async_capabilities();

}
