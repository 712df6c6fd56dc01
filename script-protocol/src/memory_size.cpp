#include <zub/script_protocol/memory_size.hpp>

#include <array>
#include <limits>

#include <zub/process/utf8.hpp>

namespace zub::script {

namespace utf8 = zub::process::utf8;

namespace {

    __extension__ typedef unsigned __int128 u128;

    struct Unit {
        std::string_view name;
        uint64_t bytes;
    };

    constexpr std::array<Unit, 14> UNITS { {
        { "", 1 },
        { "b", 1 },
        { "k", 1'000 },
        { "kb", 1'000 },
        { "m", 1'000'000 },
        { "mb", 1'000'000 },
        { "g", 1'000'000'000 },
        { "gb", 1'000'000'000 },
        { "t", 1'000'000'000'000 },
        { "tb", 1'000'000'000'000 },
        { "kib", uint64_t(1) << 10 },
        { "mib", uint64_t(1) << 20 },
        { "gib", uint64_t(1) << 30 },
        { "tib", uint64_t(1) << 40 },
    } };

    // `text` without the Unicode white space at either end (ill-formed bytes are not white space).
    std::string_view trim(std::string_view text)
    {
        size_t begin = 0;
        while (begin < text.size()) {
            size_t at = begin;
            char32_t c = utf8::next(text, at);
            if (!utf8::is_white_space(c))
                break;
            begin = at;
        }
        size_t end = text.size();
        while (end > begin) {
            size_t start = end - 1;
            while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
                --start;
            size_t at = start;
            char32_t c = utf8::next(text, at);
            if (at != end || !utf8::is_white_space(c))
                break;
            end = start;
        }
        return text.substr(begin, end - begin);
    }

    bool checked_mul(u128 a, u128 b, u128& out)
    {
        if (a != 0 && b > std::numeric_limits<u128>::max() / a)
            return false;
        out = a * b;
        return true;
    }

    bool checked_add(u128 a, u128 b, u128& out)
    {
        if (b > std::numeric_limits<u128>::max() - a)
            return false;
        out = a + b;
        return true;
    }

    // The value of a run of ASCII digits, or false when it overflows 128 bits.
    bool digits_value(std::string_view digits, u128& out)
    {
        u128 value = 0;
        for (char c : digits)
            if (!checked_mul(value, 10, value) || !checked_add(value, static_cast<u128>(c - '0'), value))
                return false;
        out = value;
        return true;
    }

}

std::optional<uint64_t> parse_memory_size(std::string_view text)
{
    text = trim(text);
    size_t split = 0;
    while (split < text.size() && ((text[split] >= '0' && text[split] <= '9') || text[split] == '.'))
        ++split;
    std::string_view number = text.substr(0, split);

    std::string unit(trim(text.substr(split)));
    for (char& c : unit)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    uint64_t multiplier = 0;
    for (const Unit& u : UNITS)
        if (u.name == unit)
            multiplier = u.bytes;
    if (multiplier == 0)
        return std::nullopt;

    size_t point = number.find('.');
    std::string_view whole = number.substr(0, point);
    std::string_view fraction
        = point == std::string_view::npos ? std::string_view {} : number.substr(point + 1);
    if (whole.empty())
        return std::nullopt;
    if (point != std::string_view::npos && (fraction.empty() || fraction.find('.') != std::string_view::npos))
        return std::nullopt;

    u128 scale = 1;
    for (size_t i = 0; i < fraction.size(); ++i)
        if (!checked_mul(scale, 10, scale))
            return std::nullopt;
    u128 integer_part = 0;
    u128 fraction_part = 0;
    u128 digits = 0;
    u128 bytes_scaled = 0;
    if (!digits_value(whole, integer_part) || !digits_value(fraction, fraction_part)
        || !checked_mul(integer_part, scale, digits) || !checked_add(digits, fraction_part, digits)
        || !checked_mul(digits, multiplier, bytes_scaled))
        return std::nullopt;
    if (bytes_scaled % scale != 0)
        return std::nullopt;
    u128 bytes = bytes_scaled / scale;
    if (bytes > std::numeric_limits<uint64_t>::max())
        return std::nullopt;
    return static_cast<uint64_t>(bytes);
}

zub::Result<uint64_t, std::string> decode_memory_size(const Json& value)
{
    if (value.type() == Json::value_t::number_unsigned)
        return value.get_ref<const Json::number_unsigned_t&>();
    if (value.type() == Json::value_t::number_integer && value.get_ref<const Json::number_integer_t&>() >= 0)
        return static_cast<uint64_t>(value.get_ref<const Json::number_integer_t&>());
    if (value.is_string()) {
        if (auto bytes = parse_memory_size(value.get_ref<const Json::string_t&>()))
            return *bytes;
        return zub::Err { std::string(
            "memory size must be a non-negative whole byte count within u64, e.g. 500MB, 1G, or 512MiB") };
    }
    return zub::Err { std::string("data did not match any variant of untagged enum Input") };
}

}
