#include <string>
#include <utility>
#include <vector>

#include <zub/pieces/containers.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/markdown.hpp>

namespace zub::pieces {

using zub::reactive::Signal;
using zub::spec::Font;
using zub::spec::ListMarker;
using zub::spec::MarkdownBlock;

namespace {

    // Indentation of one list level.
    constexpr double LIST_INDENT = 30.0;
    constexpr double MARKER_MIN_WIDTH = 22.0;
    constexpr double ROW_SPACING = 8.0;
    constexpr double CODE_PADDING = 12.0;
    constexpr double CODE_CORNER_RADIUS = 10.0;
    constexpr double CODE_LINE_SPACING = 4.0;

    Font heading_font(uint8_t level)
    {
        switch (level) {
        case 1:
            return Font::style(Font::Title);
        case 2:
            return Font::style(Font::Title2);
        case 3:
            return Font::style(Font::Title3);
        case 4:
            return Font::style(Font::Headline);
        case 5:
            return Font::style(Font::Subheadline);
        default:
            return Font::style(Font::Footnote);
        }
    }

    BoxedPiece code_piece(const std::shared_ptr<const MarkdownStyle>& style, const BlockLayoutKey& key,
        Signal<MarkdownBlock> block, size_t index)
    {
        std::vector<BoxedPiece> lines;
        if (key.detail == 1) {
            CodeBlockHandle handle(block);
            std::vector<BoxedPiece> header;
            header.push_back(boxed(Label(TextSource::dynamic([handle] { return handle.language(); }))
                                       .font(Font::style(Font::Caption))
                                       .dimmed()));
            header.push_back(boxed(spacer()));
            if (style->code_accessory)
                if (BoxedPiece accessory = (*style->code_accessory)(handle))
                    header.push_back(std::move(accessory));
            lines.push_back(boxed(row_of(std::move(header)).spacing(0.0).alignment(CrossAlignment::Centre)));
        }
        lines.push_back(
            Markdown::block_label(style, block, index, BlockLabelStyle { style->font, false, true, false }));
        return Decorated(
            boxed(column_of(std::move(lines)).spacing(CODE_LINE_SPACING).alignment(CrossAlignment::Start)))
            .padding(CODE_PADDING)
            .surface(SurfaceStyle::Card, CODE_CORNER_RADIUS)
            .into_piece();
    }

    BoxedPiece kind_piece(const std::shared_ptr<const MarkdownStyle>& style, const BlockLayoutKey& key,
        Signal<MarkdownBlock> block, size_t index)
    {
        switch (key.kind) {
        case MarkdownBlockCode::Paragraph:
            return Markdown::block_label(
                style, block, index, BlockLabelStyle { style->font, true, false, false });
        case MarkdownBlockCode::Heading: {
            BoxedPiece text = Markdown::block_label(style, block, index,
                BlockLabelStyle { heading_font(key.detail), true, false, key.detail >= 5 });
            return Decorated(std::move(text)).accessibility_heading(key.detail).into_piece();
        }
        case MarkdownBlockCode::Code:
            return code_piece(style, key, std::move(block), index);
        case MarkdownBlockCode::Rule:
            break;
        }
        return boxed(divider(false));
    }

    std::string marker_text(const BlockLayoutKey& key)
    {
        if (key.marker == ListMarker::Bullet)
            return "\u2022";
        return std::to_string(key.number) + ".";
    }

}

TextSource Markdown::block_text(Signal<MarkdownBlock> block)
{
    return TextSource::dynamic(
        [block] { return block.with([](const MarkdownBlock& now) { return now.text; }); });
}

BoxedPiece Markdown::block_label(std::shared_ptr<const MarkdownStyle> style, Signal<MarkdownBlock> block,
    size_t index, const BlockLabelStyle& settings)
{
    Label text(block_text(std::move(block)));
    std::move(text).font(settings.font);
    if (settings.markup)
        std::move(text).markup();
    if (settings.monospaced)
        std::move(text).monospace();
    if (settings.bold)
        std::move(text).weight(zub::spec::FontWeight::Bold);
    if (style->color)
        std::move(text).color(*style->color);
    if (style->link_handler)
        std::move(text).on_link(style->link_handler);
    Decorated decorated(boxed(std::move(text)));
    if (style->selectable)
        std::move(decorated).selectable();
    if (style->block_id)
        std::move(decorated).hook(element_id_hook(ElementKey::owned((*style->block_id)(index))));
    return std::move(decorated).into_piece();
}

BoxedPiece Markdown::block_piece(std::shared_ptr<const MarkdownStyle> style, const BlockLayoutKey& key,
    Signal<MarkdownBlock> block, size_t index)
{
    std::vector<BoxedPiece> items;
    for (uint8_t level = 0; level < key.quote_depth; ++level)
        items.push_back(boxed(divider(true)));
    bool has_marker = key.marker != ListMarker::None;
    if (has_marker) {
        double indent = key.list_depth == 0 ? 0.0 : (key.list_depth - 1) * LIST_INDENT;
        items.push_back(Decorated(boxed(Label(marker_text(key)).font(style->font).dimmed()))
                            .min_width(MARKER_MIN_WIDTH)
                            .padding(EdgeInsets { key.spacing, indent, 0.0, 0.0 })
                            .into_piece());
    }
    double lead = has_marker ? 0.0 : key.list_depth * LIST_INDENT;
    items.push_back(Decorated(kind_piece(style, key, std::move(block), index))
                        .padding(EdgeInsets { key.spacing, lead, 0.0, 0.0 })
                        .flex(FlexAxis::Horizontal)
                        .into_piece());
    return boxed(OverflowRow(Overflow::None, std::move(items))
                     .spacing(ROW_SPACING)
                     .alignment(has_marker ? CrossAlignment::Baseline : CrossAlignment::Start));
}

}
