#include "url_encoding.hpp"

#include <zub/process/utf8.hpp>

namespace zub::http::url_encoding {

bool in_set(unsigned char c, EncodeSet set)
{
    if (c < 0x20 || c > 0x7e)
        return true;
    auto any_of
        = [c](std::string_view chars) { return chars.find(static_cast<char>(c)) != std::string_view::npos; };
    switch (set) {
    case EncodeSet::C0Control:
        return false;
    case EncodeSet::Fragment:
        return any_of(" \"<>`");
    case EncodeSet::Query:
        return any_of(" \"#<>");
    case EncodeSet::SpecialQuery:
        return any_of(" \"#<>'");
    case EncodeSet::Path:
        return any_of(" \"#<>?`{}");
    case EncodeSet::Userinfo:
        return any_of(" \"#<>?`{}/:;=@[\\]^|");
    }
    return true;
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (in_set(c, set)) {
            out.push_back('%');
            out.push_back(DIGITS[c >> 4]);
            out.push_back(DIGITS[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

std::string percent_decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = process::utf8::hex_digit_value(text[i + 1]);
            int low = process::utf8::hex_digit_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parse_form(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    auto decode = [](std::string_view piece) {
        std::string spaced(piece);
        for (char& c : spaced) {
            if (c == '+')
                c = ' ';
        }
        return process::utf8::decode_lossy(percent_decode(spaced));
    };
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            size_t equals = piece.find('=');
            if (equals == std::string_view::npos)
                pairs.emplace_back(decode(piece), std::string());
            else
                pairs.emplace_back(decode(piece.substr(0, equals)), decode(piece.substr(equals + 1)));
        }
        start = end + 1;
    }
    return pairs;
}

}
