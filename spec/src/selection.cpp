#include <zub/spec/font.hpp>
#include <zub/spec/selection.hpp>

#include <algorithm>

namespace zub::spec {

std::pair<uint64_t, uint64_t> clamp_selection(uint64_t first, uint64_t second, std::string_view text)
{
    uint64_t n = count_chars(text);
    first = std::min(first, n);
    second = std::min(second, n);
    return { std::min(first, second), std::max(first, second) };
}

}
