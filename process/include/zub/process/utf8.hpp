#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 helpers shared by the text that comes from files, the environment and child processes.
namespace zub::process::utf8 {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid(std::string_view bytes);

// Decodes `bytes`, replacing each maximal ill-formed subsequence by one U+FFFD, the way the
// Unicode standard recommends; well-formed text comes back unchanged.
std::string decode_lossy(std::string_view bytes);

// Reads one code point of well-formed or ill-formed text at `at`, advancing `at` past it. An
// ill-formed subsequence reads as U+FFFD and is skipped whole. Requires at < bytes.size().
char32_t next(std::string_view bytes, size_t& at);

// Appends the UTF-8 form of `code_point` (U+FFFD for a surrogate or a value above U+10FFFF).
void append(std::string& out, char32_t code_point);

// Unicode White_Space.
bool is_white_space(char32_t code_point);

// The pieces of the text between runs of white space (none empty), read as `next` reads it, so
// an ill-formed subsequence never counts as the white space it would spell.
std::vector<std::string_view> split_white_space(std::string_view bytes);

// The text without the white space at either end. It is read as `next` reads it, so an ill-formed
// subsequence comes back as U+FFFD.
std::string trim_white_space(std::string_view bytes);

// The value of one hexadecimal digit of either case, or -1 for any other character.
int hex_digit_value(char c);

}
