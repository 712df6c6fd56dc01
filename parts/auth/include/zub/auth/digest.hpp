#pragma once

#include <zub/auth/bytes.hpp>

// SHA-256 (FIPS 180-4) and HMAC-SHA256 (RFC 2104), each in one call over the whole input.
namespace zub::auth {

Digest sha256(ByteView data);
inline Digest sha256(std::string_view text) { return sha256(as_bytes(text)); }

// A key longer than the 64-byte block is replaced by its digest first.
Digest hmac_sha256(ByteView key, ByteView data);

namespace detail {
    // The portable block function alone, whatever the processor offers (for the tests that
    // compare it with the processor's SHA instructions).
    Digest sha256_portable(ByteView data);
    // Whether sha256 runs on the processor's SHA extensions.
    bool sha256_uses_cpu_extensions();
}

}
