#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

namespace zub::spec {

// Two character positions clamped to the text's character count and put in order (low, high).
std::pair<uint64_t, uint64_t> clamp_selection(uint64_t first, uint64_t second, std::string_view text);

}
