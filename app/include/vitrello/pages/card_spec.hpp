#pragma once

#include <optional>
#include <string>
#include <utility>

#include <zub/localization/localized_string.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/piece.hpp>

// The description of one gallery card: a badge with a symbol, a title and a subtitle (live texts
// of the locale), an optional piece at the end of the header, and the card's content. Filling it
// builds nothing; the card builder consumes it. A card dropped unbuilt releases all it holds.
namespace vitrello::pages {

struct CardSpec {
    zub::localization::LocalizedString title;
    zub::localization::LocalizedString subtitle;
    std::string symbol;
    // The card's element id; the pages set it themselves.
    std::optional<zub::pieces::ElementKey> id;
    zub::pieces::BoxedPiece content;
    zub::pieces::BoxedPiece accessory;

    // Any piece as the content (an already boxed one too).
    template <class P>
    CardSpec(std::string symbol_name, zub::localization::LocalizedString title_message,
        zub::localization::LocalizedString subtitle_message, P&& content_piece)
        : title(std::move(title_message))
        , subtitle(std::move(subtitle_message))
        , symbol(std::move(symbol_name))
        , content(zub::pieces::boxed(std::forward<P>(content_piece)))
    {
    }

    // The piece at the end of the header, dropped unbuilt in place of the one set before.
    template <class P> CardSpec&& with_accessory(P&& piece) &&
    {
        accessory = zub::pieces::boxed(std::forward<P>(piece));
        return std::move(*this);
    }
};

}
