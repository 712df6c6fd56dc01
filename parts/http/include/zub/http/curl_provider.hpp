#pragma once

#include <memory>

#include <zub/http/client.hpp>
#include <zub/http/provider.hpp>

// The libcurl transport: libcurl is loaded at run time, once per process ("libcurl.so.4", then
// "libcurl-gnutls.so.4", then "libcurl.so"), and every transfer of the process runs on one worker
// thread, "zub-http-curl". Without a usable libcurl every capability is clear and every request
// fails at once with Unsupported.
namespace zub::http {

// A transport using the client identity and the overall time-out of `settings`. It does not load
// libcurl; its first request does.
std::shared_ptr<HttpProvider> make_curl_provider(const TransportSettings& settings);

// The capabilities of the libcurl transport (loading libcurl if not yet done).
ProviderCapabilities curl_capabilities();

}
