#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zub/reactive/result.hpp>
#include <zub/script_protocol/json.hpp>

namespace zub::script {

// The byte count of a memory-size text: a decimal number with an optional fraction and an
// optional unit (none or "b"; "k", "kb", "m", "mb", "g", "gb", "t", "tb" by powers of 1000;
// "kib", "mib", "gib", "tib" by powers of 1024; any letter case), white space allowed around the
// whole and between number and unit. Nothing when the text is no such size, when the size is not
// a whole number of bytes ("1.5B") or when it does not fit 64 bits. The arithmetic is exact.
std::optional<uint64_t> parse_memory_size(std::string_view text);

// A memory size given as a JSON value: a whole number of bytes from 0 to 2^64 - 1, or a text
// read by `parse_memory_size`. Fails with "memory size must be a non-negative whole byte count
// within u64, e.g. 500MB, 1G, or 512MiB" for a text that is no size and with "data did not match
// any variant of untagged enum Input" for any other value.
zub::Result<uint64_t, std::string> decode_memory_size(const Json& value);

}
