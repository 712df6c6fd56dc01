#include <zub/auth/base64url.hpp>

namespace zub::auth {

namespace {

    constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

    constexpr std::int8_t SKIPPED = -2;
    constexpr std::int8_t INVALID = -1;

    struct DecodeTable {
        std::int8_t values[256];
        constexpr DecodeTable()
            : values {}
        {
            for (auto& v : values)
                v = INVALID;
            for (int i = 0; i < 64; ++i)
                values[std::uint8_t(ALPHABET[i])] = std::int8_t(i);
            values[std::uint8_t('+')] = 62;
            values[std::uint8_t('/')] = 63;
            for (char c : { '\t', '\n', '\f', '\r', ' ', '=' })
                values[std::uint8_t(c)] = SKIPPED;
        }
    };

    constexpr DecodeTable TABLE;

}

std::string base64url_encode(ByteView bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t group
            = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += ALPHABET[group >> 18];
        out += ALPHABET[(group >> 12) & 63];
        out += ALPHABET[(group >> 6) & 63];
        out += ALPHABET[group & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest == 1) {
        std::uint32_t group = std::uint32_t(bytes[i]) << 16;
        out += ALPHABET[group >> 18];
        out += ALPHABET[(group >> 12) & 63];
    } else if (rest == 2) {
        std::uint32_t group = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8);
        out += ALPHABET[group >> 18];
        out += ALPHABET[(group >> 12) & 63];
        out += ALPHABET[(group >> 6) & 63];
    }
    return out;
}

std::optional<Bytes> base64url_decode(std::string_view text)
{
    Bytes out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t group = 0;
    int filled = 0;
    for (char c : text) {
        std::int8_t value = TABLE.values[std::uint8_t(c)];
        if (value == SKIPPED)
            continue;
        if (value == INVALID)
            return std::nullopt;
        group = (group << 6) | std::uint32_t(value);
        if (++filled == 4) {
            out.push_back(std::uint8_t(group >> 16));
            out.push_back(std::uint8_t(group >> 8));
            out.push_back(std::uint8_t(group));
            group = 0;
            filled = 0;
        }
    }
    if (filled == 1)
        return std::nullopt;
    if (filled == 2) {
        out.push_back(std::uint8_t(group >> 4));
    } else if (filled == 3) {
        out.push_back(std::uint8_t(group >> 10));
        out.push_back(std::uint8_t(group >> 2));
    }
    return out;
}

}
