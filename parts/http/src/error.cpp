#include <zub/http/error.hpp>
#include <zub/process/quote.hpp>
#include <zub/reactive/format.hpp>

namespace zub::http {

const char* restriction_name(NetworkRestriction restriction)
{
    switch (restriction) {
    case NetworkRestriction::Expensive:
        return "Expensive";
    case NetworkRestriction::Constrained:
        return "Constrained";
    case NetworkRestriction::Cellular:
        return "Cellular";
    }
    return "Expensive";
}

std::string HttpError::display() const
{
    switch (m_kind) {
    case Kind::BadUrl:
        return "bad url: " + m_text;
    case Kind::Timeout:
        return "request timed out";
    case Kind::Dns:
        return "host name resolution failed";
    case Kind::Connect:
        return "connection failed";
    case Kind::NetworkRestricted:
        return zub::format("network restricted ({})", restriction_name(restriction()));
    case Kind::Tls:
        return "TLS failure: " + m_text;
    case Kind::Io:
        return m_text;
    case Kind::Cancelled:
        return "request cancelled";
    case Kind::Unsupported:
        return "not supported on this platform";
    case Kind::TooManyRedirects:
        return "too many redirects";
    case Kind::Status:
        return zub::format("unexpected status {}", status_code());
    case Kind::BodyTooLarge:
        return zub::format("response exceeds {} bytes", m_number);
    }
    return m_text;
}

std::string HttpError::debug() const
{
    switch (m_kind) {
    case Kind::BadUrl:
        return "BadUrl(" + zub::process::quoted(m_text) + ")";
    case Kind::Timeout:
        return "Timeout";
    case Kind::Dns:
        return "Dns";
    case Kind::Connect:
        return "Connect";
    case Kind::NetworkRestricted:
        return zub::format("NetworkRestricted({})", restriction_name(restriction()));
    case Kind::Tls:
        return "Tls(" + zub::process::quoted(m_text) + ")";
    case Kind::Io:
        return "Io(" + zub::process::quoted(m_text) + ")";
    case Kind::Cancelled:
        return "Cancelled";
    case Kind::Unsupported:
        return "Unsupported";
    case Kind::TooManyRedirects:
        return "TooManyRedirects";
    case Kind::Status:
        return zub::format("Status({})", status_code());
    case Kind::BodyTooLarge:
        return zub::format("BodyTooLarge {{ limit: {} }}", m_number);
    }
    return "Io(" + zub::process::quoted(m_text) + ")";
}

}
