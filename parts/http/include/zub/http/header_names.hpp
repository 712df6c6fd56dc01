#pragma once

#include <string_view>

namespace zub::http {

// Whether the header name is "content-encoding", ASCII letters compared without case.
inline bool is_content_encoding(std::string_view name)
{
    constexpr std::string_view WANTED = "content-encoding";
    if (name.size() != WANTED.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != WANTED[i])
            return false;
    }
    return true;
}

}
