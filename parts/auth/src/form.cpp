#include <zub/auth/form.hpp>

#include <zub/process/utf8.hpp>

namespace zub::auth {

namespace {

    bool unreserved(unsigned char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
    }

}

std::string percent_encode(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string form_encode(const FormPairs& pairs)
{
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty())
            out += '&';
        out += percent_encode(name);
        out += '=';
        out += percent_encode(value);
    }
    return out;
}

std::string append_query(std::string_view url, const FormPairs& pairs)
{
    std::string out(url);
    out += url.find('?') == std::string_view::npos ? '?' : '&';
    out += form_encode(pairs);
    return out;
}

std::optional<std::string> percent_decode_form(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            int high = i + 1 < text.size() ? process::utf8::hex_digit_value(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? process::utf8::hex_digit_value(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            out += char(high << 4 | low);
            i += 2;
        } else {
            out += c;
        }
    }
    if (!process::utf8::is_valid(out))
        return std::nullopt;
    return out;
}

std::optional<FormPair> form_decode_pair(std::string_view piece)
{
    size_t equals = piece.find('=');
    std::string_view name = piece.substr(0, equals);
    std::string_view value = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
    auto decoded_name = percent_decode_form(name);
    auto decoded_value = percent_decode_form(value);
    if (!decoded_name || !decoded_value)
        return std::nullopt;
    return FormPair { std::move(*decoded_name), std::move(*decoded_value) };
}

FormPairs form_pairs(std::string_view text)
{
    FormPairs out;
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view piece = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (piece.empty())
            continue;
        if (auto pair = form_decode_pair(piece))
            out.push_back(std::move(*pair));
    }
    return out;
}

FormPairs query_pairs(std::string_view url)
{
    size_t question = url.find('?');
    if (question == std::string_view::npos)
        return {};
    std::string_view query = url.substr(question + 1);
    return form_pairs(query.substr(0, query.find('#')));
}

}
