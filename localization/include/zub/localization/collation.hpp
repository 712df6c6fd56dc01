#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Sorting texts the way a locale orders them. Each thread keeps one collator per locale text,
// created on first use; a locale that names no supported locale is remembered as such and sorts
// by code point.
namespace zub::localization {

// Sorts the texts by the locale's collation (tertiary strength: case and accents break ties after
// the letters), or by code point when the text is not a locale identifier. Never fails.
void sort_by_locale(std::string_view locale, std::vector<std::string>& texts);

// How many collators this thread has tried to create: once per distinct locale text, whether or
// not the creation succeeded.
uint64_t collator_creations();

}
