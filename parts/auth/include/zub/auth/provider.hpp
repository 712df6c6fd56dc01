#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/reactive/result.hpp>

// The two documents an OpenID provider publishes: its metadata (discovery) and its key set. They
// are read straight from the response body into these records; only the shape of the JSON is
// checked here, and the texts stay exactly as the document spells them.
namespace zub::auth {

struct Provider {
    std::optional<std::string> issuer;
    std::string authorization_endpoint;
    std::string token_endpoint;
    std::optional<std::string> userinfo_endpoint;
    std::optional<std::string> jwks_uri;
    std::optional<std::string> revocation_endpoint;
    std::optional<std::string> end_session_endpoint;
    std::vector<std::string> scopes_supported;
    std::vector<std::string> code_challenge_methods_supported;

    bool operator==(const Provider&) const = default;
};

// One JSON Web Key; n and e (RSA) and crv, x and y (EC) stay base64url texts.
struct Jwk {
    std::string kty;
    std::optional<std::string> kid;
    std::optional<std::string> alg;
    std::optional<std::string> use;
    std::optional<std::string> n;
    std::optional<std::string> e;
    std::optional<std::string> crv;
    std::optional<std::string> x;
    std::optional<std::string> y;

    bool operator==(const Jwk&) const = default;
};

struct Jwks {
    std::vector<Jwk> keys;

    bool operator==(const Jwks&) const = default;
};

// Each reads a JSON object (or the array form, members in declaration order) and fails with the
// reader's message followed by " at line L column C": "missing field `…`", "duplicate field
// `…`", "invalid type: …, expected …", "invalid length …, expected …", "trailing characters",
// "trailing comma" or a message about malformed JSON. Unknown members are skipped.
Result<Provider, std::string> read_provider(std::string_view body);
Result<Jwks, std::string> read_jwks(std::string_view body);

}
