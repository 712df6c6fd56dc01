#include <zub/script_protocol/json.hpp>

#include <charconv>
#include <cmath>
#include <system_error>

namespace zub::script {

namespace {

    // The shortest digits of a finite, non-zero-or-zero `value` and the decimal exponent of the
    // first one: value = ±d.ddd × 10^exponent.
    struct Digits {
        bool negative { false };
        char digits[24] {};
        size_t count { 0 };
        int exponent { 0 };
    };

    Digits shortest_digits(double value)
    {
        char buffer[40];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        (void)ec; // 40 bytes always hold the scientific form of a double
        Digits d;
        const char* p = buffer;
        if (*p == '-') {
            d.negative = true;
            ++p;
        }
        for (; p < end && *p != 'e'; ++p)
            if (*p != '.')
                d.digits[d.count++] = *p;
        ++p; // 'e'
        bool negative_exponent = *p == '-';
        ++p; // sign
        int exponent = 0;
        for (; p < end; ++p)
            exponent = exponent * 10 + (*p - '0');
        d.exponent = negative_exponent ? -exponent : exponent;
        return d;
    }

    void append_plain(const Digits& d, std::string& out)
    {
        if (d.negative)
            out += '-';
        int point = d.exponent + 1; // digits before the decimal point
        int count = static_cast<int>(d.count);
        if (point <= 0) {
            out += "0.";
            out.append(static_cast<size_t>(-point), '0');
            out.append(d.digits, d.count);
        } else if (point >= count) {
            out.append(d.digits, d.count);
            out.append(static_cast<size_t>(point - count), '0');
            out += ".0";
        } else {
            out.append(d.digits, static_cast<size_t>(point));
            out += '.';
            out.append(d.digits + point, d.count - static_cast<size_t>(point));
        }
    }

    constexpr char HEX[] = "0123456789abcdef";

}

void write_json_string(std::string_view text, std::string& out)
{
    out += '"';
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

void write_json_number(double value, std::string& out)
{
    Digits d = shortest_digits(value);
    if (d.exponent >= -4 && d.exponent < 16) {
        append_plain(d, out);
        return;
    }
    if (d.negative)
        out += '-';
    out += d.digits[0];
    if (d.count > 1) {
        out += '.';
        out.append(d.digits + 1, d.count - 1);
    }
    out += d.exponent < 0 ? "e-" : "e+";
    int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
    if (magnitude < 10)
        out += '0';
    out += std::to_string(magnitude);
}

void write_plain_number(double value, std::string& out) { append_plain(shortest_digits(value), out); }

zub::Result<void, std::string> write_json(const Json& value, std::string& out)
{
    char digits[24];
    switch (value.type()) {
    case Json::value_t::null:
        out += "null";
        return {};
    case Json::value_t::boolean:
        out += value.get_ref<const Json::boolean_t&>() ? "true" : "false";
        return {};
    case Json::value_t::number_unsigned: {
        auto [end, ec]
            = std::to_chars(digits, digits + sizeof digits, value.get_ref<const Json::number_unsigned_t&>());
        (void)ec;
        out.append(digits, end);
        return {};
    }
    case Json::value_t::number_integer: {
        auto [end, ec]
            = std::to_chars(digits, digits + sizeof digits, value.get_ref<const Json::number_integer_t&>());
        (void)ec;
        out.append(digits, end);
        return {};
    }
    case Json::value_t::number_float: {
        double number = value.get_ref<const Json::number_float_t&>();
        if (std::isfinite(number))
            write_json_number(number, out);
        else
            out += "null";
        return {};
    }
    case Json::value_t::string:
        write_json_string(value.get_ref<const Json::string_t&>(), out);
        return {};
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value.get_ref<const Json::array_t&>()) {
            if (!first)
                out += ',';
            first = false;
            if (auto written = write_json(element, out); !written)
                return written;
        }
        out += ']';
        return {};
    }
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
            if (!first)
                out += ',';
            first = false;
            write_json_string(key, out);
            out += ':';
            if (auto written = write_json(member, out); !written)
                return written;
        }
        out += '}';
        return {};
    }
    case Json::value_t::binary:
        return zub::Err { std::string("binary data has no JSON form") };
    case Json::value_t::discarded:
        break;
    }
    return zub::Err { std::string("a discarded value has no JSON form") };
}

}
