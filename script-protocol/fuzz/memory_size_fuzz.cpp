// Memory-size texts of any bytes, checked against a second reading done in decimal digit strings:
// both agree on which texts are sizes and on their byte counts.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <zub/process/utf8.hpp>
#include <zub/script_protocol/memory_size.hpp>

using namespace zub::script;

namespace {

// Decimal digit strings without leading zeros ("0" for zero).
std::string normalized(std::string digits)
{
    size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

std::string times_small(const std::string& digits, uint64_t factor)
{
    std::string out;
    unsigned __int128 carry = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        unsigned __int128 product = static_cast<unsigned __int128>(digits[i] - '0') * factor + carry;
        out += static_cast<char>('0' + static_cast<int>(product % 10));
        carry = product / 10;
    }
    while (carry) {
        out += static_cast<char>('0' + static_cast<int>(carry % 10));
        carry /= 10;
    }
    std::reverse(out.begin(), out.end());
    return normalized(out);
}

std::optional<uint64_t> reference(std::string_view text)
{
    namespace utf8 = zub::process::utf8;
    if (!utf8::is_valid(text))
        return std::nullopt; // the unit would hold a byte that is no letter
    std::string trimmed = utf8::trim_white_space(text);
    text = trimmed;
    size_t split = 0;
    while (
        split < text.size() && (std::isdigit(static_cast<unsigned char>(text[split])) || text[split] == '.'))
        ++split;
    std::string number(text.substr(0, split));
    std::string unit = utf8::trim_white_space(text.substr(split));
    std::transform(unit.begin(), unit.end(), unit.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    uint64_t multiplier = unit.empty() || unit == "b" ? 1
        : unit == "k" || unit == "kb"                 ? 1000
        : unit == "m" || unit == "mb"                 ? 1000000
        : unit == "g" || unit == "gb"                 ? 1000000000
        : unit == "t" || unit == "tb"                 ? 1000000000000
        : unit == "kib"                               ? uint64_t(1) << 10
        : unit == "mib"                               ? uint64_t(1) << 20
        : unit == "gib"                               ? uint64_t(1) << 30
        : unit == "tib"                               ? uint64_t(1) << 40
                                                      : 0;
    if (multiplier == 0)
        return std::nullopt;
    size_t point = number.find('.');
    std::string whole = number.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : number.substr(point + 1);
    if (whole.empty()
        || (point != std::string::npos && (fraction.empty() || fraction.find('.') != std::string::npos)))
        return std::nullopt;
    if (fraction.size() > 38)
        return std::nullopt; // 10^39 does not fit the 128 bits the reading works in
    std::string product = times_small(whole + fraction, multiplier);
    // The digits of the scaled value must fit 128 bits as the reading's arithmetic requires.
    if (product.size() > 39 || (product.size() == 39 && product > "340282366920938463463374607431768211455"))
        return std::nullopt;
    if (fraction.size() >= product.size()) {
        if (product != "0")
            return std::nullopt;
        return 0;
    }
    std::string bytes = product.substr(0, product.size() - fraction.size());
    if (product.substr(product.size() - fraction.size()).find_first_not_of('0') != std::string::npos)
        return std::nullopt;
    bytes = normalized(bytes);
    if (bytes.size() > 20 || (bytes.size() == 20 && bytes > "18446744073709551615"))
        return std::nullopt;
    return std::stoull(bytes);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto bytes = parse_memory_size(text);
    if (bytes != reference(text))
        abort();
    auto decoded = decode_memory_size(Json(std::string(text)));
    if (bytes ? !decoded || *decoded != *bytes : bool(decoded))
        abort();
    return 0;
}
