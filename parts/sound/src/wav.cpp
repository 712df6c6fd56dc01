#include <zub/sound/wav.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace zub::sound {

namespace {

    uint16_t u16_at(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

    uint32_t u32_at(std::span<const uint8_t> b, size_t at)
    {
        return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16)
            | (uint32_t(b[at + 3]) << 24);
    }

    bool tag_is(std::span<const uint8_t> b, size_t at, const char (&tag)[5])
    {
        return std::memcmp(b.data() + at, tag, 4) == 0;
    }

    enum class Encoding { U8, S16, S24, S32, F32 };

    struct Format {
        uint16_t tag { 0 };
        uint16_t channels { 0 };
        uint32_t rate { 0 };
        uint16_t bits { 0 };
    };

    template <Encoding E> float sample_at(const uint8_t* p)
    {
        if constexpr (E == Encoding::U8) {
            return float(int(p[0]) - 128) * 0.0078125f;
        } else if constexpr (E == Encoding::S16) {
            return float(int16_t(uint16_t(p[0] | (p[1] << 8)))) * 0x1p-15f;
        } else if constexpr (E == Encoding::S24) {
            int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            return float(v) * 0x1p-23f;
        } else if constexpr (E == Encoding::S32) {
            int32_t v
                = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
            return float(v) * 0x1p-31f;
        } else {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }

    template <Encoding E, size_t Width>
    void convert(std::span<const uint8_t> data, unsigned channels, Samples& out)
    {
        const size_t frame = size_t(channels) * Width;
        const size_t frames = data.size() / frame;
        out.reserve(frames);
        const uint8_t* p = data.data();
        for (size_t f = 0; f < frames; ++f) {
            float sum = 0.0f;
            for (unsigned c = 0; c < channels; ++c, p += Width)
                sum += sample_at<E>(p);
            float mean = sum / float(channels);
            out.push_back(std::isfinite(mean) ? std::clamp(mean, -1.0f, 1.0f) : 0.0f);
        }
    }

}

Result<DecodedWav, std::string> parse_wav(std::span<const uint8_t> bytes)
{
    const size_t len = bytes.size();
    if (len < 12 || !tag_is(bytes, 0, "RIFF") || !tag_is(bytes, 8, "WAVE"))
        return Err { std::string("not a WAV file") };
    if (len < 20)
        return Err { std::string("no fmt chunk") };

    std::optional<Format> format;
    std::optional<std::span<const uint8_t>> data;
    size_t p = 12;
    while (p + 8 <= len) {
        const uint32_t size = u32_at(bytes, p + 4);
        const size_t start = p + 8;
        const size_t end = size > len - start ? len : start + size;
        std::span<const uint8_t> body = bytes.subspan(start, end - start);
        if (tag_is(bytes, p, "data")) {
            data = body;
        } else if (tag_is(bytes, p, "fmt ")) {
            if (body.size() < 16)
                return Err { std::string("fmt chunk too short") };
            Format f;
            f.tag = u16_at(body, 0);
            if (f.tag == 0xFFFE) {
                if (body.size() < 26)
                    return Err { std::string("fmt chunk too short") };
                f.tag = u16_at(body, 24);
            }
            f.channels = u16_at(body, 2);
            f.rate = u32_at(body, 4);
            f.bits = u16_at(body, 14);
            format = f;
        }
        // The next chunk follows the body and its pad byte; a size that runs past the end ends
        // the scan (64-bit arithmetic, so a size near 4 GiB cannot wrap round).
        uint64_t next = uint64_t(start) + size + (size & 1u);
        if (next > len)
            break;
        p = size_t(next);
    }

    if (!format)
        return Err { std::string("no fmt chunk") };
    if (!data)
        return Err { std::string("no data chunk") };
    if (format->channels == 0 || format->rate == 0)
        return Err { std::string("no channels or no sample rate") };

    DecodedWav out;
    out.sample_rate = format->rate;
    const unsigned channels = format->channels;
    if (format->tag == 1 && format->bits == 8)
        convert<Encoding::U8, 1>(*data, channels, out.samples);
    else if (format->tag == 1 && format->bits == 16)
        convert<Encoding::S16, 2>(*data, channels, out.samples);
    else if (format->tag == 1 && format->bits == 24)
        convert<Encoding::S24, 3>(*data, channels, out.samples);
    else if (format->tag == 1 && format->bits == 32)
        convert<Encoding::S32, 4>(*data, channels, out.samples);
    else if (format->tag == 3 && format->bits == 32)
        convert<Encoding::F32, 4>(*data, channels, out.samples);
    else
        return Err { std::string("not 8-, 16-, 24- or 32-bit PCM or 32-bit float") };
    return out;
}

Samples resample(Samples samples, uint32_t from_rate, uint32_t to_rate)
{
    if (samples.empty() || from_rate == to_rate || from_rate == 0)
        return samples;
    const uint64_t n = samples.size();
    const uint64_t out_len = std::max<uint64_t>((uint64_t(to_rate) * n) / from_rate, 1);
    const double step = double(from_rate) / double(to_rate);
    const uint64_t last = n - 1;
    Samples out(out_len);
    for (uint64_t i = 0; i < out_len; ++i) {
        const double x = double(i) * step;
        // x is never negative; a value past the range saturates (and is then held at the last).
        uint64_t i0 = x >= 18446744073709551615.0 ? std::numeric_limits<uint64_t>::max() : uint64_t(x);
        uint64_t i1;
        if (i0 < last) {
            i1 = i0 + 1;
        } else {
            i0 = last;
            i1 = last;
        }
        const float f = float(x - double(i0));
        out[i] = (samples[i1] - samples[i0]) * f + samples[i0];
    }
    return out;
}

}
