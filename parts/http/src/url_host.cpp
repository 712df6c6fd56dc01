#include "url_encoding.hpp"

#include <zub/http/url.hpp>
#include <zub/process/utf8.hpp>

#include <unicode/uidna.h>

#include <array>
#include <charconv>

namespace zub::http {

namespace {

    bool is_forbidden_host_byte(unsigned char c)
    {
        switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
        }
    }

    bool is_forbidden_domain_byte(unsigned char c)
    {
        return is_forbidden_host_byte(c) || c < 0x20 || c == '%' || c == 0x7f;
    }

    // One part of an IPv4 address: decimal, octal after a leading 0, hexadecimal after 0x.
    // Values beyond 32 bits saturate (they fail the range checks either way).
    std::optional<uint64_t> parse_ipv4_number(std::string_view text)
    {
        if (text.empty())
            return std::nullopt;
        unsigned radix = 10;
        if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            text.remove_prefix(2);
            radix = 16;
        } else if (text.size() >= 2 && text[0] == '0') {
            text.remove_prefix(1);
            radix = 8;
        }
        uint64_t value = 0;
        for (char c : text) {
            int digit = process::utf8::hex_digit_value(c);
            if (digit < 0 || static_cast<unsigned>(digit) >= radix || (radix != 16 && (c < '0' || c > '9')))
                return std::nullopt;
            value = value > (uint64_t(1) << 40) ? value : value * radix + static_cast<unsigned>(digit);
        }
        return value;
    }

    // The last label, a single trailing dot left out ("a.b." ends in "b").
    std::string_view last_label(std::string_view text)
    {
        if (text.ends_with('.'))
            text.remove_suffix(1);
        const size_t dot = text.rfind('.');
        return dot == std::string_view::npos ? text : text.substr(dot + 1);
    }

    bool ends_in_a_number(std::string_view text)
    {
        const std::string_view last = last_label(text);
        if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos)
            return true;
        return parse_ipv4_number(last).has_value();
    }

    std::optional<std::string> parse_ipv4(std::string_view text)
    {
        if (text.ends_with('.'))
            text.remove_suffix(1);
        std::array<uint64_t, 4> numbers {};
        size_t count = 0;
        for (size_t start = 0;;) {
            const size_t dot = text.find('.', start);
            if (count == numbers.size())
                return std::nullopt;
            auto number
                = parse_ipv4_number(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
            if (!number)
                return std::nullopt;
            numbers[count++] = *number;
            if (dot == std::string_view::npos)
                break;
            start = dot + 1;
        }
        for (size_t i = 0; i + 1 < count; ++i) {
            if (numbers[i] > 255)
                return std::nullopt;
        }
        uint64_t address = numbers[count - 1];
        if (address >= (uint64_t(1) << (8 * (5 - count))))
            return std::nullopt;
        for (size_t i = 0; i + 1 < count; ++i)
            address += numbers[i] << (8 * (3 - i));
        std::string out;
        out.reserve(15);
        for (int shift = 24; shift >= 0; shift -= 8) {
            char digits[3];
            const auto written = std::to_chars(digits, digits + sizeof digits, address >> shift & 255);
            out.append(digits, written.ptr);
            if (shift > 0)
                out.push_back('.');
        }
        return out;
    }

    std::optional<std::array<uint16_t, 8>> parse_ipv6(std::string_view input)
    {
        std::array<uint16_t, 8> address {};
        size_t piece = 0;
        std::optional<size_t> compress;
        size_t p = 0;
        auto at
            = [&](size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
        auto is_digit = [](int c) { return c >= '0' && c <= '9'; };
        if (at(p) == ':') {
            if (at(p + 1) != ':')
                return std::nullopt;
            p += 2;
            compress = ++piece;
        }
        while (at(p) != -1) {
            if (piece == 8)
                return std::nullopt;
            if (at(p) == ':') {
                if (compress)
                    return std::nullopt;
                ++p;
                compress = ++piece;
                continue;
            }
            unsigned value = 0;
            size_t length = 0;
            while (
                length < 4 && at(p) != -1 && process::utf8::hex_digit_value(static_cast<char>(at(p))) >= 0) {
                value = value * 16
                    + static_cast<unsigned>(process::utf8::hex_digit_value(static_cast<char>(at(p))));
                ++p;
                ++length;
            }
            if (at(p) == '.') {
                if (length == 0)
                    return std::nullopt;
                p -= length;
                if (piece > 6)
                    return std::nullopt;
                int numbers_seen = 0;
                while (at(p) != -1) {
                    std::optional<unsigned> ipv4_piece;
                    if (numbers_seen > 0) {
                        if (at(p) == '.' && numbers_seen < 4)
                            ++p;
                        else
                            return std::nullopt;
                    }
                    if (!is_digit(at(p)))
                        return std::nullopt;
                    while (is_digit(at(p))) {
                        unsigned number = static_cast<unsigned>(at(p) - '0');
                        if (!ipv4_piece)
                            ipv4_piece = number;
                        else if (*ipv4_piece == 0)
                            return std::nullopt;
                        else
                            ipv4_piece = *ipv4_piece * 10 + number;
                        if (*ipv4_piece > 255)
                            return std::nullopt;
                        ++p;
                    }
                    address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + *ipv4_piece);
                    ++numbers_seen;
                    if (numbers_seen == 2 || numbers_seen == 4)
                        ++piece;
                }
                if (numbers_seen != 4)
                    return std::nullopt;
                break;
            } else if (at(p) == ':') {
                ++p;
                if (at(p) == -1)
                    return std::nullopt;
            } else if (at(p) != -1) {
                return std::nullopt;
            }
            address[piece] = static_cast<uint16_t>(value);
            ++piece;
        }
        if (compress) {
            size_t swaps = piece - *compress;
            piece = 7;
            while (piece != 0 && swaps > 0) {
                std::swap(address[piece], address[*compress + swaps - 1]);
                --piece;
                --swaps;
            }
        } else if (piece != 8) {
            return std::nullopt;
        }
        return address;
    }

    std::string serialize_ipv6(const std::array<uint16_t, 8>& address)
    {
        // The first longest run of two or more zero pieces is written as "::".
        std::optional<size_t> compress;
        size_t best = 1;
        for (size_t i = 0; i < 8;) {
            if (address[i] != 0) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < 8 && address[j] == 0)
                ++j;
            if (j - i > best) {
                best = j - i;
                compress = i;
            }
            i = j;
        }
        static constexpr char DIGITS[] = "0123456789abcdef";
        std::string out = "[";
        bool ignore_zero = false;
        for (size_t i = 0; i < 8; ++i) {
            if (ignore_zero && address[i] == 0)
                continue;
            ignore_zero = false;
            if (compress && *compress == i) {
                out.append(i == 0 ? "::" : ":");
                ignore_zero = true;
                continue;
            }
            bool leading = true;
            for (int shift = 12; shift >= 0; shift -= 4) {
                unsigned digit = address[i] >> shift & 15;
                if (leading && digit == 0 && shift != 0)
                    continue;
                leading = false;
                out.push_back(DIGITS[digit]);
            }
            if (i != 7)
                out.push_back(':');
        }
        out.push_back(']');
        return out;
    }

    // UTS #46 ToASCII with the URL rules' settings: hyphen and length checks off, bidi and joiner
    // checks on, non-transitional, STD3 rules off.
    std::optional<std::string> domain_to_ascii(std::string domain)
    {
        bool plain = true;
        for (unsigned char c : domain) {
            if (c >= 0x80) {
                plain = false;
                break;
            }
        }
        if (plain) {
            // ASCII maps to its lower case; only labels that claim to be Punycode need ICU's check.
            for (char& c : domain)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            bool punycode = domain.starts_with("xn--") || domain.find(".xn--") != std::string::npos;
            if (!punycode)
                return domain;
        }
        UErrorCode status = U_ZERO_ERROR;
        static UIDNA* const idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ
                | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
            &status);
        if (!idna)
            return std::nullopt;
        status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        std::string out(domain.size() * 4 + 64, '\0');
        int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
            out.data(), static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<size_t>(length) + 1, '\0');
            status = U_ZERO_ERROR;
            info = UIDNA_INFO_INITIALIZER;
            length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                out.data(), static_cast<int32_t>(out.size()), &info, &status);
        }
        if (U_FAILURE(status))
            return std::nullopt;
        constexpr uint32_t IGNORED = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG
            | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN
            | UIDNA_ERROR_HYPHEN_3_4;
        if ((info.errors & ~IGNORED) != 0)
            return std::nullopt;
        out.resize(static_cast<size_t>(length));
        return out;
    }

}

std::optional<ParsedHost> parse_host(std::string_view input, bool opaque)
{
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2)
            return std::nullopt;
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address)
            return std::nullopt;
        return ParsedHost { serialize_ipv6(*address), HostKind::Ipv6 };
    }
    if (opaque) {
        for (unsigned char c : input) {
            if (is_forbidden_host_byte(c))
                return std::nullopt;
        }
        std::string out;
        url_encoding::append_encoded(out, input, url_encoding::EncodeSet::C0Control);
        const HostKind kind = out.empty() ? HostKind::Empty : HostKind::Opaque;
        return ParsedHost { std::move(out), kind };
    }
    // Most hosts have nothing percent-encoded.
    std::string domain = input.find('%') == std::string_view::npos
        ? process::utf8::decode_lossy(input)
        : process::utf8::decode_lossy(url_encoding::percent_decode(input));
    auto ascii = domain_to_ascii(std::move(domain));
    if (!ascii || ascii->empty())
        return std::nullopt;
    for (unsigned char c : *ascii) {
        if (is_forbidden_domain_byte(c))
            return std::nullopt;
    }
    if (ends_in_a_number(*ascii)) {
        auto address = parse_ipv4(*ascii);
        if (!address)
            return std::nullopt;
        return ParsedHost { std::move(*address), HostKind::Ipv4 };
    }
    return ParsedHost { std::move(*ascii), HostKind::Domain };
}

}
