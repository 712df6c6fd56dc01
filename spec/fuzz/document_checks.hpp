#pragma once

#include <zub/process/utf8.hpp>
#include <zub/spec/styled_text.hpp>

#include <cstdlib>

namespace zub::spec::fuzz {

inline bool on_boundary(const std::string& text, uint64_t at)
{
    return at == 0 || at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// Aborts unless the text is UTF-8 and every run is non-empty, inside the text and on character
// boundaries.
inline void check_document(const StyledText& doc)
{
    if (!zub::process::utf8::is_valid(doc.text))
        std::abort();
    for (const TextRun& r : doc.runs)
        if (r.start >= r.end || r.end > doc.text.size() || !on_boundary(doc.text, r.start)
            || !on_boundary(doc.text, r.end))
            std::abort();
    for (const ParagraphRun& r : doc.paragraph_runs)
        if (r.start >= r.end || r.end > doc.text.size() || !on_boundary(doc.text, r.start)
            || !on_boundary(doc.text, r.end))
            std::abort();
}

}
