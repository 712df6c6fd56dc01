#include <zub/push/push.hpp>

#include <zub/auth/config.hpp>
#include <zub/auth/json_value.hpp>
#include <zub/http/client.hpp>
#include <zub/http/url.hpp>
#include <zub/process/quote.hpp>
#include <zub/speech/speech.hpp>

namespace zub::push {

namespace {

    using nlohmann::json;

    json device_body(const DeviceToken& token, bool sandbox)
    {
        const bool apns = token.kind == TokenKind::Apns;
        return json {
            { "environment", apns && sandbox ? "sandbox" : "production" },
            { "provider", apns ? "apns" : "fcm" },
            { "token", token.value },
        };
    }

    Result<void, PushError> dropped(Result<json, PushError> answer)
    {
        if (answer.is_err())
            return Err { answer.error() };
        return {};
    }

}

std::string PushError::text() const
{
    switch (m_kind) {
    case Kind::Unsupported:
        return "Unsupported";
    case Kind::PermissionDenied:
        return "PermissionDenied";
    case Kind::RelayStatus:
        return "RelayStatus(" + std::to_string(m_status) + ")";
    case Kind::Platform:
        return "Platform(" + zub::process::quoted(m_message) + ")";
    }
    return "Platform(" + zub::process::quoted(m_message) + ")";
}

std::ostream& operator<<(std::ostream& out, const PushError& error) { return out << error.text(); }

PushError PushError::from_bridge(const speech::BridgeError& error)
{
    if (error.kind() == speech::BridgeError::Kind::Unsupported)
        return unsupported();
    return platform(error.text());
}

Result<std::string, std::string> check_relay_origin(std::string_view text)
{
    std::optional<http::Url> url = http::Url::parse(text);
    if (!url)
        return Err { std::string("invalid URL") };
    const bool scheme_allowed
        = url->scheme() == "https" || (url->scheme() == "http" && auth::is_loopback_host(*url));
    const bool origin_only = url->has_host() && !url->host().empty() && url->username().empty()
        && url->password().empty() && !url->query() && !url->fragment() && url->path() == "/";
    if (!scheme_allowed || !origin_only)
        return Err { std::string("relay must be an HTTPS origin or a loopback HTTP origin") };
    std::string origin = url->href();
    while (!origin.empty() && origin.back() == '/')
        origin.pop_back();
    return origin;
}

Result<void, PushError> check_registration(const Registration& registration)
{
    auto id_char = [](char c) { return c == '-' || std::isxdigit(static_cast<unsigned char>(c)); };
    auto credential_char
        = [](char c) { return c == '-' || c == '_' || std::isalnum(static_cast<unsigned char>(c)); };
    const bool valid = registration.id.size() == 36
        && std::all_of(registration.id.begin(), registration.id.end(), id_char)
        && registration.credential.size() == 43
        && std::all_of(registration.credential.begin(), registration.credential.end(), credential_char);
    if (!valid)
        return Err { PushError::platform("invalid relay registration") };
    return {};
}

Task<Result<json, PushError>> relay_request(std::string origin, std::string method, std::string path,
    json body, std::optional<std::string> credential)
{
    const http::HttpMethod verb = method == "PUT" ? http::HttpMethod::Put
        : method == "POST"                        ? http::HttpMethod::Post
                                                  : http::HttpMethod::Delete;
    http::HttpRequest request(verb, origin + path);
    if (verb != http::HttpMethod::Delete) {
        std::string text;
        try {
            text = body.dump();
        } catch (const json::exception& error) {
            co_return Err { PushError::platform(error.what()) };
        }
        request.with_body(std::move(text));
    }
    request.header("Content-Type", "application/json");
    if (credential)
        request.header("Authorization", "Bearer " + *credential);

    http::ClientBuilder builder = http::Client::builder();
    builder.timeout = std::chrono::seconds(30);
    builder.extra_flag = true;
    auto response = co_await http::fetch_with_limit(builder.build(), std::move(request), RELAY_BODY_LIMIT);
    if (response.is_err())
        co_return Err { PushError::platform(response.error().display()) };
    const uint16_t status = response->status;
    if (status < 200 || status > 299)
        co_return Err { PushError::relay_status(status) };
    // A 204 carries no body by definition; it answers as null.
    if (status == 204 && response->body.empty())
        co_return json(nullptr);
    auto value = auth::read_json_value(response->body);
    if (value.is_err())
        co_return Err { PushError::platform(value.error()) };
    co_return std::move(*value);
}

Task<Result<Registration, PushError>> relay_register(std::string origin, DeviceToken token, bool sandbox)
{
    auto answer = co_await relay_request(
        std::move(origin), "POST", "/v1/devices", device_body(token, sandbox), std::nullopt);
    if (answer.is_err())
        co_return Err { answer.error() };
    auto registration = registration_from_value(*answer);
    if (registration.is_err())
        co_return Err { PushError::platform(registration.error()) };
    if (auto checked = check_registration(*registration); checked.is_err())
        co_return Err { checked.error() };
    co_return std::move(*registration);
}

Task<Result<void, PushError>> relay_update(
    std::string origin, Registration registration, DeviceToken token, bool sandbox)
{
    if (auto checked = check_registration(registration); checked.is_err())
        co_return checked;
    co_return dropped(co_await relay_request(std::move(origin), "PUT", "/v1/devices/" + registration.id,
        device_body(token, sandbox), registration.credential));
}

Task<Result<void, PushError>> relay_send_test(
    std::string origin, Registration registration, uint64_t delay_seconds, std::string locale)
{
    if (auto checked = check_registration(registration); checked.is_err())
        co_return checked;
    if (delay_seconds > MAX_TEST_DELAY_SECONDS)
        co_return Err { PushError::platform(
            "relay delay is at most " + std::to_string(MAX_TEST_DELAY_SECONDS) + " seconds") };
    json body { { "locale", std::move(locale) } };
    if (delay_seconds > 0)
        body["delay"] = delay_seconds;
    co_return dropped(co_await relay_request(std::move(origin), "POST",
        "/v1/devices/" + registration.id + "/test", std::move(body), registration.credential));
}

Task<Result<void, PushError>> relay_unregister(std::string origin, Registration registration)
{
    if (auto checked = check_registration(registration); checked.is_err())
        co_return checked;
    co_return dropped(co_await relay_request(std::move(origin), "DELETE", "/v1/devices/" + registration.id,
        json(nullptr), registration.credential));
}

Task<Result<void, PushError>> request_permission() { co_return Err { PushError::unsupported() }; }

Task<Result<std::string, PushError>> device_token() { co_return Err { PushError::unsupported() }; }

}
