#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Byte strings of the sign-in toolkit and the one comparison that looks at secrets.
namespace zub::auth {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using Digest = std::array<std::uint8_t, 32>;

inline ByteView as_bytes(std::string_view text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

inline std::string_view as_text(ByteView bytes)
{
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

// Whether the two byte strings are equal, in a time that depends only on their lengths: every
// byte pair is looked at, whatever differs first. Strings of different lengths are unequal.
bool constant_time_equal(ByteView a, ByteView b);
inline bool constant_time_equal(std::string_view a, std::string_view b)
{
    return constant_time_equal(as_bytes(a), as_bytes(b));
}

}
