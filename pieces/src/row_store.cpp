#include <zub/pieces/row_store.hpp>

#include <array>
#include <bit>
#include <cstring>

namespace zub::pieces {

namespace {
    struct SipState {
        uint64_t v0 { 0x736f6d6570736575ull };
        uint64_t v1 { 0x646f72616e646f6dull };
        uint64_t v2 { 0x6c7967656e657261ull };
        uint64_t v3 { 0x7465646279746573ull };

        void round()
        {
            v0 += v1;
            v1 = std::rotl(v1, 13);
            v1 ^= v0;
            v0 = std::rotl(v0, 32);
            v2 += v3;
            v3 = std::rotl(v3, 16);
            v3 ^= v2;
            v0 += v3;
            v3 = std::rotl(v3, 21);
            v3 ^= v0;
            v2 += v1;
            v1 = std::rotl(v1, 17);
            v1 ^= v2;
            v2 = std::rotl(v2, 32);
        }
        void absorb(uint64_t word)
        {
            v3 ^= word;
            round();
            v0 ^= word;
        }
    };

    uint64_t little_endian(const unsigned char* bytes, size_t count)
    {
        uint64_t word = 0;
        for (size_t i = 0; i < count; ++i)
            word |= uint64_t(bytes[i]) << (8 * i);
        return word;
    }

    template <size_t N> std::array<unsigned char, N> bytes_of(uint64_t value)
    {
        std::array<unsigned char, N> out {};
        for (size_t i = 0; i < N; ++i)
            out[i] = static_cast<unsigned char>(value >> (8 * i));
        return out;
    }

    std::string_view view(const unsigned char* bytes, size_t count)
    {
        return std::string_view(reinterpret_cast<const char*>(bytes), count);
    }
}

uint64_t siphash13(std::string_view bytes)
{
    // Both keys are zero, so the initial state is the constants themselves.
    SipState state;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t length = bytes.size();
    size_t whole = length - length % 8;
    for (size_t at = 0; at < whole; at += 8)
        state.absorb(little_endian(data + at, 8));
    uint64_t last = (uint64_t(length) << 56) | little_endian(data + whole, length - whole);
    state.absorb(last);
    state.v2 ^= 0xff;
    state.round();
    state.round();
    state.round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

uint64_t row_key(std::string_view text)
{
    std::string encoded(text);
    encoded.push_back(char(0xff));
    return siphash13(encoded);
}

uint64_t row_key(uint64_t value)
{
    auto bytes = bytes_of<8>(value);
    return siphash13(view(bytes.data(), bytes.size()));
}

uint64_t row_key(int64_t value) { return row_key(uint64_t(value)); }

uint64_t row_key(uint32_t value)
{
    auto bytes = bytes_of<4>(value);
    return siphash13(view(bytes.data(), bytes.size()));
}

uint64_t row_key(int32_t value) { return row_key(uint32_t(value)); }

uint64_t row_key(const std::pair<uint32_t, uint64_t>& value)
{
    auto first = bytes_of<4>(value.first);
    auto second = bytes_of<8>(value.second);
    std::string encoded(view(first.data(), first.size()));
    encoded.append(view(second.data(), second.size()));
    return siphash13(encoded);
}

uint64_t row_key(const std::pair<int32_t, int64_t>& value)
{
    return row_key(std::pair<uint32_t, uint64_t>(uint32_t(value.first), uint64_t(value.second)));
}

}
