#include "url_encoding.hpp"

#include <zub/http/url.hpp>
#include <zub/process/utf8.hpp>

namespace zub::http {

using url_encoding::append_encoded;
using url_encoding::EncodeSet;

namespace {

    bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool is_digit(int c) { return c >= '0' && c <= '9'; }
    char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

    bool special_scheme(std::string_view scheme)
    {
        return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp"
            || scheme == "file";
    }

    bool is_windows_drive_letter(std::string_view text, bool normalized)
    {
        return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || (!normalized && text[1] == '|'));
    }

    bool starts_with_windows_drive_letter(std::string_view text)
    {
        return text.size() >= 2 && is_windows_drive_letter(text.substr(0, 2), false)
            && (text.size() == 2 || text[2] == '/' || text[2] == '\\' || text[2] == '?' || text[2] == '#');
    }

    bool is_single_dot(std::string_view segment)
    {
        return segment == "." || segment == "%2e" || segment == "%2E";
    }

    bool is_double_dot(std::string_view segment)
    {
        if (segment == "..")
            return true;
        std::string lowered;
        for (char c : segment)
            lowered.push_back(lower(c));
        return lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e";
    }

    // Strips leading and trailing C0 controls and spaces and removes tabs and line breaks; the
    // rest is read as UTF-8, ill-formed sequences becoming U+FFFD.
    std::string preprocess(std::string_view input)
    {
        size_t start = 0;
        size_t end = input.size();
        while (start < end && static_cast<unsigned char>(input[start]) <= 0x20)
            ++start;
        while (end > start && static_cast<unsigned char>(input[end - 1]) <= 0x20)
            --end;
        const std::string_view trimmed = input.substr(start, end - start);
        bool removes = false;
        for (char c : trimmed)
            removes = removes || c == '\t' || c == '\n' || c == '\r';
        if (!removes)
            return process::utf8::decode_lossy(trimmed);
        std::string kept;
        kept.reserve(end - start);
        for (size_t i = start; i < end; ++i) {
            if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r')
                kept.push_back(input[i]);
        }
        return process::utf8::decode_lossy(kept);
    }

}

class UrlParser {
public:
    enum class State {
        SchemeStart,
        Scheme,
        NoScheme,
        SpecialRelativeOrAuthority,
        PathOrAuthority,
        Relative,
        RelativeSlash,
        SpecialAuthoritySlashes,
        SpecialAuthorityIgnoreSlashes,
        Authority,
        Host,
        Port,
        File,
        FileSlash,
        FileHost,
        PathStart,
        Path,
        OpaquePath,
        Query,
        Fragment,
    };

    UrlParser(std::string input, const Url* base)
        : m_input(std::move(input))
        , m_base(base)
    {
    }

    std::optional<Url> run()
    {
        const auto n = static_cast<ptrdiff_t>(m_input.size());
        for (m_p = 0; m_p <= n; ++m_p) {
            const int c = m_p < n ? static_cast<unsigned char>(m_input[static_cast<size_t>(m_p)]) : -1;
            if (!step(c))
                return std::nullopt;
        }
        return std::move(m_url);
    }

private:
    bool special() const { return special_scheme(m_url.m_scheme); }
    std::string_view remaining() const
    {
        const auto from = static_cast<size_t>(m_p + 1);
        return from <= m_input.size() ? std::string_view(m_input).substr(from) : std::string_view();
    }
    std::string_view from_here() const
    {
        const auto from = static_cast<size_t>(m_p);
        return from <= m_input.size() ? std::string_view(m_input).substr(from) : std::string_view();
    }

    void copy_authority_from_base()
    {
        m_url.m_username = m_base->m_username;
        m_url.m_password = m_base->m_password;
        m_url.m_host = m_base->m_host;
        m_url.m_host_kind = m_base->m_host_kind;
        m_url.m_port = m_base->m_port;
    }

    void shorten_path()
    {
        auto& path = m_url.m_segments;
        if (m_url.m_scheme == "file" && path.size() == 1 && is_windows_drive_letter(path[0], true))
            return;
        if (!path.empty())
            path.pop_back();
    }

    bool set_host(std::string_view text)
    {
        auto host = parse_host(text, !special());
        if (!host)
            return false;
        m_url.m_host = std::move(host->text);
        m_url.m_host_kind = host->kind;
        return true;
    }

    void start_query()
    {
        m_url.m_query.emplace();
        m_state = State::Query;
    }
    void start_fragment()
    {
        m_url.m_fragment.emplace();
        m_state = State::Fragment;
    }

    bool step(int c)
    {
        switch (m_state) {
        case State::SchemeStart:
            if (is_alpha(c)) {
                m_buffer.push_back(lower(c));
                m_state = State::Scheme;
            } else {
                m_state = State::NoScheme;
                --m_p;
            }
            return true;

        case State::Scheme:
            if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                m_buffer.push_back(lower(c));
            } else if (c == ':') {
                m_url.m_scheme = std::move(m_buffer);
                m_buffer.clear();
                if (m_url.m_scheme == "file") {
                    m_state = State::File;
                } else if (special() && m_base && m_base->m_scheme == m_url.m_scheme) {
                    m_state = State::SpecialRelativeOrAuthority;
                } else if (special()) {
                    m_state = State::SpecialAuthoritySlashes;
                } else if (remaining().starts_with('/')) {
                    m_state = State::PathOrAuthority;
                    ++m_p;
                } else {
                    m_url.m_opaque_path = true;
                    m_state = State::OpaquePath;
                }
            } else {
                m_buffer.clear();
                m_state = State::NoScheme;
                m_p = -1;
            }
            return true;

        case State::NoScheme:
            if (!m_base || (m_base->m_opaque_path && c != '#'))
                return false;
            if (m_base->m_opaque_path && c == '#') {
                m_url.m_scheme = m_base->m_scheme;
                m_url.m_opaque_path = true;
                m_url.m_opaque = m_base->m_opaque;
                m_url.m_query = m_base->m_query;
                start_fragment();
            } else if (m_base->m_scheme != "file") {
                m_state = State::Relative;
                --m_p;
            } else {
                m_state = State::File;
                --m_p;
            }
            return true;

        case State::SpecialRelativeOrAuthority:
            if (c == '/' && remaining().starts_with('/')) {
                m_state = State::SpecialAuthorityIgnoreSlashes;
                ++m_p;
            } else {
                m_state = State::Relative;
                --m_p;
            }
            return true;

        case State::PathOrAuthority:
            if (c == '/') {
                m_state = State::Authority;
            } else {
                m_state = State::Path;
                --m_p;
            }
            return true;

        case State::Relative:
            m_url.m_scheme = m_base->m_scheme;
            if (c == '/' || (special() && c == '\\')) {
                m_state = State::RelativeSlash;
            } else {
                copy_authority_from_base();
                m_url.m_segments = m_base->m_segments;
                m_url.m_query = m_base->m_query;
                if (c == '?') {
                    start_query();
                } else if (c == '#') {
                    start_fragment();
                } else if (c != -1) {
                    m_url.m_query.reset();
                    shorten_path();
                    m_state = State::Path;
                    --m_p;
                }
            }
            return true;

        case State::RelativeSlash:
            if (special() && (c == '/' || c == '\\')) {
                m_state = State::SpecialAuthorityIgnoreSlashes;
            } else if (c == '/') {
                m_state = State::Authority;
            } else {
                copy_authority_from_base();
                m_state = State::Path;
                --m_p;
            }
            return true;

        case State::SpecialAuthoritySlashes:
            m_state = State::SpecialAuthorityIgnoreSlashes;
            if (c == '/' && remaining().starts_with('/'))
                ++m_p;
            else
                --m_p;
            return true;

        case State::SpecialAuthorityIgnoreSlashes:
            if (c != '/' && c != '\\') {
                m_state = State::Authority;
                --m_p;
            }
            return true;

        case State::Authority:
            if (c == '@') {
                if (m_at_sign_seen)
                    m_buffer.insert(0, "%40");
                m_at_sign_seen = true;
                for (char b : m_buffer) {
                    if (b == ':' && !m_password_token_seen) {
                        m_password_token_seen = true;
                        continue;
                    }
                    append_encoded(m_password_token_seen ? m_url.m_password : m_url.m_username,
                        std::string_view(&b, 1), EncodeSet::Userinfo);
                }
                m_buffer.clear();
            } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                if (m_at_sign_seen && m_buffer.empty())
                    return false;
                m_p -= static_cast<ptrdiff_t>(m_buffer.size()) + 1;
                m_buffer.clear();
                m_state = State::Host;
            } else {
                m_buffer.push_back(static_cast<char>(c));
            }
            return true;

        case State::Host:
            if (c == ':' && !m_inside_brackets) {
                if (m_buffer.empty() || !set_host(m_buffer))
                    return false;
                m_buffer.clear();
                m_state = State::Port;
            } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                --m_p;
                if (special() && m_buffer.empty())
                    return false;
                if (!set_host(m_buffer))
                    return false;
                m_buffer.clear();
                m_state = State::PathStart;
            } else {
                if (c == '[')
                    m_inside_brackets = true;
                if (c == ']')
                    m_inside_brackets = false;
                m_buffer.push_back(static_cast<char>(c));
            }
            return true;

        case State::Port:
            if (is_digit(c)) {
                m_buffer.push_back(static_cast<char>(c));
                // Leading zeros are allowed; the value is checked as it grows.
                size_t first = m_buffer.find_first_not_of('0');
                if (first != std::string::npos && m_buffer.size() - first > 5)
                    return false;
            } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                if (!m_buffer.empty()) {
                    const unsigned long value = std::stoul(m_buffer);
                    if (value > 65535)
                        return false;
                    const auto port = static_cast<uint16_t>(value);
                    if (Url::default_port(m_url.m_scheme) == port)
                        m_url.m_port.reset();
                    else
                        m_url.m_port = port;
                    m_buffer.clear();
                }
                m_state = State::PathStart;
                --m_p;
            } else {
                return false;
            }
            return true;

        case State::File:
            m_url.m_scheme = "file";
            m_url.m_host.clear();
            m_url.m_host_kind = HostKind::Empty;
            if (c == '/' || c == '\\') {
                m_state = State::FileSlash;
            } else if (m_base && m_base->m_scheme == "file") {
                m_url.m_host = m_base->m_host;
                m_url.m_host_kind = m_base->m_host_kind;
                m_url.m_segments = m_base->m_segments;
                m_url.m_query = m_base->m_query;
                if (c == '?') {
                    start_query();
                } else if (c == '#') {
                    start_fragment();
                } else if (c != -1) {
                    m_url.m_query.reset();
                    if (!starts_with_windows_drive_letter(from_here()))
                        shorten_path();
                    else
                        m_url.m_segments.clear();
                    m_state = State::Path;
                    --m_p;
                }
            } else {
                m_state = State::Path;
                --m_p;
            }
            return true;

        case State::FileSlash:
            if (c == '/' || c == '\\') {
                m_state = State::FileHost;
            } else {
                if (m_base && m_base->m_scheme == "file") {
                    m_url.m_host = m_base->m_host;
                    m_url.m_host_kind = m_base->m_host_kind;
                    if (!starts_with_windows_drive_letter(from_here()) && !m_base->m_segments.empty()
                        && is_windows_drive_letter(m_base->m_segments[0], true))
                        m_url.m_segments.push_back(m_base->m_segments[0]);
                }
                m_state = State::Path;
                --m_p;
            }
            return true;

        case State::FileHost:
            if (c == -1 || c == '/' || c == '\\' || c == '?' || c == '#') {
                --m_p;
                if (is_windows_drive_letter(m_buffer, false)) {
                    m_state = State::Path;
                } else if (m_buffer.empty()) {
                    m_url.m_host.clear();
                    m_url.m_host_kind = HostKind::Empty;
                    m_state = State::PathStart;
                } else {
                    if (!set_host(m_buffer))
                        return false;
                    if (m_url.m_host == "localhost") {
                        m_url.m_host.clear();
                        m_url.m_host_kind = HostKind::Empty;
                    }
                    m_buffer.clear();
                    m_state = State::PathStart;
                }
            } else {
                m_buffer.push_back(static_cast<char>(c));
            }
            return true;

        case State::PathStart:
            if (special()) {
                m_state = State::Path;
                if (c != '/' && c != '\\')
                    --m_p;
            } else if (c == '?') {
                start_query();
            } else if (c == '#') {
                start_fragment();
            } else if (c != -1) {
                m_state = State::Path;
                if (c != '/')
                    --m_p;
            }
            return true;

        case State::Path:
            if (c == -1 || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
                const bool slash = c == '/' || (special() && c == '\\');
                if (is_double_dot(m_buffer)) {
                    shorten_path();
                    if (!slash)
                        m_url.m_segments.emplace_back();
                } else if (is_single_dot(m_buffer)) {
                    if (!slash)
                        m_url.m_segments.emplace_back();
                } else {
                    if (m_url.m_scheme == "file" && m_url.m_segments.empty()
                        && is_windows_drive_letter(m_buffer, false))
                        m_buffer[1] = ':';
                    m_url.m_segments.push_back(std::move(m_buffer));
                }
                m_buffer.clear();
                if (c == '?')
                    start_query();
                else if (c == '#')
                    start_fragment();
            } else {
                char b = static_cast<char>(c);
                append_encoded(m_buffer, std::string_view(&b, 1), EncodeSet::Path);
            }
            return true;

        case State::OpaquePath:
            if (c == '?') {
                start_query();
            } else if (c == '#') {
                start_fragment();
            } else if (c != -1) {
                char b = static_cast<char>(c);
                append_encoded(m_url.m_opaque, std::string_view(&b, 1), EncodeSet::C0Control);
            }
            return true;

        case State::Query:
            if (c == '#' || c == -1) {
                append_encoded(
                    *m_url.m_query, m_buffer, special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
                m_buffer.clear();
                if (c == '#')
                    start_fragment();
            } else {
                m_buffer.push_back(static_cast<char>(c));
            }
            return true;

        case State::Fragment:
            if (c != -1) {
                char b = static_cast<char>(c);
                append_encoded(*m_url.m_fragment, std::string_view(&b, 1), EncodeSet::Fragment);
            }
            return true;
        }
        return false;
    }

    std::string m_input;
    const Url* m_base;
    Url m_url;
    State m_state { State::SchemeStart };
    std::string m_buffer;
    ptrdiff_t m_p { 0 };
    bool m_at_sign_seen { false };
    bool m_inside_brackets { false };
    bool m_password_token_seen { false };
};

std::optional<Url> Url::parse(std::string_view input, const Url* base)
{
    return UrlParser(preprocess(input), base).run();
}

std::optional<uint16_t> Url::default_port(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

std::optional<uint16_t> Url::port_or_default() const { return m_port ? m_port : default_port(m_scheme); }

bool Url::is_special() const { return special_scheme(m_scheme); }

std::string Url::path() const
{
    if (m_opaque_path)
        return m_opaque;
    std::string out;
    for (const auto& segment : m_segments) {
        out.push_back('/');
        out.append(segment);
    }
    return out;
}

namespace {
    std::string serialize(const Url& url, bool redact)
    {
        std::string out = url.scheme() + ":";
        if (url.has_host()) {
            out.append("//");
            if (!url.username().empty() || !url.password().empty()) {
                out.append(url.username());
                if (!url.password().empty())
                    out.append(":").append(redact ? "<redacted>" : url.password());
                out.push_back('@');
            }
            out.append(url.host());
            if (url.port())
                out.append(":").append(std::to_string(*url.port()));
        }
        std::string path = url.path();
        if (!url.has_host() && path.starts_with("//"))
            out.append("/.");
        out.append(path);
        if (url.query())
            out.append("?").append(*url.query());
        if (url.fragment())
            out.append("#").append(*url.fragment());
        return out;
    }
}

std::string Url::href() const { return serialize(*this, false); }

std::string Url::redacted() const { return serialize(*this, true); }

std::string Url::origin() const
{
    if (m_scheme == "http" || m_scheme == "https" || m_scheme == "ws" || m_scheme == "wss"
        || m_scheme == "ftp") {
        std::string out = m_scheme + "://" + m_host;
        if (m_port)
            out.append(":").append(std::to_string(*m_port));
        return out;
    }
    return "null";
}

bool Url::same_origin(const Url& other) const
{
    const std::string mine = origin();
    return mine != "null" && mine == other.origin();
}

}
