#pragma once

#include <zub/spec/styled_text.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The small markdown dialect the pieces display: an incremental block parser and the inline
// parser that turns one block's text into styled text.
namespace zub::spec {

struct MarkdownBlockKind {
    enum class Tag : uint8_t { Paragraph = 0, Heading = 1, CodeBlock = 2, Rule = 3 };
    Tag tag { Tag::Paragraph };
    uint8_t level { 0 }; // Heading: 1..6
    std::string language; // CodeBlock

    friend bool operator==(const MarkdownBlockKind& a, const MarkdownBlockKind& b)
    {
        return a.tag == b.tag && (a.tag != Tag::Heading || a.level == b.level)
            && (a.tag != Tag::CodeBlock || a.language == b.language);
    }
};

// 0 none, 1 bullet, 2 ordered.
enum class ListMarker : uint32_t { None = 0, Bullet = 1, Ordered = 2 };

struct MarkdownBlock {
    std::string text;
    MarkdownBlockKind kind;
    ListMarker marker { ListMarker::None };
    uint32_t number { 0 };
    uint8_t after_blank { 0 };
    uint8_t quote_depth { 0 };
    uint8_t list_depth { 0 };

    friend bool operator==(const MarkdownBlock& a, const MarkdownBlock& b)
    {
        return a.after_blank == b.after_blank && a.quote_depth == b.quote_depth
            && a.list_depth == b.list_depth && a.kind == b.kind && a.text == b.text && a.marker == b.marker
            && (a.marker != ListMarker::Ordered || a.number == b.number);
    }
};

struct ResumePoint {
    uint64_t offset { 0 };
    uint64_t block_count { 0 };
    uint8_t after_blank { 0 };
    // The list ordinal counters at that line: a list item after the point continues numbering
    // exactly as it would in a parse of the whole text.
    std::vector<uint32_t> counters;
};

// What a markdown view keeps between calls: the previous text, its blocks and the line starts
// where parsing can restart with nothing open.
struct MarkdownDocument {
    std::string source;
    std::vector<MarkdownBlock> blocks;
    std::vector<ResumePoint> resume_points;
};

// Parses `text` into the document's blocks, re-parsing only from the last resume point at or
// before the first changed byte; answers the index of the first block that differs from before
// (the block count when nothing changed).
uint64_t render_markdown(MarkdownDocument& document, std::string_view text);

// The text with inline markup removed, with runs for strong, emphasis, code, strikethrough and
// links in `base`. Constructs that do not complete stay literal.
StyledText parse_inline_markdown(std::string_view text, const Font& base);
// The same, keeping the caller's runs: their byte ranges, given over `text`, are carried over to
// the text without markup, and where they meet the markup's own runs the markup's strong,
// emphasis, code, strikethrough and link styling is laid over the caller's attributes. The
// caller's runs must be valid against `text` (ascending, non-overlapping, on character bounds).
StyledText parse_inline_markdown(std::string_view text, const Font& base, const std::vector<TextRun>& runs);

}
