#pragma once

#include <zub/auth/bytes.hpp>
#include <zub/auth/error.hpp>
#include <zub/reactive/result.hpp>

// Random values from "/dev/urandom" (opened afresh on every call, no other source) and the
// values OAuth composes from them.
namespace zub::auth {

// Exactly `count` random bytes, or a platform error "random: " and what went wrong.
Result<Bytes, AuthError> random_bytes(size_t count);

// The base64url text of `count` fresh random bytes: state, nonce and PKCE verifier values.
Result<std::string, AuthError> random_token(size_t count);

// The PKCE "S256" challenge of a verifier: base64url of its SHA-256 digest (43 characters).
std::string s256_challenge(std::string_view verifier);

namespace detail {
    // random_bytes from another device, so that the failures can be shown.
    Result<Bytes, AuthError> random_bytes_from(const char* device, size_t count);
}

}
