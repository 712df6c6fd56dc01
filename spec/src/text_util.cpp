#include <zub/spec/text_util.hpp>

namespace zub::spec {

std::string url_route_part(std::string_view url)
{
    size_t at = url.find("://");
    if (at == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(at + 3));
}

std::string owned_text(std::string_view text) { return std::string(text); }

std::string exact_text(std::string text)
{
    text.shrink_to_fit();
    return text;
}

std::shared_ptr<const std::string> shared_text(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

size_t space_at_front(std::string_view s)
{
    auto b = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    unsigned c = b(0);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D))
        return 1;
    if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0))
        return 2;
    if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) // U+1680
        return 3;
    if (c == 0xE2 && b(1) == 0x80
        && ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
        return 3;
    if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) // U+205F
        return 3;
    if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) // U+3000
        return 3;
    return 0;
}

size_t space_at_back(std::string_view s)
{
    for (size_t len = 1; len <= 3 && len <= s.size(); ++len)
        if (space_at_front(s.substr(s.size() - len)) == len)
            return len;
    return 0;
}

std::string_view trim_space(std::string_view text)
{
    while (size_t n = space_at_front(text))
        text.remove_prefix(n);
    while (size_t n = space_at_back(text))
        text.remove_suffix(n);
    return text;
}

std::string trimmed_text(std::string_view text) { return std::string(trim_space(text)); }

}
