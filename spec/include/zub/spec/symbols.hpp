#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The 58 built-in symbols (24 × 24 glyphs drawn with the even-odd rule) and named vector symbols.
namespace zub::spec {

inline constexpr uint8_t BUILTIN_SYMBOL_COUNT = 58;

// "Add", "Remove", … "History"; empty for ids past the set.
std::string_view builtin_symbol_name(uint8_t id);

// The glyph's SVG path data; none for Text (53), for Tabs, Book and History, and past the set.
std::optional<std::string_view> builtin_symbol_path_data(uint8_t id);

// A complete SVG document of the glyph, without size or fill, so renderers can tint it.
std::optional<std::string> builtin_symbol_svg(uint8_t id);

// A file holding builtin_symbol_svg, cached as "<Name>.svg" in the "zub-symbols" folder of the
// user's cache directory (never a shared temporary folder); an existing regular file is trusted.
std::optional<std::filesystem::path> builtin_symbol_file(uint8_t id);

// The folder of the cached symbol files: "zub-symbols" in the user's cache directory.
std::optional<std::filesystem::path> symbol_cache_dir();

// The SVG file of a named symbol under ZUB_VECTOR_SVG_ROOT and the vector folders beside the
// program; a missing "__light" / "__bold" variant falls back to the plain glyph.
std::optional<std::filesystem::path> vector_symbol_path(std::string_view name);
std::optional<std::filesystem::path> vector_symbol_path_from(
    std::string_view name, const std::optional<std::filesystem::path>& program_dir);

}
