#pragma once

// What the styled-text codec tests build documents from: the base style they read and write
// against, and a run of attributes over a byte range.

#include <zub/spec/styled_codec.hpp>

namespace zub::spec::styled_runs {

inline const BaseStyle BASE { Font::style(Font::Body), 16 };

inline TextRun run(uint64_t start, uint64_t end, TextAttributes attributes = {})
{
    return { std::move(attributes), start, end };
}

}
