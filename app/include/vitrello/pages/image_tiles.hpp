#pragma once

#include <zub/localization/localized_string.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/spec/color.hpp>

// The captioned tiles and pictures of the images page's cards: a picture above a one-line caption
// in the Caption style at weight 500 that follows the locale, the whole taking an equal share of
// its row's width.
namespace vitrello::pages::images {

// A tint tile's height and the size of the picture centred in it.
inline constexpr double ASSET_TILE_HEIGHT = 58.0;
inline constexpr double ASSET_PICTURE_SIZE = 30.0;
// The spacing between a tile or picture and its caption.
inline constexpr double CAPTION_SPACING = 5.0;

// The background of the untinted tile: a faint shade in the light theme, a light one in the dark.
zub::spec::Color plain_tile_background();
// The background of the tinted tiles: a faint shade in the light theme, a dark veil in the dark.
zub::spec::Color veil_tile_background();

// `picture` at 30 × 30, centred in a tile 58 high on `background` with corners of radius 10, and
// the caption below.
zub::pieces::BoxedPiece asset_tile(
    zub::pieces::BoxedPiece picture, zub::spec::Color background, zub::localization::LocalizedString caption);

// A picture the card has already shaped and framed, with the caption below.
zub::pieces::BoxedPiece captioned_picture(
    zub::pieces::BoxedPiece picture, zub::localization::LocalizedString caption);

}
