#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zub::http {

// The scheme of one authentication challenge; Other keeps the token as the server wrote it.
struct AuthScheme {
    enum class Kind : uint8_t { Basic, Bearer, Digest, Ntlm, Negotiate, Other };
    Kind kind { Kind::Other };
    std::string other;

    // Recognises the token by its ASCII-lowercased form.
    static AuthScheme from_token(std::string_view token);
    // Digest 3, Basic 2, Bearer 1, every other scheme 0.
    int preference() const;
    bool operator==(const AuthScheme&) const = default;
};

// One challenge of a WWW-Authenticate or Proxy-Authenticate header.
struct Challenge {
    AuthScheme scheme;
    // Names ASCII-lowercased, values unquoted; duplicates kept. A piece without a usable name is
    // stored whole under "token68".
    std::vector<std::pair<std::string, std::string>> params;

    // The value of the first parameter of that name.
    std::optional<std::string_view> param(std::string_view name) const;
    bool operator==(const Challenge&) const = default;
};

}
