#pragma once

#include <string>
#include <utility>
#include <vector>

#include <zub/spec/styled_text.hpp>

namespace zub::spec {

// What the HTML and RTF readers end with: their text without its last line end, the character runs
// they collected resolved over the base style, and their paragraph runs, normalised.
inline StyledText reader_document(std::string text, std::vector<TextRun> runs, const BaseStyle& base,
    std::vector<ParagraphRun> paragraph_runs)
{
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    StyledText doc;
    doc.text = std::move(text);
    doc.runs = StyledText::from_runs(std::move(runs), base);
    doc.paragraph_runs = std::move(paragraph_runs);
    doc.normalize();
    return doc;
}

}
