#include <zub/auth/digest.hpp>

#include "sha256_blocks.hpp"

#include <cstring>

namespace zub::auth {

namespace {

    constexpr std::uint32_t INITIAL_STATE[8] = {
        0x6a09e667,
        0xbb67ae85,
        0x3c6ef372,
        0xa54ff53a,
        0x510e527f,
        0x9b05688c,
        0x1f83d9ab,
        0x5be0cd19,
    };

    using BlockFunction = void (*)(std::uint32_t* state, const std::uint8_t* blocks, size_t count);

    BlockFunction blocks_here()
    {
        static const BlockFunction chosen
            = detail::sha256_cpu_supported() ? detail::sha256_blocks_cpu : detail::sha256_blocks_portable;
        return chosen;
    }

    // Whole blocks go straight from the input; only the tail is copied, into one or two final
    // blocks with the 0x80 byte, zero bytes and the bit length.
    Digest hash(ByteView data, BlockFunction blocks)
    {
        std::uint32_t state[8];
        std::memcpy(state, INITIAL_STATE, sizeof state);
        size_t whole = data.size() / 64;
        if (whole > 0)
            blocks(state, data.data(), whole);

        std::uint8_t tail[128] = {};
        size_t rest = data.size() - whole * 64;
        if (rest > 0)
            std::memcpy(tail, data.data() + whole * 64, rest);
        tail[rest] = 0x80;
        size_t tail_blocks = rest < 56 ? 1 : 2;
        std::uint64_t bits = std::uint64_t(data.size()) * 8;
        for (int i = 0; i < 8; ++i)
            tail[tail_blocks * 64 - 1 - i] = std::uint8_t(bits >> (8 * i));
        blocks(state, tail, tail_blocks);

        Digest digest;
        for (int i = 0; i < 8; ++i) {
            digest[4 * i] = std::uint8_t(state[i] >> 24);
            digest[4 * i + 1] = std::uint8_t(state[i] >> 16);
            digest[4 * i + 2] = std::uint8_t(state[i] >> 8);
            digest[4 * i + 3] = std::uint8_t(state[i]);
        }
        return digest;
    }

}

Digest sha256(ByteView data) { return hash(data, blocks_here()); }

Digest hmac_sha256(ByteView key, ByteView data)
{
    std::uint8_t block[64] = {};
    if (key.size() > 64) {
        Digest short_key = sha256(key);
        std::memcpy(block, short_key.data(), short_key.size());
    } else if (!key.empty()) {
        std::memcpy(block, key.data(), key.size());
    }

    Bytes inner(64 + data.size());
    for (int i = 0; i < 64; ++i)
        inner[i] = block[i] ^ 0x36;
    if (!data.empty())
        std::memcpy(inner.data() + 64, data.data(), data.size());
    Digest inner_digest = sha256(ByteView(inner));

    std::uint8_t outer[64 + 32];
    for (int i = 0; i < 64; ++i)
        outer[i] = block[i] ^ 0x5c;
    std::memcpy(outer + 64, inner_digest.data(), inner_digest.size());
    return sha256(ByteView(outer, sizeof outer));
}

namespace detail {

    Digest sha256_portable(ByteView data) { return hash(data, sha256_blocks_portable); }

    bool sha256_uses_cpu_extensions() { return blocks_here() == sha256_blocks_cpu; }

}

}
