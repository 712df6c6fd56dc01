#include <zub/auth/flow.hpp>

#include <zub/auth/auth_http.hpp>
#include <zub/auth/json_value.hpp>
#include <zub/core/environment/urls.hpp>
#include <zub/reactive/scope.hpp>

#include <memory>
#include <mutex>

namespace zub::auth {

namespace {

    // The sending side of one scheme sign-in's slot, shared by its open-URL handler and the
    // process-wide pending record; the slot finishes empty when both have let go.
    struct SenderCell {
        std::mutex mutex;
        std::optional<CallbackSender> sender;

        void deliver(CallbackResult result)
        {
            std::optional<CallbackSender> taken;
            {
                std::lock_guard lock(mutex);
                taken = std::move(sender);
                sender.reset();
            }
            if (taken)
                std::move(*taken).complete(std::move(result));
        }
    };

    struct PendingSender {
        std::mutex mutex;
        std::shared_ptr<SenderCell> cell;
    };

    PendingSender& pending_sender()
    {
        static PendingSender* pending = new PendingSender;
        return *pending;
    }

    std::optional<reactive::ScopeKey>& scheme_scope()
    {
        thread_local std::optional<reactive::ScopeKey> t_scope;
        return t_scope;
    }

    Task<TokenResult> run_sign_in(ProviderConfig config, Result<Authorization, AuthError> prepared)
    {
        if (!prepared)
            co_return Err { std::move(prepared).error() };
        Authorization authorization = std::move(*prepared);
        std::optional<LoopbackListener> listener = std::move(authorization.listener);
        authorization.listener.reset();

        CallbackResult callback = Err { AuthError::cancelled() };
        if (listener) {
            LoopbackHandle handle = LoopbackListener::start(
                std::move(*listener), config.callback_timeout, config.callback_page);
            core::open_url(authorization.url);
            callback = co_await LoopbackListener::wait(std::move(handle));
            if (!callback)
                co_return Err { std::move(callback).error() };
        } else {
            SchemeWait wait = start_scheme_redirect(authorization.url, authorization.redirect_uri);
            callback = co_await wait_for_callback(std::move(wait.slot));
            if (!callback)
                co_return Err { std::move(callback).error() };
            if (!same_redirect_endpoint(wait.redirect_uri, *callback))
                co_return Err { AuthError::invalid_request("authentication callback endpoint mismatch") };
        }
        co_return co_await exchange_code(authorization, std::move(config), std::move(*callback));
    }

    Task<TokenResult> run_finish(ProviderConfig config, Authorization authorization, std::string callback_url)
    {
        co_return co_await exchange_code(authorization, std::move(config), std::move(callback_url));
    }

    template <class T> Task<Result<T, AuthError>> unsupported_now()
    {
        co_return Err { AuthError::unsupported() };
    }

}

Task<TokenResult> sign_in(ProviderConfig config)
{
    Result<Authorization, AuthError> prepared = authorization_url(config);
    return run_sign_in(std::move(config), std::move(prepared));
}

Task<TokenResult> finish_sign_in(ProviderConfig config, Authorization authorization, std::string callback_url)
{
    return run_finish(std::move(config), std::move(authorization), std::move(callback_url));
}

Task<TokenResult> refresh(ProviderConfig config, std::string refresh_token)
{
    ClientCredentials credentials = client_credentials(config);
    FormPairs pairs = std::move(credentials.pairs);
    pairs.emplace_back("grant_type", "refresh_token");
    pairs.emplace_back("refresh_token", refresh_token);
    Result<nlohmann::json, AuthError> value
        = co_await post_form(config.provider.token_endpoint, std::move(pairs), std::move(credentials.basic));
    if (!value)
        co_return Err { std::move(value).error() };
    co_return co_await parse_token_response(
        std::move(*value), std::nullopt, std::move(refresh_token), std::move(config));
}

Task<Result<nlohmann::json, AuthError>> userinfo(ProviderConfig config, std::string access_token)
{
    if (!config.provider.userinfo_endpoint)
        co_return Err { AuthError::unsupported() };
    http::HttpRequest request = http::HttpRequest::get(*config.provider.userinfo_endpoint);
    request.header("Accept", "application/json");
    request.bearer_auth(access_token);
    Result<http::HttpResponse, AuthError> response = co_await auth_http_send(std::move(request));
    if (!response)
        co_return Err { std::move(response).error() };
    Result<nlohmann::json, std::string> value = read_json_value(response->body);
    if (!value)
        co_return Err { AuthError::invalid_token("response body: " + value.error()) };
    co_return std::move(*value);
}

Task<Result<void, AuthError>> revoke(ProviderConfig config, std::string token, std::string token_type_hint)
{
    if (!config.provider.revocation_endpoint)
        co_return Err { AuthError::unsupported() };
    ClientCredentials credentials = client_credentials(config);
    FormPairs pairs = std::move(credentials.pairs);
    pairs.emplace_back("token", std::move(token));
    pairs.emplace_back("token_type_hint", std::move(token_type_hint));
    http::HttpRequest request = form_post_request(*config.provider.revocation_endpoint, form_encode(pairs));
    request.header("Content-Type", "application/x-www-form-urlencoded");
    if (credentials.basic)
        request.basic_auth(credentials.basic->client_id, credentials.basic->client_secret);
    Result<http::HttpResponse, AuthError> response = co_await auth_http_send(std::move(request));
    if (!response)
        co_return Err { std::move(response).error() };
    co_return Result<void, AuthError> {};
}

SchemeWait start_scheme_redirect(std::string url, std::string redirect_uri)
{
    CallbackSlot slot = CallbackSlot::create();
    SchemeWait wait { redirect_uri, std::move(slot.receiver) };
    if (!parse_auth_url(redirect_uri)) {
        std::move(slot.sender)
            .complete(Err { AuthError::invalid_request("the callback must be an absolute URL") });
        return wait;
    }
    if (!parse_endpoint_url(url)) {
        std::move(slot.sender)
            .complete(Err { AuthError::invalid_request(
                "the sign-in URL must be https (or loopback for a local provider)") });
        return wait;
    }
    register_scheme_callback(url, redirect_uri, std::move(slot.sender));
    return wait;
}

void register_scheme_callback(const std::string& url, const std::string& redirect_uri, CallbackSender sender)
{
    auto cell = std::make_shared<SenderCell>();
    cell->sender.emplace(std::move(sender));

    if (std::optional<reactive::ScopeKey> previous = std::exchange(scheme_scope(), std::nullopt))
        reactive::Scope::dispose(*previous);
    reactive::ScopeKey scope = reactive::Scope::new_child();
    reactive::with_scope(scope, [&] {
        core::on_open_url([cell, redirect_uri, scope](const std::string& incoming) {
            if (!same_redirect_endpoint(redirect_uri, incoming))
                return false;
            cell->deliver(incoming);
            // Removes this handler, so that it fires once.
            reactive::Scope::dispose(scope);
            return true;
        });
    });
    scheme_scope() = scope;

    {
        PendingSender& pending = pending_sender();
        std::lock_guard lock(pending.mutex);
        // The replaced cell's last holder goes here: its slot finishes empty and its waiter,
        // an older scheme sign-in, ends with Cancelled.
        pending.cell = std::move(cell);
    }
    core::open_url(url);
}

Task<Result<AppleCredential, AuthError>> apple_sign_in(AppleSignInRequest)
{
    return unsupported_now<AppleCredential>();
}

Task<Result<GoogleCredential, AuthError>> google_sign_in(GoogleSignInRequest)
{
    return unsupported_now<GoogleCredential>();
}

}
