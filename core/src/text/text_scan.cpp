#include "text_scan.hpp"

#include <zub/core/geometry/color.hpp>
#include <zub/process/utf8.hpp>

#include <charconv>
#include <cstdint>
#include <system_error>

namespace zub::core::text {

bool is_valid_utf8(std::string_view bytes)
{
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint32_t min;
        uint32_t code;
        if ((b0 & 0xE0) == 0xC0) {
            length = 2, min = 0x80, code = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = b0 & 0x07;
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            auto b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (b & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

namespace {

    // Decodes the character starting at `at` of valid UTF-8; sets `length`.
    uint32_t decode_at(std::string_view text, size_t at, size_t& length)
    {
        auto b0 = static_cast<unsigned char>(text[at]);
        if (b0 < 0x80) {
            length = 1;
            return b0;
        }
        length = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : 4;
        uint32_t code = b0 & (0x7F >> length);
        for (size_t k = 1; k < length && at + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
        return code;
    }

}

std::string_view trim_unicode_whitespace(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size()) {
        size_t length;
        if (!process::utf8::is_white_space(decode_at(text, begin, length)))
            break;
        begin += length;
    }
    size_t end = text.size();
    while (end > begin) {
        // Step back to the first byte of the last character.
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        size_t length;
        if (!process::utf8::is_white_space(decode_at(text, start, length)))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::optional<double> parse_decimal(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t number_start = i;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponent_digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++exponent_digits;
        if (exponent_digits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;

    double value = 0;
    const char* first = text.data() + number_start;
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return negative ? -value : value;
}

std::string format_shortest_decimal(double value) { return shortest_decimal(value); }

}
