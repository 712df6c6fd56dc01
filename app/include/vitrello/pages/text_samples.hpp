#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <zub/localization/localized_string.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/pieces/styled_text_builder.hpp>
#include <zub/spec/color.hpp>
#include <zub/spec/font.hpp>

// The text page's samples: one line per semantic text style, and the coloured, highlighted and
// underlined runs of its runs line.
namespace vitrello::pages::text {

struct StyleSample {
    zub::spec::Font::Tag style;
    // The name its element id carries ("text_style:Large%20Title").
    std::string_view display_name;
    std::string_view message;
};
// The eleven styles in page order, Large Title to Caption 2.
const std::array<StyleSample, 11>& style_samples();

// The style's localized name shown in the style, with the keyed element id "text_style" and the
// display name; selectable when the page's selectable flag is set.
zub::pieces::Decorated style_sample(bool selectable, std::string_view display_name,
    zub::localization::LocalizedString name, zub::spec::Font::Tag style);

// The text appended as one run: in the colour; on the background in black or white, whichever
// reads better there; with the underline.
zub::pieces::StyledTextBuilder append_color_run(
    zub::pieces::StyledTextBuilder styled, std::string_view text, zub::spec::Color color);
zub::pieces::StyledTextBuilder append_highlight_run(
    zub::pieces::StyledTextBuilder styled, std::string_view text, zub::spec::Color background);
zub::pieces::StyledTextBuilder append_underline_run(
    zub::pieces::StyledTextBuilder styled, std::string_view text, zub::spec::LineDecoration underline);

}
