#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <zub/pieces/piece.hpp>
#include <zub/pieces/text.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/spec/color.hpp>

// The standard row of a list or settings page: a title, an optional subtitle under it, an optional
// trailing value, an optional leading symbol with an optional tint and an optional check mark. A
// backend with list rows of its own shows it as one "zub.list_item" node; another gets a row
// composed of labels and images.
namespace zub::pieces {

// A leading symbol: none, a built-in symbol (its id), a named one, or a closure naming one.
using SymbolClosure = std::shared_ptr<const std::function<std::string()>>;
using SymbolSource = std::variant<std::monostate, uint8_t, std::string, SymbolClosure>;
// What a symbol source stands for now: none, a built-in id or a name.
using ResolvedSymbol = std::variant<std::monostate, uint8_t, std::string>;

// The symbol now; a closure is called tracked only when `track` says so.
ResolvedSymbol resolve_symbol(const SymbolSource& source, bool track);

// The mark a checked portable row shows.
inline constexpr uint8_t CHECK_MARK_SYMBOL = 43;

class ListItem final : public Piece {
public:
    explicit ListItem(TextArg title)
        : m_title(std::move(title.source))
    {
    }
    ListItem&& subtitle(TextArg text) &&
    {
        m_subtitle = std::move(text.source);
        return std::move(*this);
    }
    ListItem&& trailing(TextArg text) &&
    {
        m_trailing = std::move(text.source);
        return std::move(*this);
    }
    // A built-in symbol, replacing an earlier symbol of any form.
    ListItem&& with_symbol(uint8_t symbol) &&
    {
        m_symbol = symbol;
        return std::move(*this);
    }
    ListItem&& symbol(SymbolSource symbol) &&
    {
        m_symbol = std::move(symbol);
        return std::move(*this);
    }
    ListItem&& tint(ValueSource<zub::spec::Color> tint) &&
    {
        m_tint = std::move(tint);
        return std::move(*this);
    }
    ListItem&& checked(ValueSource<bool> checked) &&
    {
        m_checked = std::move(checked);
        return std::move(*this);
    }

    // The "zub.list_item" node, or the portable row's top node.
    NodeId build(NodeId parent) override;

private:
    NodeId build_native(NodeId parent);
    NodeId build_portable(NodeId parent);

    TextSource m_title;
    std::optional<TextSource> m_subtitle;
    std::optional<TextSource> m_trailing;
    SymbolSource m_symbol;
    std::optional<ValueSource<zub::spec::Color>> m_tint;
    std::optional<ValueSource<bool>> m_checked;
    bool m_built { false };
};

inline ListItem list_item(TextArg title) { return ListItem(std::move(title)); }

}
