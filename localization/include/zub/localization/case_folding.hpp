#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zub::localization {

// Full Unicode case folding of `text`; Turkic rules (I → ı, İ → i) when the tag's first subtag is
// "tr" or "az". Folding can change the length: offsets into the original need translating.
std::string case_map_for_locale(std::string_view tag, std::string_view text);

// Full Unicode lower-casing of `text` in the root locale (a text ICU cannot read comes back as is).
std::string to_lower_case(std::string_view text);

// Byte offsets where words start (letters, numbers, ideographs; dictionary words in scripts
// written without spaces), strictly increasing and always beginning with 0.
std::vector<size_t> word_starts(std::string_view text);

}
