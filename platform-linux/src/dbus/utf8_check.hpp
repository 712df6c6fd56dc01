#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include <zub/process/utf8.hpp>

namespace zub::platform::detail {

// Whether `bytes` is well-formed UTF-8. Text on the bus is mostly ASCII, so runs of eight ASCII
// bytes are skipped a word at a time before the full check takes over.
inline bool is_utf8(std::string_view bytes)
{
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if (word & 0x8080808080808080ull)
            break;
        at += 8;
    }
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80)
        ++at;
    return at == bytes.size() || process::utf8::is_valid(bytes.substr(at));
}

}
