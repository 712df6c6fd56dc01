#pragma once

// The demo provider's shared state, its grant tables and the pieces every endpoint uses: the
// parsed request, the connection a handler answers on, and the response and page writers.

#include <zub/auth/big_uint.hpp>
#include <zub/auth/demo_provider.hpp>
#include <zub/auth/form.hpp>

#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zub::auth::demo {

using Instant = std::chrono::steady_clock::time_point;

// An authorization request waiting for the person's choice.
struct PendingSignIn {
    std::string redirect_uri;
    std::string scope;
    std::string code_challenge;
    std::optional<std::string> state;
    std::optional<std::string> nonce;
    Instant created_at;
};

struct IssuedCode {
    std::string subject;
    std::string redirect_uri;
    std::string scope;
    std::string code_challenge;
    std::optional<std::string> nonce;
    Instant created_at;
};

struct AccessGrant {
    std::string subject;
    std::string scope;
    Instant expires_at;
};

struct RefreshGrant {
    std::string subject;
    std::string scope;
};

// One table behind its own lock; a handler holds it only for one table operation.
template <class Record> struct Table {
    std::mutex mutex;
    std::unordered_map<std::string, Record> entries;

    std::optional<Record> take(const std::string& key)
    {
        std::lock_guard lock(mutex);
        auto found = entries.find(key);
        if (found == entries.end())
            return std::nullopt;
        Record record = std::move(found->second);
        entries.erase(found);
        return record;
    }
    void put(std::string key, Record record)
    {
        std::lock_guard lock(mutex);
        entries.insert_or_assign(std::move(key), std::move(record));
    }
    template <class Predicate> void remove_if(Predicate stale)
    {
        std::lock_guard lock(mutex);
        std::erase_if(entries, [&](const auto& entry) { return stale(entry.second); });
    }
};

}

namespace zub::auth {

struct DemoState {
    DemoConfig config;
    std::string issuer;
    BigUint signing_key;
    std::vector<Jwk> key_set;
    detail::DemoEnvironment environment;

    demo::Table<demo::PendingSignIn> pending;
    demo::Table<demo::IssuedCode> codes;
    demo::Table<demo::AccessGrant> access;
    demo::Table<demo::RefreshGrant> refresh;

    demo::Instant now() const { return environment.monotonic_now(); }
    // base64url of 32 fresh random bytes (43 characters).
    Result<std::string, AuthError> draw_token() const;
    const DemoAccount* account(std::string_view subject) const;
};

}

namespace zub::auth::demo {

// One parsed request; names of headers in lower case, duplicates kept in order.
struct DemoRequest {
    std::string method;
    std::string path;
    FormPairs query;
    FormPairs headers;
    std::string body;
};

// The value of the first pair named `name`, if any.
std::optional<std::string> first_param(const FormPairs& pairs, std::string_view name);
// The same, an absent pair reading as the empty text.
std::string param_or_empty(const FormPairs& pairs, std::string_view name);

// Whether the space-separated scope text holds `word` as one of its pieces.
bool scope_has(std::string_view scope, std::string_view word);

// An accepted connection; every answer goes through it, and it remembers the status it sent.
class Connection {
public:
    explicit Connection(int fd)
        : m_fd(fd)
    {
    }
    int fd() const { return m_fd; }
    uint16_t status() const { return m_status; }

    // The head (status line, Content-Type, Content-Length, Connection: close, Cache-Control:
    // no-store, Pragma: no-cache, the extra header when given), then the body. Write failures
    // are ignored.
    void write_response(uint16_t status, std::string_view content_type, std::string_view body,
        std::optional<std::pair<std::string_view, std::string_view>> extra_header = std::nullopt);
    // Compact JSON, members in name order.
    void write_json(uint16_t status, const nlohmann::json& value);
    void write_error_json(uint16_t status, std::string_view error, std::string_view description);
    void write_html(uint16_t status, std::string_view page);
    // 302 to `url`, an empty text/plain body.
    void redirect_to(std::string_view url);

private:
    int m_fd;
    uint16_t m_status { 0 };
};

std::string_view reason_phrase(uint16_t status);

// The text with "&", "<", ">" and the double quote escaped, as markup escapes them.
std::string html_escape(std::string_view text);
// The provider's page: title and heading from `title`, one paragraph of `text`, both escaped.
std::string html_page(std::string_view title, std::string_view text);
// The page frame around `main_content` (already HTML), with the escaped `title` in the head.
std::string page_frame(std::string_view title, std::string_view main_content);

// Whether the redirect URI equals a registered one, or is plain http on the same loopback host
// as a registered one and differs from it in the port alone.
bool redirect_uri_acceptable(const DemoConfig& config, std::string_view uri);

// Endpoints; each writes exactly one answer.
void home_page(Connection& connection, const DemoState& state);
void authorize(Connection& connection, DemoState& state, const FormPairs& query);
void decide(Connection& connection, DemoState& state, const FormPairs& form);
void token_endpoint(Connection& connection, DemoState& state, const FormPairs& form);
void userinfo(Connection& connection, DemoState& state, const FormPairs& headers);
void revoke(Connection& connection, DemoState& state, const FormPairs& form);
void end_session(Connection& connection, const DemoState& state, const FormPairs& query);
void discovery(Connection& connection, const DemoState& state);
void jwks(Connection& connection, const DemoState& state);

// Reads one request from the connection; none when it must be closed without an answer.
std::optional<DemoRequest> read_request(int fd);
// Reads, routes and answers one request, then closes the connection.
void route(int fd, DemoState& state);

}
