#include <zub/script/png_reader.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace zub::script::png {

namespace {

    // The rows a pixel check may inflate at most. A window capture is a few tens of megabytes;
    // a header that claims more (up to 2^32 × 2^32 pixels) is refused before anything is
    // allocated for it.
    constexpr uint64_t MAX_ROW_BYTES = uint64_t(1) << 30;
    constexpr uint64_t MAX_RESERVE = uint64_t(64) << 20;

    uint32_t be32(const uint8_t* p)
    {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    }

    // Errors inside the inflater are static texts, so the hot loop returns a pointer.
    using Error = const char*;
    constexpr Error RAN_OUT = "deflate data ran out";

    // Bits least significant first. The buffer may hold bytes read ahead; a stored block gives
    // back the whole bytes it holds.
    class BitReader {
    public:
        explicit BitReader(std::span<const uint8_t> data)
            : m_data(data.data())
            , m_size(data.size())
        {
        }

        void refill()
        {
            while (m_count <= 56 && m_pos < m_size) {
                m_buffer |= uint64_t(m_data[m_pos++]) << m_count;
                m_count += 8;
            }
        }
        // n ≤ 32.
        bool bits(unsigned n, uint32_t& out)
        {
            if (m_count < n) {
                refill();
                if (m_count < n)
                    return false;
            }
            out = uint32_t(m_buffer & ((uint64_t(1) << n) - 1));
            m_buffer >>= n;
            m_count -= n;
            return true;
        }
        unsigned available() const { return m_count; }
        uint64_t peek() const { return m_buffer; }
        void consume(unsigned n)
        {
            m_buffer >>= n;
            m_count -= n;
        }
        // Drops the rest of the current byte; the whole bytes read ahead go back to the input.
        void align()
        {
            m_pos -= m_count / 8;
            m_buffer = 0;
            m_count = 0;
        }
        size_t position() const { return m_pos; }
        size_t remaining() const { return m_size - m_pos; }
        const uint8_t* at() const { return m_data + m_pos; }
        void skip(size_t n) { m_pos += n; }

    private:
        const uint8_t* m_data;
        size_t m_size;
        size_t m_pos { 0 };
        uint64_t m_buffer { 0 };
        unsigned m_count { 0 };
    };

    constexpr unsigned FAST_BITS = 9;

    // A canonical code, as counts per length and symbols ordered by length, then value. The
    // table resolves every code of up to FAST_BITS bits at once; it is made by running the bit
    // by bit decoder over each pattern, so both always agree, for incomplete and over-subscribed
    // codes too.
    struct Huffman {
        std::array<uint16_t, 16> counts {};
        std::vector<uint16_t> symbols;
        // symbol << 4 | length; length 0: not resolved within FAST_BITS bits.
        std::array<uint16_t, 1 << FAST_BITS> fast {};

        void build(const uint8_t* lengths, size_t n)
        {
            counts.fill(0);
            for (size_t i = 0; i < n; ++i)
                ++counts[lengths[i]];
            std::array<uint32_t, 16> offsets {};
            for (unsigned len = 1; len < 15; ++len)
                offsets[len + 1] = offsets[len] + counts[len];
            symbols.assign(n, 0);
            for (size_t i = 0; i < n; ++i)
                if (lengths[i] != 0)
                    symbols[offsets[lengths[i]]++] = uint16_t(i);
            for (uint32_t pattern = 0; pattern < (1u << FAST_BITS); ++pattern) {
                fast[pattern] = 0;
                int code = 0, first = 0, index = 0;
                for (unsigned len = 1; len <= FAST_BITS; ++len) {
                    code |= int(pattern >> (len - 1) & 1);
                    int count = counts[len];
                    if (code - first < count) {
                        fast[pattern] = uint16_t(symbols[size_t(index + code - first)] << 4 | len);
                        break;
                    }
                    index += count;
                    first = (first + count) << 1;
                    code <<= 1;
                }
            }
        }

        Error decode_slow(BitReader& in, int& symbol) const
        {
            int code = 0, first = 0, index = 0;
            for (unsigned len = 1; len <= 15; ++len) {
                uint32_t bit;
                if (!in.bits(1, bit))
                    return RAN_OUT;
                code |= int(bit);
                int count = counts[len];
                if (code - first < count) {
                    symbol = symbols[size_t(index + code - first)];
                    return nullptr;
                }
                index += count;
                first = (first + count) << 1;
                code <<= 1;
            }
            return "bad Huffman code";
        }

        Error decode(BitReader& in, int& symbol) const
        {
            if (in.available() < FAST_BITS)
                in.refill();
            if (in.available() >= FAST_BITS) {
                uint16_t entry = fast[in.peek() & ((1u << FAST_BITS) - 1)];
                if (entry & 15) {
                    in.consume(entry & 15);
                    symbol = entry >> 4;
                    return nullptr;
                }
            }
            return decode_slow(in, symbol);
        }
    };

    constexpr uint16_t LENGTH_BASE[29] = { 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43,
        51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258 };
    constexpr uint8_t LENGTH_EXTRA[29]
        = { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };
    constexpr uint16_t DISTANCE_BASE[30] = { 1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257,
        385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577 };
    constexpr uint8_t DISTANCE_EXTRA[30] = { 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9,
        10, 10, 11, 11, 12, 12, 13, 13 };

    // The fixed codes: 288 literal/length codes and 30 distance codes of length 5.
    struct FixedCodes {
        Huffman literals, distances;
        FixedCodes()
        {
            uint8_t lengths[288];
            for (int i = 0; i < 288; ++i)
                lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
            literals.build(lengths, 288);
            uint8_t five[30];
            std::memset(five, 5, sizeof five);
            distances.build(five, 30);
        }
    };
    const FixedCodes& fixed_codes()
    {
        static const FixedCodes codes;
        return codes;
    }

    Error codes_block(BitReader& in, std::vector<uint8_t>& out, uint64_t limit, const Huffman& literals,
        const Huffman& distances)
    {
        while (out.size() < limit) {
            int symbol;
            if (Error e = literals.decode(in, symbol))
                return e;
            if (symbol < 256) {
                out.push_back(uint8_t(symbol));
                continue;
            }
            if (symbol == 256)
                return nullptr;
            symbol -= 257;
            if (symbol >= 29)
                return "bad length code";
            uint32_t extra;
            if (!in.bits(LENGTH_EXTRA[symbol], extra))
                return RAN_OUT;
            size_t length = LENGTH_BASE[symbol] + extra;
            if (Error e = distances.decode(in, symbol))
                return e;
            if (symbol >= 30)
                return "bad distance code";
            if (!in.bits(DISTANCE_EXTRA[symbol], extra))
                return RAN_OUT;
            size_t distance = DISTANCE_BASE[symbol] + extra;
            size_t end = out.size();
            if (distance > end)
                return "distance before the start";
            out.resize(end + length);
            uint8_t* to = out.data() + end;
            const uint8_t* from = to - distance;
            if (distance < length) {
                // The bytes repeat with the period of the distance: copy whole periods from the
                // start of the match, doubling what one copy takes.
                for (size_t copied = 0; copied < length;) {
                    size_t n = std::min(length - copied, copied + distance);
                    std::memcpy(to + copied, from, n);
                    copied += n;
                }
            } else {
                std::memcpy(to, from, length);
            }
        }
        return nullptr;
    }

    constexpr uint8_t CODE_LENGTH_ORDER[19]
        = { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15 };

    Error dynamic_codes(BitReader& in, Huffman& literals, Huffman& distances)
    {
        uint32_t hlit, hdist, hclen;
        if (!in.bits(5, hlit) || !in.bits(5, hdist) || !in.bits(4, hclen))
            return RAN_OUT;
        hlit += 257;
        hdist += 1;
        hclen += 4;
        uint8_t code_lengths[19] = {};
        for (uint32_t i = 0; i < hclen; ++i) {
            uint32_t length;
            if (!in.bits(3, length))
                return RAN_OUT;
            code_lengths[CODE_LENGTH_ORDER[i]] = uint8_t(length);
        }
        Huffman lengths_code;
        lengths_code.build(code_lengths, 19);
        uint8_t lengths[288 + 32] = {};
        const uint32_t total = hlit + hdist;
        for (uint32_t index = 0; index < total;) {
            int symbol;
            if (Error e = lengths_code.decode_slow(in, symbol))
                return e;
            if (symbol < 16) {
                lengths[index++] = uint8_t(symbol);
                continue;
            }
            uint8_t value = 0;
            uint32_t repeat;
            if (symbol == 16) {
                if (index == 0)
                    return "repeat with no previous length";
                value = lengths[index - 1];
                if (!in.bits(2, repeat))
                    return RAN_OUT;
                repeat += 3;
            } else if (symbol == 17) {
                if (!in.bits(3, repeat))
                    return RAN_OUT;
                repeat += 3;
            } else {
                if (!in.bits(7, repeat))
                    return RAN_OUT;
                repeat += 11;
            }
            if (index + repeat > total)
                return "too many code lengths";
            std::memset(lengths + index, value, repeat);
            index += repeat;
        }
        literals.build(lengths, hlit);
        distances.build(lengths + hlit, hdist);
        return nullptr;
    }

    Error inflate_into(std::span<const uint8_t> data, uint64_t limit, std::vector<uint8_t>& out)
    {
        out.reserve(size_t(std::min(limit, MAX_RESERVE)));
        BitReader in(data);
        Huffman literals, distances;
        for (;;) {
            if (out.size() >= limit)
                return nullptr;
            uint32_t final_block, type;
            if (!in.bits(1, final_block) || !in.bits(2, type))
                return RAN_OUT;
            if (type == 0) {
                in.align();
                if (in.remaining() < 4)
                    return "short stored block";
                size_t length = size_t(in.at()[0]) | size_t(in.at()[1]) << 8;
                in.skip(4);
                if (in.remaining() < length)
                    return "short stored block";
                out.insert(out.end(), in.at(), in.at() + length);
                in.skip(length);
            } else if (type == 1) {
                const FixedCodes& fixed = fixed_codes();
                if (Error e = codes_block(in, out, limit, fixed.literals, fixed.distances))
                    return e;
            } else if (type == 2) {
                if (Error e = dynamic_codes(in, literals, distances))
                    return e;
                if (Error e = codes_block(in, out, limit, literals, distances))
                    return e;
            } else {
                return "bad deflate block type";
            }
            if (final_block)
                return nullptr;
        }
    }

    uint8_t paeth(uint8_t left, uint8_t above, uint8_t above_left)
    {
        int p = int(left) + int(above) - int(above_left);
        int pa = std::abs(p - int(left)), pb = std::abs(p - int(above)), pc = std::abs(p - int(above_left));
        if (pa <= pb && pa <= pc)
            return left;
        if (pb <= pc)
            return above;
        return above_left;
    }

}

zub::Result<std::vector<uint8_t>, std::string> inflate(std::span<const uint8_t> data, uint64_t limit)
{
    std::vector<uint8_t> out;
    if (Error e = inflate_into(data, limit, out))
        return zub::Err { std::string(e) };
    return out;
}

zub::Result<PngImage, std::string> png_decode(std::span<const uint8_t> bytes)
{
    static constexpr uint8_t SIGNATURE[8] = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A };
    if (bytes.size() < 8 || std::memcmp(bytes.data(), SIGNATURE, 8) != 0)
        return zub::Err { std::string("not a PNG") };
    if (bytes.size() < 16)
        return zub::Err { std::string("no IHDR") };
    PngImage image;
    bool have_header = false;
    uint8_t depth = 0, colour = 0, interlace = 0;
    const uint64_t size = bytes.size();
    for (uint64_t at = 8; size - at >= 8;) {
        const uint8_t* chunk = bytes.data() + at;
        uint64_t length = be32(chunk);
        if (length > size - at - 8)
            return zub::Err { std::string("truncated PNG chunk") };
        const uint8_t* data = chunk + 8;
        if (std::memcmp(chunk + 4, "IHDR", 4) == 0) {
            if (length < 13)
                return zub::Err { std::string("short IHDR") };
            image.width = be32(data);
            image.height = be32(data + 4);
            depth = data[8];
            colour = data[9];
            interlace = data[12];
            have_header = true;
        } else if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
            image.idat.insert(image.idat.end(), data, data + length);
        } else if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
            break;
        }
        // The CRC need not be there: a chunk that ends the file ends the walk.
        if (size - at < 12 + length)
            break;
        at += 12 + length;
    }
    if (!have_header)
        return zub::Err { std::string("no IHDR") };
    if (interlace != 0)
        return zub::Err { std::string("interlaced PNG") };
    switch (colour) {
    case 0:
        image.channels = 1;
        break;
    case 2:
        image.channels = 3;
        break;
    case 4:
        image.channels = 2;
        break;
    case 6:
        image.channels = 4;
        break;
    default:
        return zub::Err { "PNG color type " + std::to_string(colour) };
    }
    if (depth != 8 && depth != 16)
        return zub::Err { "PNG bit depth " + std::to_string(depth) };
    image.sample_bytes = uint8_t(depth / 8);
    return image;
}

zub::Result<std::optional<Rgba>, std::string> pixel_at(const PngImage& image, uint64_t x, uint64_t y)
{
    if (x >= image.width || y >= image.height)
        return std::optional<Rgba>();
    if (image.idat.size() < 2)
        return zub::Err { std::string("empty IDAT") };
    // Width and height are below 2^32 and a pixel is at most 8 bytes, so the stride fits; the
    // rows down to y may not.
    const uint64_t pixel_bytes = uint64_t(image.channels) * image.sample_bytes;
    const uint64_t stride = uint64_t(image.width) * pixel_bytes;
    uint64_t limit = 0;
    if (__builtin_mul_overflow(y + 1, stride + 1, &limit) || limit > MAX_ROW_BYTES)
        return zub::Err { std::string("PNG image too large") };
    std::vector<uint8_t> rows;
    if (Error e = inflate_into(std::span(image.idat).subspan(2), limit, rows))
        return zub::Err { std::string(e) };
    if (rows.size() < limit)
        return zub::Err { std::string("short image data") };

    std::vector<uint8_t> above(stride, 0), current(stride, 0);
    const uint8_t* row = rows.data();
    for (uint64_t r = 0; r <= y; ++r, row += stride + 1) {
        uint8_t filter = row[0];
        if (filter > 4)
            return zub::Err { "PNG filter " + std::to_string(filter) };
        const uint8_t* in = row + 1;
        uint8_t* out = current.data();
        const uint8_t* up = above.data();
        // Left of the first pixel, and above-left of it, count as 0.
        const uint64_t lead = std::min(pixel_bytes, stride);
        switch (filter) {
        case 0:
            std::memcpy(out, in, stride);
            break;
        case 1:
            std::memcpy(out, in, lead);
            for (uint64_t i = lead; i < stride; ++i)
                out[i] = uint8_t(in[i] + out[i - pixel_bytes]);
            break;
        case 2:
            for (uint64_t i = 0; i < stride; ++i)
                out[i] = uint8_t(in[i] + up[i]);
            break;
        case 3:
            for (uint64_t i = 0; i < lead; ++i)
                out[i] = uint8_t(in[i] + up[i] / 2);
            for (uint64_t i = lead; i < stride; ++i)
                out[i] = uint8_t(in[i] + (unsigned(out[i - pixel_bytes]) + unsigned(up[i])) / 2);
            break;
        default:
            for (uint64_t i = 0; i < lead; ++i)
                out[i] = uint8_t(in[i] + paeth(0, up[i], 0));
            for (uint64_t i = lead; i < stride; ++i)
                out[i] = uint8_t(in[i] + paeth(out[i - pixel_bytes], up[i], up[i - pixel_bytes]));
            break;
        }
        std::swap(above, current);
    }
    // The last row unfiltered is now in `above`.
    const uint8_t* pixel = above.data() + x * pixel_bytes;
    const unsigned step = image.sample_bytes;
    auto sample = [&](unsigned channel) { return pixel[channel * step]; };
    switch (image.channels) {
    case 1:
        return std::optional(Rgba { sample(0), sample(0), sample(0), 255 });
    case 2:
        return std::optional(Rgba { sample(0), sample(0), sample(0), sample(1) });
    case 3:
        return std::optional(Rgba { sample(0), sample(1), sample(2), 255 });
    default:
        return std::optional(Rgba { sample(0), sample(1), sample(2), sample(3) });
    }
}

}
