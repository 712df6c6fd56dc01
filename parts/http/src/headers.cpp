#include <zub/http/headers.hpp>

#include <algorithm>

namespace zub::http {

namespace {
    char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}

bool eq_ignore_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lower(c);
    return out;
}

std::optional<std::string_view> find_header(const Headers& headers, std::string_view name)
{
    for (const auto& [key, value] : headers) {
        if (eq_ignore_ascii_case(key, name))
            return std::string_view(value);
    }
    return std::nullopt;
}

bool has_header(const Headers& headers, std::string_view name)
{
    return find_header(headers, name).has_value();
}

void remove_headers(Headers& headers, std::string_view name)
{
    std::erase_if(headers, [&](const auto& header) { return eq_ignore_ascii_case(header.first, name); });
}

bool has_line_break_or_nul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool is_secret_header(std::string_view name)
{
    return eq_ignore_ascii_case(name, "authorization") || eq_ignore_ascii_case(name, "proxy-authorization")
        || eq_ignore_ascii_case(name, "cookie") || eq_ignore_ascii_case(name, "set-cookie");
}

}
