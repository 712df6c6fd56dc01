#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The font files an application ships next to its executable, and their family names.
// Nothing here writes anything or fails loudly: what cannot be found or read is left out.
namespace zub::process {

// The first existing directory of: ZUB_FONT_ROOT, then "../Resources/fonts", "Resources/fonts"
// and "fonts" beside the running executable (symbolic links followed).
std::optional<std::filesystem::path> font_root();

// The regular files (links followed) directly in the font root whose extension is ttf, otf or
// ttc in any ASCII case, sorted by path; empty without a font root.
std::vector<std::filesystem::path> bundled_font_files();

// The family name in a TrueType or OpenType file or collection (first font only): the
// typographic family when present, else the family; none for damaged or unsupported content.
std::optional<std::string> font_family_names(std::span<const uint8_t> content);

// Registers each bundled font file with fontconfig's current configuration as an application
// font; a refused file is logged as "could not register bundled font {path}" and skipped.
// Returns how many files were registered.
size_t register_bundled_fonts();

}
