#include "json_text.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include <zub/process/utf8.hpp>

namespace zub::script {

namespace utf8 = zub::process::utf8;

void fail(std::string message) { throw DecodeFailure { std::move(message), false }; }

namespace {

    bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // Whether a decimal literal that does not fit a double is too large (rather than too small):
    // its first non-zero digit stands at or above the units.
    bool beyond_largest(std::string_view literal)
    {
        size_t e = literal.find_first_of("eE");
        std::string_view mantissa = literal.substr(0, e);
        if (!mantissa.empty() && mantissa[0] == '-')
            mantissa.remove_prefix(1);
        size_t point = mantissa.find('.');
        if (point == std::string_view::npos)
            point = mantissa.size();
        size_t first = mantissa.find_first_of("123456789");
        if (first == std::string_view::npos)
            return false;
        int64_t magnitude = first < point ? int64_t(point - first) - 1 : -int64_t(first - point);
        if (e != std::string_view::npos) {
            std::string_view exponent = literal.substr(e + 1);
            bool negative = !exponent.empty() && exponent[0] == '-';
            if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+'))
                exponent.remove_prefix(1);
            int64_t value = 0;
            for (char c : exponent)
                value = value > 100000000 ? value : value * 10 + (c - '0');
            magnitude += negative ? -value : value;
        }
        return magnitude >= 0;
    }

}

std::string JsonText::with_position(std::string_view message, size_t consumed) const
{
    size_t line = 1;
    size_t column = 0;
    for (size_t i = 0; i < consumed && i < m_text.size(); ++i) {
        if (m_text[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    std::string text(message);
    text += " at line ";
    text += std::to_string(line);
    text += " column ";
    text += std::to_string(column);
    return text;
}

void JsonText::fail_here(std::string_view message) const { throw DecodeFailure { here(message), true }; }

void JsonText::fail_ahead(std::string_view message) const { throw DecodeFailure { ahead(message), true }; }

void JsonText::enter()
{
    if (++m_depth > MAX_DEPTH)
        fail_ahead("recursion limit exceeded");
}

bool JsonText::next_member(char closing)
{
    int c = skip_space();
    if (c == ',') {
        ++m_pos;
        if (skip_space() == closing)
            fail_ahead("trailing comma");
        return true;
    }
    if (c == closing) {
        ++m_pos;
        return false;
    }
    if (c == -1)
        fail_ahead(closing == ']' ? "EOF while parsing a list" : "EOF while parsing an object");
    fail_ahead(closing == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
}

std::string JsonText::read_key()
{
    int c = skip_space();
    if (c != '"')
        fail_ahead(c == -1 ? "EOF while parsing an object" : "key must be a string");
    return read_string();
}

void JsonText::expect_colon()
{
    int c = skip_space();
    if (c == ':') {
        ++m_pos;
        return;
    }
    fail_ahead(c == -1 ? "EOF while parsing an object" : "expected `:`");
}

void JsonText::read_literal(std::string_view word)
{
    for (char expected : word) {
        if (m_pos >= m_text.size())
            fail_here("EOF while parsing a value");
        if (m_text[m_pos++] != expected)
            fail_here("expected ident");
    }
}

Json JsonText::read_number()
{
    const size_t start = m_pos;
    const size_t size = m_text.size();
    auto digit_at = [&](size_t i) { return i < size && is_digit(m_text[i]); };
    bool negative = m_text[m_pos] == '-';
    if (negative)
        ++m_pos;
    if (!digit_at(m_pos)) {
        if (m_pos < size)
            ++m_pos;
        fail_here("invalid number");
    }
    uint64_t value = 0;
    bool is_float = false;
    if (m_text[m_pos] == '0') {
        ++m_pos;
        if (digit_at(m_pos))
            fail_ahead("invalid number");
    } else {
        for (; digit_at(m_pos); ++m_pos) {
            auto d = static_cast<uint64_t>(m_text[m_pos] - '0');
            if (is_float || value > (std::numeric_limits<uint64_t>::max() - d) / 10)
                is_float = true; // beyond 64 bits: read as floating point
            else
                value = value * 10 + d;
        }
    }
    if (m_pos < size && m_text[m_pos] == '.') {
        ++m_pos;
        if (!digit_at(m_pos))
            fail_ahead("invalid number");
        while (digit_at(m_pos))
            ++m_pos;
        is_float = true;
    }
    if (m_pos < size && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
        ++m_pos;
        if (m_pos < size && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
            ++m_pos;
        if (!digit_at(m_pos))
            fail_ahead("invalid number");
        while (digit_at(m_pos))
            ++m_pos;
        is_float = true;
    }
    if (!is_float) {
        if (!negative)
            return Json(value);
        if (value == 0)
            return Json(-0.0);
        if (value <= uint64_t(1) << 63)
            return Json(static_cast<int64_t>(0 - value));
    }
    std::string_view literal = m_text.substr(start, m_pos - start);
    double number = 0;
    auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), number);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        if (beyond_largest(literal))
            fail_here("number out of range");
        number = negative ? -0.0 : 0.0;
    }
    return Json(number);
}

template <bool Keep> void JsonText::scan_string(std::string* out)
{
    ++m_pos; // the opening quote
    size_t run = m_pos;
    bool wide = false;
    auto flush = [&] {
        if (wide && !utf8::is_valid(m_text.substr(run, m_pos - run)))
            fail_here("invalid unicode code point");
        if constexpr (Keep)
            out->append(m_text.data() + run, m_pos - run);
        wide = false;
    };
    auto hex4 = [&] {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            if (m_pos >= m_text.size())
                fail_here("EOF while parsing a string");
            int digit = utf8::hex_digit_value(m_text[m_pos++]);
            if (digit < 0)
                fail_here("invalid escape");
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        return value;
    };
    for (;;) {
        if (m_pos >= m_text.size())
            fail_here("EOF while parsing a string");
        auto c = static_cast<unsigned char>(m_text[m_pos]);
        if (c == '"') {
            flush();
            ++m_pos;
            return;
        }
        if (c < 0x20) {
            ++m_pos;
            fail_here("control character (\\u0000-\\u001F) found while parsing a string");
        }
        if (c != '\\') {
            wide |= c >= 0x80;
            ++m_pos;
            continue;
        }
        flush();
        ++m_pos;
        if (m_pos >= m_text.size())
            fail_here("EOF while parsing a string");
        char escape = m_text[m_pos++];
        char plain = 0;
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            plain = escape;
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u': {
            uint32_t code = hex4();
            if (code >= 0xDC00 && code <= 0xDFFF)
                fail_here("invalid unicode code point");
            if (code >= 0xD800 && code <= 0xDBFF) {
                if (m_pos + 1 >= m_text.size() && m_pos < m_text.size() && m_text[m_pos] == '\\')
                    fail_here("EOF while parsing a string");
                if (m_pos + 1 >= m_text.size() || m_text[m_pos] != '\\' || m_text[m_pos + 1] != 'u')
                    fail_here("unexpected end of hex escape");
                m_pos += 2;
                uint32_t low = hex4();
                if (low < 0xDC00 || low > 0xDFFF)
                    fail_here("lone leading surrogate in hex escape");
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            if constexpr (Keep)
                utf8::append(*out, code);
            break;
        }
        default:
            fail_here("invalid escape");
        }
        if constexpr (Keep) {
            if (plain)
                *out += plain;
        }
        run = m_pos;
    }
}

std::string JsonText::read_string()
{
    std::string text;
    scan_string<true>(&text);
    return text;
}

Json JsonText::read_value()
{
    int c = skip_space();
    switch (c) {
    case -1:
        fail_ahead("EOF while parsing a value");
    case '"':
        return Json(read_string());
    case 't':
        read_literal("true");
        return Json(true);
    case 'f':
        read_literal("false");
        return Json(false);
    case 'n':
        read_literal("null");
        return Json(nullptr);
    case '[': {
        enter();
        ++m_pos;
        Json array = Json::array();
        auto& elements = array.get_ref<Json::array_t&>();
        int next = skip_space();
        if (next == ']') {
            ++m_pos;
        } else {
            if (next == -1)
                fail_ahead("EOF while parsing a list");
            do
                elements.push_back(read_value());
            while (next_member(']'));
        }
        leave();
        return array;
    }
    case '{': {
        enter();
        ++m_pos;
        Json object = Json::object();
        auto& members = object.get_ref<Json::object_t&>();
        if (skip_space() == '}') {
            ++m_pos;
        } else {
            do {
                std::string key = read_key();
                expect_colon();
                members.insert_or_assign(std::move(key), read_value());
            } while (next_member('}'));
        }
        leave();
        return object;
    }
    default:
        if (c == '-' || is_digit(static_cast<char>(c)))
            return read_number();
        fail_ahead("expected value");
    }
}

void JsonText::skip_value()
{
    int c = skip_space();
    switch (c) {
    case '"':
        scan_string<false>(nullptr);
        return;
    case '[':
        enter();
        ++m_pos;
        if (int next = skip_space(); next == ']') {
            ++m_pos;
        } else {
            if (next == -1)
                fail_ahead("EOF while parsing a list");
            do
                skip_value();
            while (next_member(']'));
        }
        leave();
        return;
    case '{':
        enter();
        ++m_pos;
        if (skip_space() == '}') {
            ++m_pos;
        } else {
            do {
                int quote = skip_space();
                if (quote != '"')
                    fail_ahead(quote == -1 ? "EOF while parsing an object" : "key must be a string");
                scan_string<false>(nullptr);
                expect_colon();
                skip_value();
            } while (next_member('}'));
        }
        leave();
        return;
    default:
        read_value(); // scalars are cheap to read whole
    }
}

Json JsonText::read_for_description()
{
    int c = skip_space();
    if (c == '[')
        return Json::array();
    if (c == '{')
        return Json::object();
    return read_value();
}

}
