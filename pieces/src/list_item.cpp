#include <zub/pieces/list_item.hpp>

#include <zub/core/environment/native_support.hpp>
#include <zub/core/tree/accessors.hpp>
#include <zub/pieces/binding.hpp>
#include <zub/pieces/conditional.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/decorators.hpp>
#include <zub/pieces/image.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/reactive/untrack.hpp>
#include <zub/spec/host_props.hpp>
#include <zub/spec/symbols.hpp>

namespace zub::pieces {

using zub::core::NativeTree;
using zub::core::PropsValue;
using zub::spec::Color;
using zub::spec::ListItemUpdate;

namespace {
    struct SameColor {
        bool operator()(const Color& a, const Color& b) const { return a == b; }
    };

    void send(NodeId node, ListItemUpdate update)
    {
        zub::core::with_tree_update_node(node, std::move(update));
    }

    ListItemUpdate text_update(ListItemUpdate::Tag tag, std::string text)
    {
        ListItemUpdate update;
        update.tag = tag;
        update.text = std::move(text);
        return update;
    }

    ListItemUpdate symbol_update(const ResolvedSymbol& symbol)
    {
        ListItemUpdate update;
        update.tag = ListItemUpdate::Tag::Symbol;
        if (const uint8_t* id = std::get_if<uint8_t>(&symbol))
            update.symbol = *id;
        else if (const std::string* name = std::get_if<std::string>(&symbol))
            update.text = *name;
        return update;
    }

    void put_symbol(zub::spec::ListItemProps& props, const ResolvedSymbol& symbol)
    {
        symbol_update(symbol).apply_to(props);
    }

    // A text part: bound when it follows a closure.
    void bind_text(NodeId node, const TextSource& source, std::string initial, ListItemUpdate::Tag tag)
    {
        if (!source.is_dynamic())
            return;
        bind_seeded<std::string>(
            std::move(initial), [source] { return source.evaluate(); },
            [node, tag](const std::string& text) { send(node, text_update(tag, text)); });
    }

    // The name a portable row's image shows for a symbol.
    std::string symbol_name(const ResolvedSymbol& symbol)
    {
        if (const uint8_t* id = std::get_if<uint8_t>(&symbol))
            return std::string(zub::spec::builtin_symbol_name(*id));
        if (const std::string* name = std::get_if<std::string>(&symbol))
            return *name;
        return {};
    }
}

ResolvedSymbol resolve_symbol(const SymbolSource& source, bool track)
{
    if (const uint8_t* id = std::get_if<uint8_t>(&source))
        return *id;
    if (const std::string* name = std::get_if<std::string>(&source))
        return *name;
    if (const SymbolClosure* closure = std::get_if<SymbolClosure>(&source))
        return track ? (**closure)() : zub::reactive::untrack([&] { return (**closure)(); });
    return std::monostate {};
}

NodeId ListItem::build(NodeId parent)
{
    if (std::exchange(m_built, true))
        panic_built_twice("ListItem");
    bool native = zub::core::with_tree_call(&NativeTree::native_support, zub::core::Cap::ListItem)
        == zub::core::Support::Native;
    return native ? build_native(parent) : build_portable(parent);
}

NodeId ListItem::build_native(NodeId parent)
{
    zub::spec::ListItemProps props;
    props.title = m_title.evaluate_untracked();
    props.subtitle = m_subtitle ? m_subtitle->evaluate_untracked() : std::string();
    props.detail = m_trailing ? m_trailing->evaluate_untracked() : std::string();
    ResolvedSymbol symbol = resolve_symbol(m_symbol, false);
    put_symbol(props, symbol);
    if (m_tint)
        props.tint = m_tint->evaluate_untracked();
    if (m_checked)
        props.checked = m_checked->evaluate_untracked();
    zub::core::LayoutTraits traits;
    traits.expand_width = true;
    traits.flush_row = true;
    zub::spec::ListItemProps shown = props;
    NodeId node = zub::core::append_new_text_node(
        parent, "zub.list_item", PropsValue::make(std::move(props)), traits);

    bind_text(node, m_title, shown.title, ListItemUpdate::Tag::Title);
    if (m_subtitle)
        bind_text(node, *m_subtitle, shown.subtitle, ListItemUpdate::Tag::Subtitle);
    if (m_trailing)
        bind_text(node, *m_trailing, shown.detail, ListItemUpdate::Tag::Trailing);
    if (std::holds_alternative<SymbolClosure>(m_symbol)) {
        bind_seeded<ResolvedSymbol>(
            std::move(symbol), [source = m_symbol] { return resolve_symbol(source, true); },
            [node](const ResolvedSymbol& now) { send(node, symbol_update(now)); });
    }
    if (m_tint && m_tint->is_dynamic()) {
        bind_seeded<Color>(
            *shown.tint, [source = *m_tint] { return source.evaluate(); },
            [node](const Color& tint) {
                ListItemUpdate update;
                update.tag = ListItemUpdate::Tag::Tint;
                update.tint = tint;
                send(node, std::move(update));
            },
            SameColor {});
    }
    if (m_checked && m_checked->is_dynamic()) {
        bind_seeded<bool>(
            *shown.checked, [source = *m_checked] { return source.evaluate(); },
            [node](bool checked) {
                ListItemUpdate update;
                update.tag = ListItemUpdate::Tag::Checked;
                update.checked = checked;
                send(node, std::move(update));
            });
    }
    return node;
}

NodeId ListItem::build_portable(NodeId parent)
{
    std::vector<BoxedPiece> parts;
    if (!std::holds_alternative<std::monostate>(m_symbol)) {
        ValueSource<std::string> name = std::holds_alternative<SymbolClosure>(m_symbol)
            ? ValueSource<std::string>::dynamic(
                [source = m_symbol] { return symbol_name(resolve_symbol(source, true)); })
            : ValueSource<std::string>(symbol_name(resolve_symbol(m_symbol, false)));
        SymbolImage image = symbol_image(std::move(name));
        if (m_tint)
            image = std::move(image).tint(*m_tint);
        parts.push_back(Decorated(boxed(std::move(image))).frame(20.0, 20.0).into_piece());
    }
    std::vector<BoxedPiece> texts;
    texts.push_back(boxed(label(std::move(m_title))));
    if (m_subtitle)
        texts.push_back(boxed(label(std::move(*m_subtitle)).dimmed()));
    parts.push_back(boxed(column_of(std::move(texts)).spacing(2.0)));
    if (m_trailing)
        parts.push_back(boxed(label(std::move(*m_trailing)).dimmed()));
    ValueSource<bool> checked = m_checked ? std::move(*m_checked) : ValueSource<bool>(false);
    parts.push_back(boxed(show_if([checked] { return checked.evaluate(); },
        [] {
            return Decorated(
                boxed(symbol_image(std::string(zub::spec::builtin_symbol_name(CHECK_MARK_SYMBOL)))))
                .frame(16.0, 16.0)
                .into_piece();
        })));
    return Decorated(boxed(row_of(std::move(parts)).spacing(12.0))).build(parent);
}

}
