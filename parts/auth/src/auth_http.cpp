#include <zub/auth/auth_http.hpp>

#include <zub/auth/json_value.hpp>
#include <zub/http/client.hpp>
#include <zub/process/utf8.hpp>

#include <map>
#include <mutex>

namespace zub::auth {

namespace {

    struct CachedKeys {
        std::vector<Jwk> keys;
        std::chrono::system_clock::time_point fetched_at;
    };

    struct JwksCache {
        std::mutex mutex;
        std::map<std::string, CachedKeys, std::less<>> entries;
    };

    // Never destroyed: sign-in tasks may still run while the process exits.
    JwksCache& jwks_cache()
    {
        static JwksCache* cache = new JwksCache;
        return *cache;
    }

    constexpr auto JWKS_LIFETIME = std::chrono::seconds(3600);

}

Task<Result<http::HttpResponse, AuthError>> auth_http_send(http::HttpRequest request)
{
    if (auto url = parse_endpoint_url(request.url); !url)
        co_return Err { url.error() };
    http::ClientBuilder builder = http::Client::builder();
    builder.redirect_policy = 1;
    builder.total_timeout = AUTH_TIME_LIMIT;
    http::Client client = builder.build();
    Result<http::HttpResponse, http::HttpError> response
        = co_await http::fetch_with_limit(client, std::move(request), AUTH_BODY_LIMIT);
    if (!response)
        co_return Err { AuthError::network(response.error().display()) };
    if (response->status >= 300 && response->status <= 399)
        co_return Err { AuthError::network("authentication endpoint redirected; use its final URL") };
    if (response->status >= 400)
        co_return Err { provider_error_from_body(response->status, response->body) };
    co_return std::move(*response);
}

AuthError provider_error_from_body(std::uint16_t status, std::string_view body)
{
    std::string error = "http_" + std::to_string(status);
    std::optional<std::string> description;
    Result<nlohmann::json, std::string> value = read_json_value(body);
    if (value) {
        if (value->is_object()) {
            if (auto found = value->find("error"); found != value->end() && found->is_string())
                error = found->get<std::string>();
            if (auto found = value->find("error_description"); found != value->end() && found->is_string())
                description = found->get<std::string>();
        }
    } else {
        std::string text = process::utf8::trim_white_space(process::utf8::decode_lossy(body));
        if (!text.empty() && text.size() < 400)
            description = std::move(text);
    }
    return AuthError::provider_error(std::move(error), std::move(description));
}

http::HttpRequest form_post_request(std::string url, std::string form)
{
    http::HttpRequest request(http::HttpMethod::Post, std::move(url));
    request.with_body(std::move(form));
    return request;
}

Task<Result<nlohmann::json, AuthError>> post_form(
    std::string url, FormPairs pairs, std::optional<ClientSecretPair> credentials)
{
    http::HttpRequest request = form_post_request(std::move(url), form_encode(pairs));
    request.header("Content-Type", "application/x-www-form-urlencoded");
    request.header("Accept", "application/json");
    if (credentials)
        request.basic_auth(credentials->client_id, credentials->client_secret);
    Result<http::HttpResponse, AuthError> response = co_await auth_http_send(std::move(request));
    if (!response)
        co_return Err { std::move(response).error() };
    Result<nlohmann::json, std::string> value = read_json_value(response->body);
    if (!value)
        co_return Err { AuthError::invalid_token("response body: " + value.error()) };
    co_return std::move(*value);
}

Task<Result<std::vector<Jwk>, AuthError>> fetch_jwks(std::string url, bool bypass_cache)
{
    if (!bypass_cache) {
        std::optional<CachedKeys> cached;
        {
            JwksCache& cache = jwks_cache();
            std::lock_guard lock(cache.mutex);
            if (auto found = cache.entries.find(url); found != cache.entries.end())
                cached = found->second;
        }
        if (cached) {
            auto age = std::chrono::system_clock::now() - cached->fetched_at;
            if (age >= std::chrono::system_clock::duration::zero() && age < JWKS_LIFETIME)
                co_return std::move(cached->keys);
        }
    }
    http::HttpRequest request = http::HttpRequest::get(url);
    request.header("Accept", "application/json");
    Result<http::HttpResponse, AuthError> response = co_await auth_http_send(std::move(request));
    if (!response)
        co_return Err { std::move(response).error() };
    Result<Jwks, std::string> keys = read_jwks(response->body);
    if (!keys)
        co_return Err { AuthError::invalid_token("response body: " + keys.error()) };
    {
        JwksCache& cache = jwks_cache();
        std::lock_guard lock(cache.mutex);
        cache.entries[url] = CachedKeys { keys->keys, std::chrono::system_clock::now() };
    }
    co_return std::move(keys->keys);
}

namespace detail {
    void age_jwks_cache_entry(std::string_view url, std::chrono::seconds age)
    {
        JwksCache& cache = jwks_cache();
        std::lock_guard lock(cache.mutex);
        if (auto found = cache.entries.find(url); found != cache.entries.end())
            found->second.fetched_at -= age;
    }
}

}
