#include <zub/auth/config.hpp>

#include <zub/auth/loopback.hpp>

namespace zub::auth {

namespace {

    AuthError invalid_url() { return AuthError::invalid_request("invalid authentication URL"); }

    bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    constexpr const char* SCHEME_REDIRECT_MESSAGE
        = "a scheme redirect is `<scheme>://<path>` with the app's own scheme";

}

ProviderConfig ProviderConfig::create(Provider provider, std::string client_id)
{
    ProviderConfig config;
    config.provider = std::move(provider);
    config.client_id = std::move(client_id);
    return config;
}

ProviderConfig& ProviderConfig::parameter(std::string name, std::string value) &
{
    parameters.emplace_back(std::move(name), std::move(value));
    return *this;
}

ProviderConfig ProviderConfig::parameter(std::string name, std::string value) &&
{
    parameter(std::move(name), std::move(value));
    return std::move(*this);
}

ProviderConfig& ProviderConfig::with_scopes(std::vector<std::string> list) &
{
    scopes = std::move(list);
    return *this;
}

ProviderConfig ProviderConfig::with_scopes(std::vector<std::string> list) &&
{
    with_scopes(std::move(list));
    return std::move(*this);
}

ProviderConfig& ProviderConfig::with_redirect(Redirect kind) &
{
    redirect = std::move(kind);
    return *this;
}

ProviderConfig ProviderConfig::with_redirect(Redirect kind) &&
{
    with_redirect(std::move(kind));
    return std::move(*this);
}

ClientCredentials client_credentials(const ProviderConfig& config)
{
    ClientCredentials credentials;
    if (config.client_secret)
        credentials.basic = ClientSecretPair { config.client_id, *config.client_secret };
    else
        credentials.pairs.emplace_back("client_id", config.client_id);
    return credentials;
}

Result<http::Url, AuthError> parse_auth_url(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte <= 0x20 || byte == '\\' || byte == 0x7F)
            return Err { invalid_url() };
        if (byte == '%' && (i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2])))
            return Err { invalid_url() };
    }
    std::optional<http::Url> url = http::Url::parse(text);
    if (!url || !url->username().empty() || !url->password().empty() || url->fragment())
        return Err { invalid_url() };
    return std::move(*url);
}

bool is_loopback_host(const http::Url& url)
{
    switch (url.host_kind()) {
    case http::HostKind::Domain:
        return url.host() == "localhost";
    case http::HostKind::Ipv4:
        return url.host().starts_with("127.");
    case http::HostKind::Ipv6:
        return url.host() == "[::1]";
    default:
        return false;
    }
}

Result<http::Url, AuthError> parse_endpoint_url(std::string_view text)
{
    Result<http::Url, AuthError> url = parse_auth_url(text);
    if (!url)
        return url;
    if (!url->has_host() || url->host().empty())
        return Err { invalid_url() };
    if (url->scheme() == "https")
        return url;
    if (url->scheme() == "http" && is_loopback_host(*url))
        return url;
    return Err { invalid_url() };
}

RedirectTarget::RedirectTarget() = default;
RedirectTarget::RedirectTarget(RedirectTarget&&) noexcept = default;
RedirectTarget& RedirectTarget::operator=(RedirectTarget&&) noexcept = default;
RedirectTarget::~RedirectTarget() = default;

namespace {

    Result<RedirectTarget, AuthError> loopback_target(std::string_view path, std::uint16_t port)
    {
        Result<LoopbackListener, AuthError> listener = LoopbackListener::bind(path, port);
        if (!listener)
            return Err { listener.error() };
        RedirectTarget target;
        target.uri = listener->redirect_uri();
        target.listener.emplace(std::move(*listener));
        return target;
    }

    Result<RedirectTarget, AuthError> configured_target(std::string_view uri)
    {
        RedirectTarget target;
        target.uri = std::string(uri);
        return target;
    }

}

Result<RedirectTarget, AuthError> check_redirect_uri(const Redirect& kind)
{
    if (std::holds_alternative<redirect::AnyLoopback>(kind))
        return loopback_target("/callback", 0);
    if (const auto* loopback = std::get_if<redirect::Loopback>(&kind))
        return loopback_target(loopback->path, loopback->port);
    if (const auto* scheme = std::get_if<redirect::AppScheme>(&kind)) {
        if (scheme->uri.find("://") == std::string::npos)
            return Err { AuthError::invalid_request(SCHEME_REDIRECT_MESSAGE) };
        Result<http::Url, AuthError> url = parse_auth_url(scheme->uri);
        if (!url)
            return Err { url.error() };
        const std::string& name = url->scheme();
        if (name == "javascript" || name == "https" || name == "http" || name == "data" || name == "file")
            return Err { AuthError::invalid_request(SCHEME_REDIRECT_MESSAGE) };
        return configured_target(scheme->uri);
    }
    const auto& https = std::get<redirect::Https>(kind);
    Result<http::Url, AuthError> url = parse_endpoint_url(https.uri);
    if (!url)
        return Err { url.error() };
    if (url->scheme() != "https")
        return Err { AuthError::invalid_request("an https redirect must start with https://") };
    return configured_target(https.uri);
}

}
