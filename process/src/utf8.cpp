#include <zub/process/utf8.hpp>

#include <algorithm>

namespace zub::process::utf8 {

namespace {

    // The length a lead byte announces and the range its first continuation byte must lie in;
    // length 0 marks a byte that can never start a sequence.
    struct Lead {
        int length;
        uint8_t low;
        uint8_t high;
    };

    Lead lead_of(uint8_t byte)
    {
        if (byte < 0x80)
            return { 1, 0, 0 };
        if (byte < 0xC2)
            return { 0, 0, 0 };
        if (byte < 0xE0)
            return { 2, 0x80, 0xBF };
        if (byte == 0xE0)
            return { 3, 0xA0, 0xBF };
        if (byte == 0xED)
            return { 3, 0x80, 0x9F };
        if (byte < 0xF0)
            return { 3, 0x80, 0xBF };
        if (byte == 0xF0)
            return { 4, 0x90, 0xBF };
        if (byte < 0xF4)
            return { 4, 0x80, 0xBF };
        if (byte == 0xF4)
            return { 4, 0x80, 0x8F };
        return { 0, 0, 0 };
    }

    constexpr char32_t REPLACEMENT = 0xFFFD;

}

char32_t next(std::string_view bytes, size_t& at)
{
    const auto byte = static_cast<uint8_t>(bytes[at]);
    const Lead lead = lead_of(byte);
    if (lead.length == 1) {
        ++at;
        return byte;
    }
    if (lead.length == 0) {
        ++at;
        return REPLACEMENT;
    }
    char32_t value = byte & (0xFF >> (lead.length + 1));
    size_t pos = at + 1;
    for (int i = 1; i < lead.length; ++i, ++pos) {
        if (pos >= bytes.size()) {
            at = pos;
            return REPLACEMENT;
        }
        const auto cont = static_cast<uint8_t>(bytes[pos]);
        const uint8_t low = i == 1 ? lead.low : 0x80;
        const uint8_t high = i == 1 ? lead.high : 0xBF;
        if (cont < low || cont > high) {
            // The maximal subpart ends before this byte, which starts the next read.
            at = pos;
            return REPLACEMENT;
        }
        value = (value << 6) | (cont & 0x3F);
    }
    at = pos;
    return value;
}

bool is_valid(std::string_view bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        // ASCII, most of what is checked, needs no decoding.
        if (static_cast<uint8_t>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const size_t start = at;
        const char32_t cp = next(bytes, at);
        // A real U+FFFD in the text is three bytes EF BF BD; anything else that reads as U+FFFD is
        // ill-formed.
        if (cp == REPLACEMENT && bytes.substr(start, at - start) != "\xEF\xBF\xBD")
            return false;
    }
    return true;
}

std::string decode_lossy(std::string_view bytes)
{
    if (is_valid(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t start = at;
        const char32_t cp = next(bytes, at);
        if (cp == REPLACEMENT)
            append(out, REPLACEMENT);
        else
            out.append(bytes.substr(start, at - start));
    }
    return out;
}

void append(std::string& out, char32_t cp)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = REPLACEMENT;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool is_white_space(char32_t cp)
{
    switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return cp >= 0x2000 && cp <= 0x200A;
    }
}

std::vector<std::string_view> split_white_space(std::string_view bytes)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t after = at;
        if (is_white_space(next(bytes, after))) {
            if (at > start)
                pieces.push_back(bytes.substr(start, at - start));
            start = after;
        }
        at = after;
    }
    if (start < bytes.size())
        pieces.push_back(bytes.substr(start));
    return pieces;
}

std::string trim_white_space(std::string_view bytes)
{
    if (is_valid(bytes)) {
        // Well-formed text comes back as it is between its first and last character that is not
        // white space, without decoding it into a copy.
        size_t begin = bytes.size();
        size_t end = 0;
        for (size_t at = 0; at < bytes.size();) {
            const size_t start = at;
            if (!is_white_space(next(bytes, at))) {
                begin = std::min(begin, start);
                end = at;
            }
        }
        return begin < end ? std::string(bytes.substr(begin, end - begin)) : std::string();
    }
    std::u32string points;
    for (size_t at = 0; at < bytes.size();)
        points.push_back(next(bytes, at));
    size_t begin = 0;
    size_t end = points.size();
    while (begin < end && is_white_space(points[begin]))
        ++begin;
    while (end > begin && is_white_space(points[end - 1]))
        --end;
    std::string out;
    for (size_t i = begin; i < end; ++i)
        append(out, points[i]);
    return out;
}

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}
