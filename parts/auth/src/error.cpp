#include <zub/auth/error.hpp>

namespace zub::auth {

std::string AuthError::text() const
{
    switch (m_kind) {
    case Kind::Unsupported:
        return "not supported on this platform";
    case Kind::Cancelled:
        return "cancelled";
    case Kind::TimedOut:
        return "the callback did not arrive in time";
    case Kind::InvalidRequest:
        return "invalid request: " + m_message;
    case Kind::ProviderError:
        return m_description ? m_message + ": " + *m_description : m_message;
    case Kind::StateMismatch:
        return "the callback's state does not match";
    case Kind::InvalidToken:
        return "invalid token: " + m_message;
    case Kind::Network:
        return "network: " + m_message;
    case Kind::Platform:
        return "platform error: " + m_message;
    }
    return {};
}

}
