#pragma once

// Small helpers of the sign-in tests: hex texts and a seeded byte source.

#include <zub/auth/bytes.hpp>

#include <random>
#include <string>

namespace zub::auth::test {

inline Bytes from_hex(std::string_view hex)
{
    Bytes out;
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(std::uint8_t(value(hex[i]) << 4 | value(hex[i + 1])));
    return out;
}

inline std::string to_hex(ByteView bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

inline Bytes repeat(std::uint8_t byte, size_t count) { return Bytes(count, byte); }

inline Bytes random_input(std::mt19937_64& rng, size_t size)
{
    Bytes out(size);
    for (auto& b : out)
        b = std::uint8_t(rng());
    return out;
}

}
