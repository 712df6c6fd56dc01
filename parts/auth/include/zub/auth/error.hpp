#pragma once

#include <optional>
#include <string>

// The one error of every sign-in operation. Each kind has a fixed display text; four of them
// carry a message that follows their prefix.
namespace zub::auth {

class AuthError {
public:
    enum class Kind {
        Unsupported,
        Cancelled,
        TimedOut,
        InvalidRequest,
        ProviderError,
        StateMismatch,
        InvalidToken,
        Network,
        Platform,
    };

    AuthError() = default;

    static AuthError unsupported() { return AuthError(Kind::Unsupported, {}); }
    static AuthError cancelled() { return AuthError(Kind::Cancelled, {}); }
    static AuthError timed_out() { return AuthError(Kind::TimedOut, {}); }
    static AuthError invalid_request(std::string message)
    {
        return AuthError(Kind::InvalidRequest, std::move(message));
    }
    // An OAuth error code sent by the provider, with its error_description when it sent one.
    static AuthError provider_error(std::string error, std::optional<std::string> description = std::nullopt)
    {
        AuthError e(Kind::ProviderError, std::move(error));
        e.m_description = std::move(description);
        return e;
    }
    static AuthError state_mismatch() { return AuthError(Kind::StateMismatch, {}); }
    static AuthError invalid_token(std::string message)
    {
        return AuthError(Kind::InvalidToken, std::move(message));
    }
    static AuthError network(std::string message) { return AuthError(Kind::Network, std::move(message)); }
    static AuthError platform(std::string message) { return AuthError(Kind::Platform, std::move(message)); }

    Kind kind() const { return m_kind; }
    // The carried message; for a provider error, its error code. Empty for the kinds without one.
    const std::string& message() const { return m_message; }
    // The provider's error_description; only a provider error has one.
    const std::optional<std::string>& description() const { return m_description; }

    // What the error displays: "invalid token: " and the message, "platform error: " and the
    // message, the provider's code and ": " and its description, and so on.
    std::string text() const;

    bool operator==(const AuthError&) const = default;

private:
    AuthError(Kind kind, std::string message)
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }

    Kind m_kind { Kind::Unsupported };
    std::string m_message;
    std::optional<std::string> m_description;
};

}
