#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/http/headers.hpp>
#include <zub/http/url.hpp>

namespace zub::http {

// A point in wall-clock time: seconds and nanoseconds since the UNIX epoch. Cookie expiries reach
// far beyond what a nanosecond count holds ("Fri, 31 Dec 9999 …").
struct WallTime {
    int64_t seconds { 0 };
    uint32_t nanos { 0 };

    static WallTime now();
    auto operator<=>(const WallTime&) const = default;
};

struct Cookie {
    std::string name;
    std::string value;
    // ASCII lower case, no leading dot; the request host for a host-only cookie.
    std::string domain;
    // Starts with "/".
    std::string path;
    // Absent for a session cookie.
    std::optional<WallTime> expires;
    bool secure { false };
    bool http_only { false };
    bool host_only { false };
    // From the jar's counter, kept when the cookie is replaced.
    uint64_t creation { 0 };
};

// Cookies kept by the RFC 6265 model: host-only and domain cookies (public suffixes refused),
// path matching, Max-Age over Expires, Secure only from https and wss. Shared between clients and
// threads; one mutex guards the list, and nothing is called out while it is held.
class CookieJar {
public:
    // A new empty jar without a file.
    static std::shared_ptr<CookieJar> create();
    // A new empty jar that saves its persistent cookies to `path` after each change (the file is
    // not read back).
    static std::shared_ptr<CookieJar> with_file(std::filesystem::path path);

    // The Cookie header value for a request to `url`, or nothing when no cookie matches.
    std::optional<std::string> header_for(const Url& url) const;

    // Stores the Set-Cookie headers of a response from `url`; garbage and refused cookies are
    // skipped. Answers whether any of them parsed (then the jar should be saved).
    bool store(const Url& url, const Headers& headers);

    // Writes the jar's file when it has one; errors leave the previous file in place.
    void save() const;

    // A copy of the list, in insertion order.
    std::vector<Cookie> cookies() const;

    // One Set-Cookie value read against the response URL at `now`, or nothing when refused.
    static std::optional<Cookie> parse(std::string_view set_cookie, const Url& url, WallTime now);

    // Whether `domain` (ASCII, lower case) is a public suffix such as "com" or "co.uk".
    static bool is_public_suffix(std::string_view domain);

    explicit CookieJar(std::optional<std::filesystem::path> file);

private:
    std::optional<std::filesystem::path> m_file;
    mutable std::mutex m_mutex;
    std::vector<Cookie> m_cookies;
    std::atomic<uint64_t> m_counter { 0 };
};

}
