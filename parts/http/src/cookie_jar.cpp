#include <zub/http/cookie_jar.hpp>
#include <zub/http/http_date.hpp>
#include <zub/process/decimal.hpp>
#include <zub/process/utf8.hpp>
#include <zub/reactive/log.hpp>

#include <libpsl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace zub::http {

namespace {

    constexpr std::string_view LOG_TARGET = "zub_part_http::cookies";

    std::string trimmed(std::string_view text) { return process::utf8::trim_white_space(text); }

    bool domain_matches(const Cookie& cookie, const Url& url, const std::string& host)
    {
        if (cookie.host_only)
            return host == cookie.domain;
        if (host == cookie.domain)
            return true;
        return !url.host_is_ip() && host.size() > cookie.domain.size() && host.ends_with(cookie.domain)
            && host[host.size() - cookie.domain.size() - 1] == '.';
    }

    bool path_matches(const std::string& cookie_path, const std::string& request_path)
    {
        if (request_path == cookie_path)
            return true;
        if (!request_path.starts_with(cookie_path))
            return false;
        return cookie_path.ends_with('/') || request_path[cookie_path.size()] == '/';
    }

    const psl_ctx_t* suffix_list()
    {
        static const psl_ctx_t* const list = [] {
            const psl_ctx_t* found = psl_latest(nullptr);
            if (!found)
                found = psl_builtin();
            if (!found)
                log::warn(LOG_TARGET,
                    "no public-suffix list; every Domain attribute naming another host is refused");
            return found;
        }();
        return list;
    }

}

WallTime WallTime::now()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    return WallTime { seconds.count(),
        static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()) };
}

CookieJar::CookieJar(std::optional<std::filesystem::path> file)
    : m_file(std::move(file))
{
}

std::shared_ptr<CookieJar> CookieJar::create() { return std::make_shared<CookieJar>(std::nullopt); }

std::shared_ptr<CookieJar> CookieJar::with_file(std::filesystem::path path)
{
    return std::make_shared<CookieJar>(std::move(path));
}

bool CookieJar::is_public_suffix(std::string_view domain)
{
    const psl_ctx_t* list = suffix_list();
    if (!list)
        return true;
    const std::string text(domain);
    return psl_is_public_suffix(list, text.c_str()) != 0;
}

std::optional<Cookie> CookieJar::parse(std::string_view set_cookie, const Url& url, WallTime now)
{
    const size_t first_semicolon = set_cookie.find(';');
    const std::string_view pair = set_cookie.substr(0, first_semicolon);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos || !url.has_host())
        return std::nullopt;
    Cookie cookie;
    cookie.name = trimmed(pair.substr(0, equals));
    cookie.value = trimmed(pair.substr(equals + 1));
    if (cookie.name.empty())
        return std::nullopt;

    const std::string host = ascii_lower(url.host());
    const std::string url_path = url.path();
    const size_t last_slash = url_path.rfind('/');
    const std::string default_path = last_slash == std::string::npos || last_slash == 0
        ? std::string("/")
        : url_path.substr(0, last_slash);

    std::optional<std::string> path;
    std::optional<std::string> domain;
    std::optional<int64_t> max_age;
    std::optional<int64_t> expires;
    std::string_view rest = first_semicolon == std::string_view::npos
        ? std::string_view()
        : set_cookie.substr(first_semicolon + 1);
    while (first_semicolon != std::string_view::npos) {
        const size_t end = rest.find(';');
        const std::string_view piece = rest.substr(0, end);
        const size_t eq = piece.find('=');
        const std::string name = ascii_lower(trimmed(piece.substr(0, eq)));
        const std::string value
            = eq == std::string_view::npos ? std::string() : trimmed(piece.substr(eq + 1));
        if (name == "path") {
            if (!value.empty() && value.starts_with('/'))
                path = value;
        } else if (name == "domain") {
            const std::string lowered = ascii_lower(value);
            const size_t first = lowered.find_first_not_of('.');
            if (first != std::string::npos)
                domain = lowered.substr(first);
        } else if (name == "secure") {
            cookie.secure = true;
        } else if (name == "httponly") {
            cookie.http_only = true;
        } else if (name == "expires") {
            auto parsed = parse_http_date(value);
            if (!parsed) {
                std::string spaced = value;
                std::replace(spaced.begin(), spaced.end(), '-', ' ');
                parsed = parse_http_date(spaced);
            }
            if (parsed)
                expires = parsed;
        } else if (name == "max-age") {
            if (auto parsed = process::parse_signed_decimal(value))
                max_age = parsed;
        }
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }

    cookie.path = path.value_or(default_path);
    if (max_age) {
        if (*max_age <= 0) {
            cookie.expires = WallTime {};
        } else {
            const int64_t room = std::numeric_limits<int64_t>::max() - now.seconds;
            cookie.expires = *max_age > room ? WallTime { std::numeric_limits<int64_t>::max(), 0 }
                                             : WallTime { now.seconds + *max_age, now.nanos };
        }
    } else if (expires) {
        cookie.expires = WallTime { *expires, 0 };
    }

    if (!domain) {
        cookie.host_only = true;
        cookie.domain = host;
    } else if (*domain == host) {
        cookie.domain = host;
    } else {
        if (is_public_suffix(*domain) || url.host_is_ip() || host.size() <= domain->size()
            || !host.ends_with(*domain) || host[host.size() - domain->size() - 1] != '.')
            return std::nullopt;
        cookie.domain = std::move(*domain);
    }

    if (cookie.secure && url.scheme() != "https" && url.scheme() != "wss")
        return std::nullopt;
    return cookie;
}

bool CookieJar::store(const Url& url, const Headers& headers)
{
    const WallTime now = WallTime::now();
    bool parsed_any = false;
    std::lock_guard lock(m_mutex);
    for (const auto& [name, value] : headers) {
        if (!eq_ignore_ascii_case(name, "set-cookie"))
            continue;
        auto cookie = parse(value, url, now);
        if (!cookie)
            continue;
        parsed_any = true;
        auto same = std::find_if(m_cookies.begin(), m_cookies.end(), [&](const Cookie& stored) {
            return stored.name == cookie->name && stored.domain == cookie->domain
                && stored.path == cookie->path;
        });
        if (same != m_cookies.end()) {
            cookie->creation = same->creation;
            m_cookies.erase(same);
        } else {
            cookie->creation = m_counter.fetch_add(1);
        }
        if (cookie->expires && *cookie->expires <= now)
            continue;
        m_cookies.push_back(std::move(*cookie));
    }
    return parsed_any;
}

std::optional<std::string> CookieJar::header_for(const Url& url) const
{
    const std::string host = ascii_lower(url.host());
    const bool secure = url.scheme() == "https" || url.scheme() == "wss";
    const std::string path = url.path();
    const WallTime now = WallTime::now();
    std::vector<const Cookie*> selected;
    std::lock_guard lock(m_mutex);
    for (const auto& cookie : m_cookies) {
        if (cookie.expires && !(now < *cookie.expires))
            continue;
        if (cookie.secure && !secure)
            continue;
        if (!domain_matches(cookie, url, host) || !path_matches(cookie.path, path))
            continue;
        selected.push_back(&cookie);
    }
    if (selected.empty())
        return std::nullopt;
    std::stable_sort(selected.begin(), selected.end(), [](const Cookie* a, const Cookie* b) {
        if (a->path.size() != b->path.size())
            return a->path.size() > b->path.size();
        return a->creation < b->creation;
    });
    std::string header;
    for (const Cookie* cookie : selected) {
        if (!header.empty())
            header.append("; ");
        header.append(cookie->name).append("=").append(cookie->value);
    }
    return header;
}

std::vector<Cookie> CookieJar::cookies() const
{
    std::lock_guard lock(m_mutex);
    return m_cookies;
}

void CookieJar::save() const
{
    if (!m_file)
        return;
    std::string text;
    {
        std::lock_guard lock(m_mutex);
        auto clean
            = [](const std::string& field) { return field.find_first_of("\t\n\r") == std::string::npos; };
        for (const auto& cookie : m_cookies) {
            if (!cookie.expires || cookie.expires->seconds < 0)
                continue;
            if (!clean(cookie.name) || !clean(cookie.value) || !clean(cookie.domain) || !clean(cookie.path))
                continue;
            std::string flags;
            if (cookie.secure)
                flags.push_back('s');
            if (cookie.http_only)
                flags.push_back('h');
            if (cookie.host_only)
                flags.push_back('o');
            text.append(cookie.name).append("\t").append(cookie.value).append("\t").append(cookie.domain);
            text.append("\t")
                .append(cookie.path)
                .append("\t")
                .append(std::to_string(cookie.expires->seconds));
            text.append("\t").append(flags).append("\n");
        }
    }
    std::error_code ignored;
    const auto folder = m_file->parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    // A private temporary file of its own per save, so that two saves never write into one file;
    // the rename puts the whole text in place at once.
    auto partial = *m_file;
    partial.replace_extension("partial");
    std::string pattern = partial.string() + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool complete = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!complete || std::rename(pattern.c_str(), m_file->c_str()) != 0)
        ::unlink(pattern.c_str());
}

}
