#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zub::http {

// What a URL's host is once parsed.
enum class HostKind : uint8_t { None, Domain, Ipv4, Ipv6, Opaque, Empty };

// A URL parsed by the WHATWG URL rules: hosts of special schemes go through IDNA (UTS #46) and the
// IPv4 and IPv6 address forms, components are percent-encoded, dot segments resolved and default
// ports dropped.
class Url {
public:
    // Parses `input` as an absolute URL, or relative to `base` when one is given. Leading and
    // trailing C0 controls and spaces are stripped, tabs and line breaks removed. Nothing on
    // failure.
    static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

    // Lower case, without the ":".
    const std::string& scheme() const { return m_scheme; }
    const std::string& username() const { return m_username; }
    const std::string& password() const { return m_password; }
    // The serialised host ("example.com", "127.0.0.1", "[::1]"); empty when there is none.
    const std::string& host() const { return m_host; }
    HostKind host_kind() const { return m_host_kind; }
    bool has_host() const { return m_host_kind != HostKind::None; }
    // Whether the host is an IPv4 or IPv6 address.
    bool host_is_ip() const { return m_host_kind == HostKind::Ipv4 || m_host_kind == HostKind::Ipv6; }
    // The explicit port; absent when none was given or it is the scheme's default.
    std::optional<uint16_t> port() const { return m_port; }
    // The explicit port, else the scheme's default (80 for http and ws, 443 for https and wss,
    // 21 for ftp), else nothing.
    std::optional<uint16_t> port_or_default() const;
    // The serialised path ("/a/b"; an opaque path as it stands).
    std::string path() const;
    const std::optional<std::string>& query() const { return m_query; }
    const std::optional<std::string>& fragment() const { return m_fragment; }

    // http, https, ws, wss, ftp and file.
    bool is_special() const;
    // The whole URL serialised.
    std::string href() const;
    // The ASCII serialisation of the origin: scheme "://" host, then ":" and the port when it is
    // not the default; "null" for schemes without a tuple origin.
    std::string origin() const;
    // Scheme, host and port equal (URLs with an opaque origin are never the same origin).
    bool same_origin(const Url& other) const;

    // The serialisation with any password replaced by "<redacted>", for logs.
    std::string redacted() const;

    // Scheme default port for a special scheme with one.
    static std::optional<uint16_t> default_port(std::string_view scheme);

private:
    friend class UrlParser;

    std::string m_scheme;
    std::string m_username;
    std::string m_password;
    std::string m_host;
    HostKind m_host_kind { HostKind::None };
    std::optional<uint16_t> m_port;
    std::vector<std::string> m_segments;
    bool m_opaque_path { false };
    std::string m_opaque;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

// The host parser of the URL rules on its own: for a special scheme (`opaque` false) the text is
// percent-decoded, mapped through IDNA to ASCII and checked for forbidden code points, and IPv4
// and IPv6 forms are recognised; nothing on failure.
struct ParsedHost {
    std::string text;
    HostKind kind;
};
std::optional<ParsedHost> parse_host(std::string_view input, bool opaque);

}
