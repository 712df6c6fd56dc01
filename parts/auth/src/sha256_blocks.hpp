#pragma once

#include <cstddef>
#include <cstdint>

// The SHA-256 block function, twice: portable C++ and the x86 SHA extensions.
namespace zub::auth::detail {

extern const std::uint32_t SHA256_ROUND_CONSTANTS[64];

// Runs `count` 64-byte blocks through the eight state words.
void sha256_blocks_portable(std::uint32_t* state, const std::uint8_t* blocks, size_t count);

// The same on the SHA extensions; only to be called when sha256_cpu_supported().
void sha256_blocks_cpu(std::uint32_t* state, const std::uint8_t* blocks, size_t count);
bool sha256_cpu_supported();

}
