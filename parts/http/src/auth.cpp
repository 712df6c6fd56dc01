#include <zub/http/auth.hpp>
#include <zub/http/encoding.hpp>
#include <zub/http/headers.hpp>
#include <zub/process/utf8.hpp>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>

namespace zub::http {

namespace {

    std::string trimmed(std::string_view text) { return process::utf8::trim_white_space(text); }

    // The byte offset of the first Unicode white-space character, if any.
    std::optional<size_t> first_white_space(std::string_view text)
    {
        for (size_t at = 0; at < text.size();) {
            const size_t start = at;
            if (process::utf8::is_white_space(process::utf8::next(text, at)))
                return start;
        }
        return std::nullopt;
    }

    // Quotes a value of the answer header, escaping '"' and '\'.
    std::string quote_value(std::string_view text)
    {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\')
                out.push_back('\\');
            out.push_back(c);
        }
        out.push_back('"');
        return out;
    }

    bool offers_auth(const Challenge& challenge)
    {
        auto qop = challenge.param("qop");
        if (!qop)
            return false;
        std::string_view rest = *qop;
        for (;;) {
            const size_t comma = rest.find(',');
            if (trimmed(rest.substr(0, comma)) == "auth")
                return true;
            if (comma == std::string_view::npos)
                return false;
            rest.remove_prefix(comma + 1);
        }
    }

}

AuthScheme AuthScheme::from_token(std::string_view token)
{
    const std::string lowered = ascii_lower(token);
    if (lowered == "basic")
        return { Kind::Basic, {} };
    if (lowered == "bearer")
        return { Kind::Bearer, {} };
    if (lowered == "digest")
        return { Kind::Digest, {} };
    if (lowered == "ntlm")
        return { Kind::Ntlm, {} };
    if (lowered == "negotiate")
        return { Kind::Negotiate, {} };
    return { Kind::Other, std::string(token) };
}

int AuthScheme::preference() const
{
    switch (kind) {
    case Kind::Digest:
        return 3;
    case Kind::Basic:
        return 2;
    case Kind::Bearer:
        return 1;
    default:
        return 0;
    }
}

std::optional<std::string_view> Challenge::param(std::string_view name) const
{
    for (const auto& [key, value] : params) {
        if (key == name)
            return std::string_view(value);
    }
    return std::nullopt;
}

void parse_challenge_param(Challenge& challenge, std::string_view piece)
{
    for (size_t eq = piece.find('='); eq != std::string_view::npos; eq = piece.find('=', eq + 1)) {
        const std::string name = trimmed(piece.substr(0, eq));
        if (name.empty())
            continue;
        std::string value = trimmed(piece.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            std::string unquoted;
            for (size_t i = 1; i + 1 < value.size(); ++i) {
                if (value[i] == '\\' && i + 2 < value.size())
                    ++i;
                unquoted.push_back(value[i]);
            }
            value = std::move(unquoted);
        }
        challenge.params.emplace_back(ascii_lower(name), std::move(value));
        return;
    }
    challenge.params.emplace_back("token68", std::string(piece));
}

void parse_challenges(std::string_view value, std::vector<Challenge>& challenges)
{
    std::vector<std::string> pieces(1);
    bool in_quotes = false;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (in_quotes && c == '\\' && i + 1 < value.size()) {
            pieces.back().push_back(c);
            pieces.back().push_back(value[++i]);
        } else if (c == '"') {
            in_quotes = !in_quotes;
            pieces.back().push_back(c);
        } else if (c == ',' && !in_quotes) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(c);
        }
    }
    for (const auto& raw : pieces) {
        const std::string piece = trimmed(raw);
        if (piece.empty())
            continue;
        const auto space = first_white_space(piece);
        const std::string_view candidate = std::string_view(piece).substr(0, space.value_or(piece.size()));
        const std::string rest = space ? trimmed(std::string_view(piece).substr(*space)) : std::string();
        if (candidate.find('=') != std::string_view::npos) {
            if (!challenges.empty())
                parse_challenge_param(challenges.back(), piece);
            continue;
        }
        challenges.push_back(Challenge { AuthScheme::from_token(candidate), {} });
        if (!rest.empty())
            parse_challenge_param(challenges.back(), rest);
    }
}

std::optional<size_t> choose_challenge(const std::vector<Challenge>& challenges, bool native_auth)
{
    std::optional<size_t> chosen;
    int best = -1;
    for (size_t i = 0; i < challenges.size(); ++i) {
        const AuthScheme& scheme = challenges[i].scheme;
        int rank;
        if (native_auth) {
            if (scheme.kind == AuthScheme::Kind::Bearer)
                rank = 1;
            else if (scheme.kind == AuthScheme::Kind::Other)
                rank = 0;
            else
                continue;
        } else {
            rank = scheme.preference();
        }
        if (rank >= best) {
            best = rank;
            chosen = i;
        }
    }
    return chosen;
}

std::optional<std::string> digest_answer_header(const Challenge& challenge, std::string_view user,
    std::string_view password, std::string_view method, std::string_view uri, std::string_view client_nonce)
{
    const auto realm = challenge.param("realm");
    const auto nonce = challenge.param("nonce");
    if (!realm || !nonce)
        return std::nullopt;
    const std::string_view algorithm = challenge.param("algorithm").value_or("MD5");
    auto join = [](std::initializer_list<std::string_view> parts) {
        std::string out;
        bool first = true;
        for (auto part : parts) {
            if (!first)
                out.push_back(':');
            first = false;
            out.append(part);
        }
        return out;
    };
    const auto ha1 = digest_hash(algorithm, join({ user, *realm, password }));
    if (!ha1)
        return std::nullopt;
    const auto ha2 = digest_hash(algorithm, join({ method, uri }));
    constexpr std::string_view NONCE_COUNT = "00000001";
    const bool auth = offers_auth(challenge);
    const auto response = auth
        ? digest_hash(algorithm, join({ *ha1, *nonce, NONCE_COUNT, client_nonce, "auth", *ha2 }))
        : digest_hash(algorithm, join({ *ha1, *nonce, *ha2 }));
    std::string header = "Digest username=" + quote_value(user) + ", realm=" + quote_value(*realm)
        + ", nonce=" + quote_value(*nonce) + ", uri=" + quote_value(uri)
        + ", algorithm=" + std::string(algorithm);
    if (auth)
        header += ", response=" + quote_value(*response) + ", qop=auth, nc=" + std::string(NONCE_COUNT)
            + ", cnonce=" + quote_value(client_nonce);
    else
        header += ", response=" + quote_value(*response);
    if (auto opaque = challenge.param("opaque"))
        header += ", opaque=" + quote_value(*opaque);
    return header;
}

std::string next_client_nonce()
{
    static std::atomic<uint64_t> counter { 0 };
    const uint64_t count = counter.fetch_add(1, std::memory_order_seq_cst);
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const int64_t nanos
        = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
    const std::string seed = std::to_string(count) + ":" + std::to_string(nanos);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(seed.data(), seed.size(), digest, &length, EVP_sha256(), nullptr);
    return hex_lower(digest, 8);
}

bool verify_digest(
    std::string_view authorization, std::string_view user, std::string_view password, std::string_view method)
{
    if (!authorization.starts_with("Digest "))
        return false;
    std::vector<Challenge> parsed;
    parse_challenges(authorization, parsed);
    if (parsed.empty())
        return false;
    const Challenge& answer = parsed.front();
    const auto realm = answer.param("realm");
    const auto nonce = answer.param("nonce");
    const auto uri = answer.param("uri");
    const auto response = answer.param("response");
    const auto username = answer.param("username");
    if (!realm || !nonce || !uri || !response || !username || *username != user)
        return false;
    const std::string ha1
        = *digest_hash("MD5", std::string(user) + ":" + std::string(*realm) + ":" + std::string(password));
    const std::string ha2 = *digest_hash("MD5", std::string(method) + ":" + std::string(*uri));
    const auto qop = answer.param("qop");
    const auto nc = answer.param("nc");
    const auto cnonce = answer.param("cnonce");
    std::string expected;
    if (qop && nc && cnonce)
        expected = *digest_hash("MD5",
            ha1 + ":" + std::string(*nonce) + ":" + std::string(*nc) + ":" + std::string(*cnonce) + ":"
                + std::string(*qop) + ":" + ha2);
    else
        expected = *digest_hash("MD5", ha1 + ":" + std::string(*nonce) + ":" + ha2);
    return response->size() == expected.size()
        && CRYPTO_memcmp(response->data(), expected.data(), expected.size()) == 0;
}

}
