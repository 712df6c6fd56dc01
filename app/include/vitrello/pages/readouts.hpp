#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <zub/localization/localized_string.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/text.hpp>
#include <zub/spec/color.hpp>

// Small value builders the pages share: a caption over a figure, the labels of four-entry
// pickers and the readable text colour on a background.
namespace vitrello::pages {

// The accent a readout's figure may take: blue, violet, amber, coral, teal.
enum class Tone : uint8_t { Blue = 0, Violet = 1, Amber = 2, Coral = 3, Teal = 4 };

// The tone's opaque colour (blue is 47, 111, 222, the cards' default accent).
zub::spec::Rgba tone_color(Tone tone);

// A caption (caption style, following the locale) over the value (callout style, in the tone's
// colour when one is given, else the label's own), 2 apart at the leading edge, the column
// stretching across the row it is placed in.
zub::pieces::Decorated stat_readout(
    zub::localization::LocalizedString caption, zub::pieces::TextArg value, std::optional<Tone> tone);

struct Choice {
    double value { 0 };
    std::string label;
    bool operator==(const Choice&) const = default;
};

// Playback rates: each the shortest decimal that reads back as the number, then "×".
std::array<Choice, 4> rate_choices(const std::array<double, 4>& rates);
// Sizes: each rounded to a whole number.
std::array<Choice, 4> size_choices(const std::array<double, 4>& sizes);

// Opaque black or white, whichever reads better on the colour: a literal gives a literal, a
// light/dark pair a pair, a palette role the pair of its light and dark palette entries'.
zub::spec::Color contrasting_foreground(const zub::spec::Color& background);

}
