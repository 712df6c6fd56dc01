#include <zub/core/geometry/color.hpp>
#include <zub/process/utf8.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "text/text_scan.hpp"

namespace zub::core {

using zub::process::utf8::hex_digit_value;

namespace {

    std::string_view trim_white_space(std::string_view text)
    {
        auto pieces = process::utf8::split_white_space(text);
        if (pieces.empty())
            return {};
        const char* first = pieces.front().data();
        const char* last = pieces.back().data() + pieces.back().size();
        return { first, static_cast<size_t>(last - first) };
    }

    // A decimal number in the usual floating-point syntax: optional sign, digits with an optional
    // fraction and exponent, or inf / infinity / nan in any case. The whole token must be used.
    std::optional<double> parse_number(std::string_view token)
    {
        if (token.empty())
            return std::nullopt;
        bool negative = false;
        if (token.front() == '+' || token.front() == '-') {
            negative = token.front() == '-';
            token.remove_prefix(1);
        }
        if (token.empty() || token.front() == '+' || token.front() == '-')
            return std::nullopt;
        double value = 0;
        auto [end, error]
            = std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::general);
        if (error != std::errc() || end != token.data() + token.size()) {
            // from_chars refuses out-of-range magnitudes; they read as infinity or zero like strtod.
            if (error == std::errc::result_out_of_range && end == token.data() + token.size()) {
                bool tiny = token.find_first_of("eE") != std::string_view::npos
                    && token.find('-', token.find_first_of("eE")) != std::string_view::npos;
                value = tiny ? 0.0 : INFINITY;
            } else {
                return std::nullopt;
            }
        }
        // "nan(chars)" is a C extension, not part of the syntax read here.
        if (token.find('(') != std::string_view::npos)
            return std::nullopt;
        return negative ? -value : value;
    }

    double clamp_unit(double value)
    {
        if (std::isnan(value))
            return 0.0;
        return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
    }

    double wrap_degrees(double hue)
    {
        if (!std::isfinite(hue))
            return 0.0;
        double wrapped = std::fmod(hue, 360.0);
        if (wrapped < 0)
            wrapped += 360.0;
        // fmod of a tiny negative number plus 360 can round up to exactly 360.
        return wrapped >= 360.0 ? 0.0 : wrapped;
    }

    double srgb_decode(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

    double srgb_encode(double c)
    {
        return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    }

    unsigned to_byte(double component)
    {
        double scaled = std::round(clamp_unit(component) * 255.0);
        return scaled <= 0 ? 0u : scaled >= 255 ? 255u : static_cast<unsigned>(scaled);
    }

}

std::optional<Color> Color::parse(std::string_view text)
{
    std::string_view trimmed = trim_white_space(text);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '#')
        digits.remove_prefix(1);
    bool all_hex = !digits.empty();
    for (char c : digits)
        all_hex = all_hex && hex_digit_value(c) >= 0;
    if (all_hex) {
        std::array<double, 4> parts { 0, 0, 0, 1 };
        switch (digits.size()) {
        case 3:
        case 4:
            for (size_t i = 0; i < digits.size(); ++i)
                parts[i] = hex_digit_value(digits[i]) / 15.0;
            break;
        case 6:
        case 8:
            for (size_t i = 0; i < digits.size() / 2; ++i)
                parts[i] = (hex_digit_value(digits[2 * i]) * 16 + hex_digit_value(digits[2 * i + 1])) / 255.0;
            break;
        default:
            return std::nullopt;
        }
        return Color { parts[0], parts[1], parts[2], parts[3] };
    }
    auto tokens = process::utf8::split_white_space(trimmed);
    if (tokens.size() != 3 && tokens.size() != 4)
        return std::nullopt;
    std::array<double, 4> parts { 0, 0, 0, 1 };
    for (size_t i = 0; i < tokens.size(); ++i) {
        auto number = parse_number(tokens[i]);
        // A NaN component would poison every later computation with the colour; refuse it.
        if (!number || std::isnan(*number))
            return std::nullopt;
        parts[i] = clamp_unit(*number);
    }
    return Color { parts[0], parts[1], parts[2], parts[3] };
}

Color Color::from_hsl(double hue, double saturation, double lightness, double alpha)
{
    double s = clamp_unit(saturation);
    double l = clamp_unit(lightness);
    if (s == 0.0)
        return { l, l, l, alpha };
    double h = wrap_degrees(hue) / 360.0;
    double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    double p = 2.0 * l - q;
    auto channel = [&](double t) {
        t = std::fmod(t, 1.0);
        if (t < 0)
            t += 1.0;
        if (t < 1.0 / 6.0)
            return p + (q - p) * 6.0 * t;
        if (t < 0.5)
            return q;
        if (t < 2.0 / 3.0)
            return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
        return p;
    };
    return { channel(h + 1.0 / 3.0), channel(h), channel(h - 1.0 / 3.0), alpha };
}

Color Color::from_hsv(double hue, double saturation, double value, double alpha)
{
    double s = clamp_unit(saturation);
    double v = clamp_unit(value);
    double h = wrap_degrees(hue) / 60.0;
    double c = v * s;
    double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    int sector = static_cast<int>(h);
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    double m = v - c;
    return { r + m, g + m, b + m, alpha };
}

OkLab srgb_to_oklab(const Color& color)
{
    double r = srgb_decode(color.red);
    double g = srgb_decode(color.green);
    double b = srgb_decode(color.blue);
    double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {
        0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
        1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
        0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s,
    };
}

Color Color::mix_oklab(const Color& from, const Color& to, double t)
{
    if (t == 0.0)
        return from;
    if (t == 1.0)
        return to;
    OkLab a = srgb_to_oklab(from);
    OkLab b = srgb_to_oklab(to);
    auto lerp = [t](double x, double y) { return x + t * (y - x); };
    double L = lerp(a.l, b.l);
    double A = lerp(a.a, b.a);
    double B = lerp(a.b, b.b);
    double l = L + 0.3963377774 * A + 0.2158037573 * B;
    double m = L - 0.1055613458 * A - 0.0638541728 * B;
    double s = L - 0.0894841775 * A - 1.2914855480 * B;
    l = l * l * l;
    m = m * m * m;
    s = s * s * s;
    auto encode = [](double linear) { return clamp_unit(srgb_encode(std::fmax(linear, 0.0))); };
    return {
        encode(+4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
        encode(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
        encode(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s),
        clamp_unit(lerp(from.alpha, to.alpha)),
    };
}

std::string Color::to_hex() const
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text = "#";
    auto append = [&](double component) {
        unsigned byte = to_byte(component);
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xf]);
    };
    append(red);
    append(green);
    append(blue);
    if (!(alpha >= 1.0))
        append(alpha);
    return text;
}

std::string Color::to_text() const
{
    return shortest_decimal(red) + " " + shortest_decimal(green) + " " + shortest_decimal(blue) + " "
        + shortest_decimal(alpha);
}

std::string shortest_decimal(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)error;
    // Shortest digits in scientific form: [-]d[.ddd]e[+-]xx; expand them without an exponent.
    std::string_view text(buffer, static_cast<size_t>(end - buffer));
    bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    // The decimal point goes after digit number exponent + 1.
    int point = exponent + 1;
    std::string out = negative ? "-" : "";
    if (digits == "0") {
        out += "0";
    } else if (point <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        out += digits;
        out.append(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(point));
        out += ".";
        out += digits.substr(static_cast<size_t>(point));
    }
    return out;
}

}
