// Feeds arbitrary bodies to the provider-metadata and key-set readers. They may only accept JSON,
// every refusal carries its position, and an accepted record reads back the same from its own
// JSON form.
#include <zub/auth/provider.hpp>

#include <nlohmann/json.hpp>

namespace {

void check_message(const std::string& message)
{
    size_t at = message.rfind(" at line ");
    if (at == std::string::npos || message.find(" column ", at) == std::string::npos)
        __builtin_trap();
}

nlohmann::json optional(const std::optional<std::string>& value)
{
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zub::auth;
    std::string_view body(reinterpret_cast<const char*>(data), size);
    bool is_json = nlohmann::json::accept(body);

    auto provider = read_provider(body);
    if (!provider) {
        check_message(provider.error());
    } else {
        if (!is_json)
            __builtin_trap();
        const Provider& p = *provider;
        nlohmann::json again = {
            { "issuer", optional(p.issuer) },
            { "authorization_endpoint", p.authorization_endpoint },
            { "token_endpoint", p.token_endpoint },
            { "userinfo_endpoint", optional(p.userinfo_endpoint) },
            { "jwks_uri", optional(p.jwks_uri) },
            { "revocation_endpoint", optional(p.revocation_endpoint) },
            { "end_session_endpoint", optional(p.end_session_endpoint) },
            { "scopes_supported", p.scopes_supported },
            { "code_challenge_methods_supported", p.code_challenge_methods_supported },
        };
        auto reread = read_provider(again.dump());
        if (!reread || *reread != p)
            __builtin_trap();
    }

    auto jwks = read_jwks(body);
    if (!jwks) {
        check_message(jwks.error());
    } else {
        if (!is_json)
            __builtin_trap();
        nlohmann::json keys = nlohmann::json::array();
        for (const Jwk& k : jwks->keys) {
            keys.push_back({ { "kty", k.kty }, { "kid", optional(k.kid) }, { "alg", optional(k.alg) },
                { "use", optional(k.use) }, { "n", optional(k.n) }, { "e", optional(k.e) },
                { "crv", optional(k.crv) }, { "x", optional(k.x) }, { "y", optional(k.y) } });
        }
        auto reread = read_jwks(nlohmann::json { { "keys", keys } }.dump());
        if (!reread || *reread != *jwks)
            __builtin_trap();
    }
    return 0;
}
