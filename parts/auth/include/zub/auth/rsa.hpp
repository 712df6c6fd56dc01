#pragma once

#include <zub/auth/bytes.hpp>

// RSASSA-PKCS1-v1_5 signature verification with SHA-256 (RS256).
namespace zub::auth {

// A public key as a key set gives it: the modulus and the exponent as big-endian bytes
// (leading zero bytes allowed).
struct RsaPublicKey {
    Bytes n;
    Bytes e;
};

// Smallest and largest accepted modulus, in bits.
inline constexpr size_t RSA_MIN_MODULUS_BITS = 2048;
inline constexpr size_t RSA_MAX_MODULUS_BITS = 8192;
// Above this modulus size the exponent may have at most RSA_MAX_LARGE_KEY_EXPONENT_BITS bits.
inline constexpr size_t RSA_SMALL_MODULUS_BITS = 3072;
inline constexpr size_t RSA_MAX_LARGE_KEY_EXPONENT_BITS = 64;

// Whether the key may be used at all: a modulus of 2048 to 8192 bits and an odd exponent of at
// least 3 below the modulus, of at most 64 bits when the modulus has more than 3072. Looks at the
// bytes only, so an oversized key costs nothing; the limits keep one verification short.
bool rsa_key_acceptable(const RsaPublicKey& key);

// Whether `signature` is a valid RS256 signature of `message` under `key`. Every malformed key,
// refused key, length mismatch, out-of-range signature or padding error answers false.
bool rsa_pkcs1_verify(const RsaPublicKey& key, ByteView message, ByteView signature);

namespace detail {
    // Whether `encoded` (k bytes, k ≥ 62) is the EMSA-PKCS1-v1_5 encoding of the SHA-256 digest
    // `digest`: 00 01, at least eight FF, 00, then the DigestInfo and the digest.
    bool emsa_pkcs1_sha256_matches(ByteView encoded, const Digest& digest);
}

}
