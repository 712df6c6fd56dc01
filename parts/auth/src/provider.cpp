#include <zub/auth/provider.hpp>

#include <zub/auth/record_reader.hpp>

namespace zub::auth {

namespace {

    constexpr MemberShape PROVIDER_MEMBERS[] = {
        { "issuer", MemberKind::OptionalString },
        { "authorization_endpoint", MemberKind::String },
        { "token_endpoint", MemberKind::String },
        { "userinfo_endpoint", MemberKind::OptionalString },
        { "jwks_uri", MemberKind::OptionalString },
        { "revocation_endpoint", MemberKind::OptionalString },
        { "end_session_endpoint", MemberKind::OptionalString },
        { "scopes_supported", MemberKind::StringList },
        { "code_challenge_methods_supported", MemberKind::StringList },
    };

    void* provider_member(void* record, size_t index)
    {
        auto& p = *static_cast<Provider*>(record);
        void* slots[] = { &p.issuer, &p.authorization_endpoint, &p.token_endpoint, &p.userinfo_endpoint,
            &p.jwks_uri, &p.revocation_endpoint, &p.end_session_endpoint, &p.scopes_supported,
            &p.code_challenge_methods_supported };
        return slots[index];
    }

    constexpr RecordShape PROVIDER_SHAPE { "struct Provider", "struct Provider with 9 elements",
        PROVIDER_MEMBERS, provider_member };

    constexpr MemberShape JWK_MEMBERS[] = {
        { "kty", MemberKind::String },
        { "kid", MemberKind::OptionalString },
        { "alg", MemberKind::OptionalString },
        { "use", MemberKind::OptionalString },
        { "n", MemberKind::OptionalString },
        { "e", MemberKind::OptionalString },
        { "crv", MemberKind::OptionalString },
        { "x", MemberKind::OptionalString },
        { "y", MemberKind::OptionalString },
    };

    void* jwk_member(void* record, size_t index)
    {
        auto& k = *static_cast<Jwk*>(record);
        void* slots[] = { &k.kty, &k.kid, &k.alg, &k.use, &k.n, &k.e, &k.crv, &k.x, &k.y };
        return slots[index];
    }

    constexpr RecordShape JWK_SHAPE { "struct Jwk", "struct Jwk with 9 elements", JWK_MEMBERS, jwk_member };

    void* append_jwk(void* list) { return &static_cast<std::vector<Jwk>*>(list)->emplace_back(); }

    constexpr MemberShape JWKS_MEMBERS[] = {
        { "keys", MemberKind::RecordList, &JWK_SHAPE, append_jwk },
    };

    void* jwks_member(void* record, size_t) { return &static_cast<Jwks*>(record)->keys; }

    constexpr RecordShape JWKS_SHAPE { "struct Jwks", "struct Jwks with 1 element", JWKS_MEMBERS,
        jwks_member };

}

Result<Provider, std::string> read_provider(std::string_view body)
{
    Provider provider;
    auto read = read_record(body, PROVIDER_SHAPE, &provider);
    if (!read)
        return Err { read.error() };
    return provider;
}

Result<Jwks, std::string> read_jwks(std::string_view body)
{
    Jwks jwks;
    auto read = read_record(body, JWKS_SHAPE, &jwks);
    if (!read)
        return Err { read.error() };
    return jwks;
}

}
