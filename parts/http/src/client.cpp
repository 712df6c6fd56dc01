#include "client_state.hpp"

#include <algorithm>

namespace zub::http {

Responder::~Responder()
{
    if (auto deliver = std::exchange(m_deliver, nullptr))
        deliver(Answer::default_answer());
}

void Responder::answer(Answer answer) &&
{
    if (auto deliver = std::exchange(m_deliver, nullptr))
        deliver(std::move(answer));
}

bool pin_matches_host(std::string_view pattern, std::string_view host)
{
    if (pattern.starts_with("*.")) {
        const std::string_view suffix = pattern.substr(1);
        return host.size() > suffix.size() && host.ends_with(suffix);
    }
    return pattern == host;
}

std::optional<Answer> CredentialTable::find(
    const std::string& origin, const std::optional<std::string>& realm, bool proxy) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_entries) {
        if (entry.origin == origin && entry.realm == realm && entry.proxy == proxy)
            return entry.answer;
    }
    return std::nullopt;
}

void CredentialTable::remember(Entry entry)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& stored) {
        return stored.origin == entry.origin && stored.realm == entry.realm && stored.proxy == entry.proxy;
    });
    m_entries.push_back(std::move(entry));
}

std::vector<CredentialTable::Entry> CredentialTable::entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

Client ClientBuilder::build() const
{
    auto state = std::make_shared<ClientState>();
    state->capabilities = provider ? provider->capabilities() : default_transport_capabilities();

    state->cookies = cookies;
    if (state->cookies.mode == CookieSetting::Mode::Default
        && !state->capabilities.has(ProviderCapabilities::NativeCookies))
        state->cookies = CookieSetting::shared(CookieJar::create());
    state->spare_jar = CookieJar::create();

    TransportSettings& settings = state->transport_settings;
    settings.byte_limits = byte_limits;
    settings.client_identity = client_identity;
    settings.redirect_policy = redirect_policy;
    settings.max_redirects = max_redirects;
    settings.timeout = timeout;
    settings.total_timeout = total_timeout;
    settings.extra_flag_negated = !extra_flag;
    settings.extra_numbers = extra_numbers;
    settings.second_extra_flag = second_extra_flag;
    settings.cookies_default = cookies.mode == CookieSetting::Mode::Default;
    settings.has_credentials = credentials != nullptr;
    settings.has_trust_settings = !pins.empty() || trust_evaluator != nullptr;

    state->pins = pins;
    state->default_headers = default_headers;
    state->redirect_policy = redirect_policy;
    state->max_redirects = max_redirects;
    state->timeout = timeout;
    state->decision_timeout = decision_timeout;
    state->total_timeout = total_timeout;
    state->redirect_hook = redirect_hook;
    state->credentials = credentials;
    state->trust_evaluator = trust_evaluator;
    if (provider) {
        state->transport = provider;
    } else {
        // The router picks the transport of each request; the client's cache starts empty.
        state->router = m_router ? m_router : ProviderRouter::process_router();
    }
    return Client(std::move(state));
}

ProviderCapabilities Client::capabilities() const { return m_state->capabilities; }

ExchangeClient derive_client(const std::shared_ptr<const ClientState>& state, const HttpRequest& request)
{
    ExchangeClient client;
    client.state = state;
    if (state->router) {
        client.transport = state->router->provider_for(
            state->transport_settings, state->router_cache, request.url, method_text(request.method));
        client.capabilities = client.transport->capabilities();
    } else {
        client.transport = state->transport;
        client.capabilities = state->capabilities;
    }
    switch (state->cookies.mode) {
    case CookieSetting::Mode::Jar:
        client.jar = state->cookies.jar;
        break;
    case CookieSetting::Mode::Default:
        if (!client.capabilities.has(ProviderCapabilities::NativeCookies))
            client.jar = state->spare_jar;
        break;
    case CookieSetting::Mode::Disabled:
        break;
    }
    return client;
}

Result<PreparedRequest, HttpError> prepare_request(
    const Client& client, const HttpRequest& request, RequestKind kind)
{
    return prepare_request(derive_client(client.state(), request), request, kind);
}

}
