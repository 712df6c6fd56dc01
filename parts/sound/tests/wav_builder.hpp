#pragma once

// Hand-made RIFF/WAVE files for the reader's tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zub::sound::test {

using Bytes = std::vector<uint8_t>;

inline void append(Bytes& b, const void* data, size_t size)
{
    const size_t at = b.size();
    b.resize(at + size);
    if (size)
        std::memcpy(b.data() + at, data, size);
}
inline void put_le(Bytes& b, uint32_t v, size_t width)
{
    const uint8_t bytes[4] = { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
    append(b, bytes, width);
}
inline void put16(Bytes& b, uint16_t v) { put_le(b, v, 2); }
inline void put32(Bytes& b, uint32_t v) { put_le(b, v, 4); }
inline void put_tag(Bytes& b, const char* tag) { append(b, tag, 4); }

inline void put_chunk(Bytes& b, const char* id, const Bytes& body, bool pad = true)
{
    put_tag(b, id);
    put32(b, uint32_t(body.size()));
    append(b, body.data(), body.size());
    if (pad && body.size() % 2)
        b.resize(b.size() + 1);
}

struct FmtFields {
    uint16_t tag { 1 };
    uint16_t channels { 1 };
    uint32_t rate { 44100 };
    uint16_t bits { 16 };
    uint16_t block_align { 0 }; // 0: channels × bytes per sample
    uint16_t sub_format { 0 }; // used when tag is 0xFFFE
};

inline Bytes fmt_body(const FmtFields& f)
{
    Bytes b;
    b.reserve(40);
    put16(b, f.tag);
    put16(b, f.channels);
    put32(b, f.rate);
    put32(b, f.rate * f.channels * (f.bits / 8));
    put16(b, f.block_align ? f.block_align : uint16_t(f.channels * (f.bits / 8)));
    put16(b, f.bits);
    if (f.tag == 0xFFFE) {
        put16(b, 22);
        put16(b, f.bits);
        put32(b, 0);
        put16(b, f.sub_format);
        const uint8_t rest[14]
            = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
        append(b, rest, 14);
    }
    return b;
}

// RIFF header, then the chunks as given.
inline Bytes riff(const std::vector<Bytes>& chunks)
{
    Bytes b;
    b.reserve(64);
    put_tag(b, "RIFF");
    put32(b, 0);
    put_tag(b, "WAVE");
    for (const Bytes& c : chunks)
        append(b, c.data(), c.size());
    uint32_t size = uint32_t(b.size() - 8);
    std::memcpy(b.data() + 4, &size, 4);
    return b;
}

inline Bytes chunk(const char* id, const Bytes& body, bool pad = true)
{
    Bytes b;
    b.reserve(body.size() + 9);
    put_chunk(b, id, body, pad);
    return b;
}

inline Bytes wav(const FmtFields& f, const Bytes& data)
{
    return riff({ chunk("fmt ", fmt_body(f)), chunk("data", data) });
}

inline Bytes s16(std::initializer_list<int16_t> values)
{
    Bytes b;
    for (int16_t v : values)
        put16(b, uint16_t(v));
    return b;
}

inline Bytes f32(std::initializer_list<float> values)
{
    Bytes b;
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put32(b, bits);
    }
    return b;
}

}
