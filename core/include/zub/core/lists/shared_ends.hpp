#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

// How far two sequences agree from their start or from their end, for elements that are equal
// exactly when their bytes are (integers, characters, enumerations, pointers): blocks are compared
// with memcmp (vectorised by the C library) and element by element only inside the block that
// differs.
namespace zub::core {

template <class T>
inline constexpr bool compared_by_bytes = std::is_integral_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>;

namespace detail {
    inline constexpr size_t shared_block_bytes = 4096;
}

// The number of leading elements a[0, n) and b[0, n) share.
template <class T> size_t shared_prefix(const T* a, const T* b, size_t n)
{
    static_assert(compared_by_bytes<T>);
    constexpr size_t block = std::max<size_t>(detail::shared_block_bytes / sizeof(T), 1);
    size_t at = 0;
    while (at < n) {
        size_t k = std::min(block, n - at);
        if (std::memcmp(a + at, b + at, k * sizeof(T)) != 0)
            break;
        at += k;
    }
    while (at < n && a[at] == b[at])
        ++at;
    return at;
}

// The number of trailing elements shared by the n elements that end at `a_end` and at `b_end`.
template <class T> size_t shared_suffix(const T* a_end, const T* b_end, size_t n)
{
    static_assert(compared_by_bytes<T>);
    constexpr size_t block = std::max<size_t>(detail::shared_block_bytes / sizeof(T), 1);
    size_t at = 0;
    while (at < n) {
        size_t k = std::min(block, n - at);
        if (std::memcmp(a_end - at - k, b_end - at - k, k * sizeof(T)) != 0)
            break;
        at += k;
    }
    while (at < n && *(a_end - at - 1) == *(b_end - at - 1))
        ++at;
    return at;
}

}
