#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace zub {

namespace detail {
    inline void format_rest(std::ostringstream& out, std::string_view text)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '{') {
                out << '{';
                ++i;
            } else if (text[i] == '}' && i + 1 < text.size() && text[i + 1] == '}') {
                out << '}';
                ++i;
            } else {
                out << text[i];
            }
        }
    }

    template <class First, class... Rest>
    void format_rest(std::ostringstream& out, std::string_view text, const First& first, const Rest&... rest)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '{') {
                out << '{';
                ++i;
            } else if (text[i] == '}' && i + 1 < text.size() && text[i + 1] == '}') {
                out << '}';
                ++i;
            } else if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '}') {
                out << first;
                format_rest(out, text.substr(i + 2), rest...);
                return;
            } else {
                out << text[i];
            }
        }
    }
}

// Replaces each "{}" in `text` with the next argument, printed with operator<<; "{{" and "}}"
// stand for literal braces. Surplus arguments are ignored; surplus placeholders stay as they are.
template <class... Args> std::string format(std::string_view text, const Args&... args)
{
    std::ostringstream out;
    detail::format_rest(out, text, args...);
    return std::move(out).str();
}

}
