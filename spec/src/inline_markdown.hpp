#pragma once

#include <zub/spec/styled_text.hpp>

#include <string_view>

#include "attribute_sets.hpp"

namespace zub::spec {

// parse_inline_markdown, with the runs' attributes shared through `sets`: the markdown reader
// parses line by line and keeps one collection of sets for the whole document.
StyledText parse_inline_markdown_shared(
    std::string_view text, const Font& base, attribute_sets::AttributeSets<TextAttributes>& sets);

}
