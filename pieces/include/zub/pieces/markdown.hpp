#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zub/pieces/piece.hpp>
#include <zub/pieces/text.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/color.hpp>
#include <zub/spec/font.hpp>
#include <zub/spec/markdown.hpp>

// The markdown view: a column with one row per markdown block (paragraph, heading, code block,
// rule), with list markers, quote bars and the space above each block. A dynamic text is followed
// incrementally: the parser reports the first block that may have changed, blocks before it are
// not touched, a block whose layout stays the same keeps its nodes and only has its block signal
// written, and from the first block whose layout changed on every row is built again.
namespace zub::pieces {

// What a code block's header accessory can read of its block. Both reads are tracked, so a
// binding that uses them follows later updates of the block.
class CodeBlockHandle {
public:
    explicit CodeBlockHandle(zub::reactive::Signal<zub::spec::MarkdownBlock> block)
        : m_block(block)
    {
    }
    // The code text.
    std::string code() const;
    // The block's language; empty when it has none or is not a code block.
    std::string language() const;

private:
    zub::reactive::Signal<zub::spec::MarkdownBlock> m_block;
};

using MarkdownLinkHandler = std::shared_ptr<const std::function<void(const std::string&)>>;
using CodeAccessory = std::shared_ptr<const std::function<BoxedPiece(const CodeBlockHandle&)>>;
using BlockIdFunction = std::shared_ptr<const std::function<std::string(size_t)>>;

// The look of a view, made once at build and shared by the view, its update effect and every
// block it builds.
struct MarkdownStyle {
    // Paragraphs, code text and list markers.
    zub::spec::Font font { zub::spec::Font::style(zub::spec::Font::Body) };
    // Paragraph, heading and code labels; a dynamic colour source is shared by all of them.
    std::optional<ValueSource<zub::spec::Color>> color;
    // The space above a block (none above the first, a third of it inside a tight list, one and
    // a half times it above a heading of level 1 or 2).
    double block_spacing { 12.0 };
    // Receives the targets of links in the blocks; without one the link rule applies.
    MarkdownLinkHandler link_handler;
    // A piece placed at the end of every code block's header row (a header row is then always
    // shown).
    CodeAccessory code_accessory;
    // The element id of the label of the block at an index (0-based, counting every block).
    BlockIdFunction block_id;
    bool selectable { true };
};

enum class MarkdownBlockCode : uint8_t { Paragraph = 0, Heading = 1, Code = 2, Rule = 3 };

// Everything about a block that its row is built from once. A block whose key stays the same
// keeps its row, whatever its text becomes.
struct BlockLayoutKey {
    zub::spec::ListMarker marker { zub::spec::ListMarker::None };
    uint32_t number { 0 };
    double spacing { 0.0 };
    MarkdownBlockCode kind { MarkdownBlockCode::Paragraph };
    // A heading's level; for a code block 1 when it shows a header row.
    uint8_t detail { 0 };
    uint8_t quote_depth { 0 };
    uint8_t list_depth { 0 };
};

// Whether a row built for `built` can show a block with the key `next`: the depths, the spacing
// (exactly; a NaN never matches), the kind, the detail of headings and code blocks, the marker,
// and the number of an ordered marker are equal.
bool same_layout(const BlockLayoutKey& built, const BlockLayoutKey& next);

// The key of block `index` of `blocks`, under the given base spacing; `code_accessory` says
// whether every code block shows a header row.
BlockLayoutKey block_layout_key(const std::vector<zub::spec::MarkdownBlock>& blocks, size_t index,
    double block_spacing, bool code_accessory);

// The settings of one block label.
struct BlockLabelStyle {
    zub::spec::Font font;
    bool markup { false };
    bool monospaced { false };
    bool bold { false };
};

class Markdown final : public Piece {
public:
    explicit Markdown(TextArg text)
        : m_text(std::move(text.source))
    {
    }

    Markdown&& font(zub::spec::Font font) &&;
    Markdown&& color(ValueSource<zub::spec::Color> color) &&;
    Markdown&& block_spacing(double spacing) &&;
    Markdown&& on_link(std::function<void(const std::string&)> handler) &&;
    Markdown&& code_accessory(std::function<BoxedPiece(const CodeBlockHandle&)> accessory) &&;
    Markdown&& block_id(std::function<std::string(size_t)> id) &&;
    Markdown&& selectable(bool selectable) &&;

    // The column holding the blocks.
    NodeId build(NodeId parent) override;

    // The row of one block: quote bars, the list marker and the block's own piece.
    static BoxedPiece block_piece(std::shared_ptr<const MarkdownStyle> style, const BlockLayoutKey& key,
        zub::reactive::Signal<zub::spec::MarkdownBlock> block, size_t index);
    // One label of a block's text (paragraphs, headings, code), following its block signal.
    static BoxedPiece block_label(std::shared_ptr<const MarkdownStyle> style,
        zub::reactive::Signal<zub::spec::MarkdownBlock> block, size_t index, const BlockLabelStyle& label);
    // The block's text, read tracked from its signal.
    static TextSource block_text(zub::reactive::Signal<zub::spec::MarkdownBlock> block);

private:
    TextSource m_text;
    MarkdownStyle m_style;
    bool m_built { false };
};

inline Markdown markdown(TextArg text) { return Markdown(std::move(text)); }

}
