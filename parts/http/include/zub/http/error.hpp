#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace zub::http {

// Why a request may not use the current network.
enum class NetworkRestriction : uint8_t { Expensive = 0, Constrained = 1, Cellular = 2 };

// "Expensive", "Constrained" or "Cellular".
const char* restriction_name(NetworkRestriction restriction);

// What went wrong with a request. Each kind carries at most one payload; the display text is what
// pages, sign-in and services show or log.
class HttpError {
public:
    enum class Kind : uint8_t {
        BadUrl = 0,
        Timeout = 1,
        Dns = 2,
        Connect = 3,
        NetworkRestricted = 4,
        Tls = 5,
        Io = 6,
        Cancelled = 7,
        Unsupported = 8,
        TooManyRedirects = 9,
        Status = 10,
        BodyTooLarge = 11,
    };

    HttpError() = default;

    static HttpError bad_url(std::string text) { return HttpError(Kind::BadUrl, std::move(text)); }
    static HttpError timeout() { return HttpError(Kind::Timeout); }
    static HttpError dns() { return HttpError(Kind::Dns); }
    static HttpError connect() { return HttpError(Kind::Connect); }
    static HttpError network_restricted(NetworkRestriction restriction)
    {
        HttpError error(Kind::NetworkRestricted);
        error.m_number = static_cast<uint64_t>(restriction);
        return error;
    }
    static HttpError tls(std::string text) { return HttpError(Kind::Tls, std::move(text)); }
    static HttpError io(std::string text) { return HttpError(Kind::Io, std::move(text)); }
    static HttpError cancelled() { return HttpError(Kind::Cancelled); }
    static HttpError unsupported() { return HttpError(Kind::Unsupported); }
    static HttpError too_many_redirects() { return HttpError(Kind::TooManyRedirects); }
    static HttpError status(uint16_t code)
    {
        HttpError error(Kind::Status);
        error.m_number = code;
        return error;
    }
    static HttpError body_too_large(uint64_t limit)
    {
        HttpError error(Kind::BodyTooLarge);
        error.m_number = limit;
        return error;
    }

    Kind kind() const { return m_kind; }
    // The text of BadUrl, Tls and Io; empty for the other kinds.
    const std::string& text() const { return m_text; }
    // The status of Status.
    uint16_t status_code() const { return static_cast<uint16_t>(m_number); }
    // The byte limit of BodyTooLarge.
    uint64_t limit() const { return m_number; }
    NetworkRestriction restriction() const { return static_cast<NetworkRestriction>(m_number); }

    // "bad url: …", "request timed out", "response exceeds 10 bytes", …
    std::string display() const;
    // The variant's name with its payload: Timeout, Io("aborted"), Status(503),
    // NetworkRestricted(Expensive), BodyTooLarge { limit: 10 }.
    std::string debug() const;

    bool operator==(const HttpError&) const = default;

private:
    explicit HttpError(Kind kind, std::string text = {})
        : m_kind(kind)
        , m_text(std::move(text))
    {
    }

    Kind m_kind { Kind::Io };
    std::string m_text;
    uint64_t m_number { 0 };
};

inline std::ostream& operator<<(std::ostream& out, const HttpError& error) { return out << error.display(); }

}
