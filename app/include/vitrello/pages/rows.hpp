#pragma once

#include <cstdint>

#include <zub/localization/localized_string.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/text.hpp>
#include <zub/spec/color.hpp>

// Two small rows the pages place in their cards. Their texts follow the locale once built.
namespace vitrello::pages {

// A 9 × 9 mark, rounded 2.5, in the colour (a literal, or a palette role given by its number),
// beside its caption (caption style, dimmed), 6 apart and centred on each other.
zub::pieces::BoxedPiece legend_entry(zub::spec::Color fill, zub::localization::LocalizedString caption);
zub::pieces::BoxedPiece legend_entry(uint8_t role, zub::localization::LocalizedString caption);

// A caption (footnote style, dimmed) taking the free width at the leading edge and the value
// (caption style, dimmed, tabular figures, on one line) at the trailing edge, 8 apart; the row
// stretches across the width it is offered.
zub::pieces::Decorated readout_row(zub::localization::LocalizedString caption, zub::pieces::TextArg value);

}
