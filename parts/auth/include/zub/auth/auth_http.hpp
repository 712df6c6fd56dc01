#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <zub/auth/config.hpp>
#include <zub/auth/error.hpp>
#include <zub/auth/form.hpp>
#include <zub/auth/provider.hpp>
#include <zub/http/request.hpp>
#include <zub/reactive/result.hpp>
#include <zub/reactive/task.hpp>

// Every request sign-in sends to a provider: only https or loopback http endpoints, no redirects
// followed, 30 seconds per exchange, 1 MiB per body, and the provider's error answers turned into
// its own words. Also the process-wide cache of downloaded key sets.
namespace zub::auth {

inline constexpr std::uint64_t AUTH_BODY_LIMIT = 1048576;
inline constexpr std::chrono::seconds AUTH_TIME_LIMIT { 30 };

// The whole response of a 1xx or 2xx answer; Network for a transport failure or any 3xx answer
// ("authentication endpoint redirected; use its final URL"), the provider's error for 400 and
// above. A URL the endpoint rule refuses is never contacted.
Task<Result<http::HttpResponse, AuthError>> auth_http_send(http::HttpRequest request);

// The provider error of an error answer: the JSON "error" string (else "http_" and the status),
// the JSON "error_description" string, or the trimmed text of a non-JSON body of 1 to 399 bytes.
AuthError provider_error_from_body(std::uint16_t status, std::string_view body);

// A POST of the form text to the URL.
http::HttpRequest form_post_request(std::string url, std::string form);

// Posts the form-encoded pairs (with Basic credentials when given) and reads the answer as one
// JSON value ("response body: " and the reader's message when it is not JSON).
Task<Result<nlohmann::json, AuthError>> post_form(
    std::string url, FormPairs pairs, std::optional<ClientSecretPair> credentials);

// The key set at the URL: from the cache when downloaded less than an hour ago (unless
// `bypass_cache`), else downloaded and stored for every later caller.
Task<Result<std::vector<Jwk>, AuthError>> fetch_jwks(std::string url, bool bypass_cache);

namespace detail {
    // Moves the cache entry of the URL back by `age` (the tests of its hour).
    void age_jwks_cache_entry(std::string_view url, std::chrono::seconds age);
}

}
