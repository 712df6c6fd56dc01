#include <string_view>
#include <utility>

#include <zub/core/layout/node_layouts.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/markdown.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/untrack.hpp>

namespace zub::pieces {

using zub::reactive::Scope;
using zub::reactive::ScopeKey;
using zub::reactive::Signal;
using zub::spec::ListMarker;
using zub::spec::MarkdownBlock;
using zub::spec::MarkdownBlockKind;

bool same_layout(const BlockLayoutKey& built, const BlockLayoutKey& next)
{
    if (built.quote_depth != next.quote_depth || built.list_depth != next.list_depth
        || built.spacing != next.spacing || built.kind != next.kind || built.marker != next.marker)
        return false;
    if ((built.kind == MarkdownBlockCode::Heading || built.kind == MarkdownBlockCode::Code)
        && built.detail != next.detail)
        return false;
    return built.marker != ListMarker::Ordered || built.number == next.number;
}

BlockLayoutKey block_layout_key(
    const std::vector<MarkdownBlock>& blocks, size_t index, double block_spacing, bool code_accessory)
{
    const MarkdownBlock& block = blocks.at(index);
    BlockLayoutKey key;
    key.marker = block.marker;
    key.number = block.number;
    key.quote_depth = block.quote_depth;
    key.list_depth = block.list_depth;
    switch (block.kind.tag) {
    case MarkdownBlockKind::Tag::Paragraph:
        key.kind = MarkdownBlockCode::Paragraph;
        break;
    case MarkdownBlockKind::Tag::Heading:
        key.kind = MarkdownBlockCode::Heading;
        key.detail = block.kind.level;
        break;
    case MarkdownBlockKind::Tag::CodeBlock:
        key.kind = MarkdownBlockCode::Code;
        key.detail = (code_accessory || !block.kind.language.empty()) ? 1 : 0;
        break;
    case MarkdownBlockKind::Tag::Rule:
        key.kind = MarkdownBlockCode::Rule;
        break;
    }
    if (index == 0)
        key.spacing = 0.0;
    else if (block.list_depth != 0 && !block.after_blank && blocks[index - 1].list_depth != 0)
        key.spacing = block_spacing / 3.0; // a tight list, headings included
    else if (key.kind == MarkdownBlockCode::Heading && (key.detail == 1 || key.detail == 2))
        key.spacing = block_spacing * 1.5;
    else
        key.spacing = block_spacing;
    return key;
}

std::string CodeBlockHandle::code() const
{
    return m_block.with([](const MarkdownBlock& block) { return block.text; });
}

std::string CodeBlockHandle::language() const
{
    return m_block.with([](const MarkdownBlock& block) {
        return block.kind.tag == MarkdownBlockKind::Tag::CodeBlock ? block.kind.language : std::string();
    });
}

namespace {

    // One shown block: the key its row was built for, the signal its labels read, the scope that
    // owns the row's bindings and the row's node.
    struct BlockEntry {
        BlockLayoutKey key;
        Signal<MarkdownBlock> block;
        ScopeKey scope;
        NodeId node;
    };

    // What the build and the update effect share.
    struct MarkdownView {
        NodeId host;
        std::shared_ptr<const MarkdownStyle> style;
        ScopeKey owner;
        zub::core::BorrowCell<zub::spec::MarkdownDocument> document;
        zub::core::BorrowCell<std::vector<BlockEntry>> blocks;

        void render(std::string_view text)
        {
            if (!zub::core::with_tree_call(&zub::core::NativeTree::contains_node, host))
                return;
            uint64_t first;
            {
                auto document_now = document.borrow_mut();
                first = zub::spec::render_markdown(*document_now, text);
            }
            auto parsed = document.borrow();
            auto shown = blocks.borrow_mut();
            const std::vector<MarkdownBlock>& next = parsed->blocks;
            bool code_header = bool(style->code_accessory);
            for (size_t i = first; i < next.size(); ++i) {
                BlockLayoutKey key = block_layout_key(next, i, style->block_spacing, code_header);
                if (i < shown->size() && same_layout((*shown)[i].key, key)) {
                    const BlockEntry& entry = (*shown)[i];
                    bool changed = entry.block.with_untracked(
                        [&](const MarkdownBlock& now) { return !(now == next[i]); });
                    if (changed)
                        entry.block.set(next[i]);
                    continue;
                }
                remove_from(*shown, i);
                shown->push_back(build_block(key, next[i], i));
            }
            remove_from(*shown, next.size());
        }

        // Drops the entries from `index` on, in order: each row's scope goes before its nodes.
        static void remove_from(std::vector<BlockEntry>& shown, size_t index)
        {
            if (index >= shown.size())
                return;
            std::vector<BlockEntry> removed(std::make_move_iterator(shown.begin() + std::ptrdiff_t(index)),
                std::make_move_iterator(shown.end()));
            shown.resize(index);
            for (const BlockEntry& entry : removed) {
                Scope::dispose(entry.scope);
                zub::core::with_tree_call(&zub::core::NativeTree::remove_node, entry.node);
            }
        }

        BlockEntry build_block(const BlockLayoutKey& key, const MarkdownBlock& block, size_t index)
        {
            ScopeKey scope = zub::reactive::with_scope(owner, [] { return Scope::new_child(); });
            return zub::reactive::with_scope(scope, [&] {
                Signal<MarkdownBlock> signal = Signal<MarkdownBlock>::create(block);
                NodeId node = build_piece(Markdown::block_piece(style, key, signal, index), host);
                return BlockEntry { key, signal, scope, node };
            });
        }
    };

    NodeId build_host(const std::shared_ptr<MarkdownView>& view, const TextSource& text, NodeId column)
    {
        // A transparent holder: the column lays the block rows out as its own items.
        zub::core::LayoutTraits traits;
        traits.is_transparent = true;
        view->host = zub::core::append_new_layout_node(
            column, std::make_shared<zub::core::PlainContainerLayout>(), traits);
        view->owner = zub::reactive::current_scope();
        view->render(text.evaluate_untracked());
        if (text.is_dynamic()) {
            zub::reactive::Effect::create_in_phase(
                [view, text, recorded = false]() mutable {
                    std::string now = text.evaluate();
                    if (!std::exchange(recorded, true))
                        return; // the build rendered this text; the first run records what it reads
                    zub::reactive::untrack([&] { view->render(now); });
                },
                1);
        }
        return view->host;
    }

}

Markdown&& Markdown::font(zub::spec::Font font) &&
{
    m_style.font = std::move(font);
    return std::move(*this);
}
Markdown&& Markdown::color(ValueSource<zub::spec::Color> color) &&
{
    m_style.color = std::move(color);
    return std::move(*this);
}
Markdown&& Markdown::block_spacing(double spacing) &&
{
    m_style.block_spacing = spacing;
    return std::move(*this);
}
Markdown&& Markdown::on_link(std::function<void(const std::string&)> handler) &&
{
    m_style.link_handler
        = std::make_shared<const std::function<void(const std::string&)>>(std::move(handler));
    return std::move(*this);
}
Markdown&& Markdown::code_accessory(std::function<BoxedPiece(const CodeBlockHandle&)> accessory) &&
{
    m_style.code_accessory
        = std::make_shared<const std::function<BoxedPiece(const CodeBlockHandle&)>>(std::move(accessory));
    return std::move(*this);
}
Markdown&& Markdown::block_id(std::function<std::string(size_t)> id) &&
{
    m_style.block_id = std::make_shared<const std::function<std::string(size_t)>>(std::move(id));
    return std::move(*this);
}
Markdown&& Markdown::selectable(bool selectable) &&
{
    m_style.selectable = selectable;
    return std::move(*this);
}

NodeId Markdown::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("Markdown");
    auto view = std::make_shared<MarkdownView>();
    view->style = std::make_shared<const MarkdownStyle>(std::move(m_style));
    std::vector<BoxedPiece> content;
    content.push_back(make_piece(
        [view, text = std::move(m_text)](NodeId column) { return build_host(view, text, column); }));
    return column_of(std::move(content)).spacing(0.0).alignment(CrossAlignment::Start).build(parent);
}

}
