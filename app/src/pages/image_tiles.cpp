#include <vitrello/pages/image_tiles.hpp>

#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/spec/drawing.hpp>

namespace vitrello::pages::images {

using zub::pieces::BoxedPiece;
using zub::pieces::Decorated;
using zub::pieces::FlexAxis;

namespace {

    // One line in the Caption style at weight 500, resolved again after a locale change.
    zub::pieces::Label caption_label(zub::localization::LocalizedString caption)
    {
        return zub::pieces::Label(zub::pieces::TextArg(std::move(caption)))
            .font(zub::spec::Font::style(zub::spec::Font::Caption))
            .weight(zub::spec::FontWeight::Medium)
            .no_wrap();
    }

    BoxedPiece above_caption(BoxedPiece top, zub::localization::LocalizedString caption)
    {
        return zub::pieces::boxed(Decorated(
            zub::pieces::column(std::move(top), caption_label(std::move(caption))).spacing(CAPTION_SPACING))
                                      .flex(FlexAxis::Horizontal));
    }

}

zub::spec::Color plain_tile_background()
{
    return zub::spec::Color::adaptive({ 0, 0, 0, 0.045 }, { 1, 1, 1, 0.82 });
}

zub::spec::Color veil_tile_background()
{
    return zub::spec::Color::adaptive({ 0, 0, 0, 0.045 }, { 0, 0, 0, 0.26 });
}

BoxedPiece asset_tile(
    BoxedPiece picture, zub::spec::Color background, zub::localization::LocalizedString caption)
{
    auto framed = Decorated(std::move(picture)).frame(ASSET_PICTURE_SIZE, ASSET_PICTURE_SIZE);
    auto tile = Decorated(zub::pieces::layers(std::move(framed)).alignment(4))
                    .height(ASSET_TILE_HEIGHT)
                    .flex(FlexAxis::Horizontal)
                    .fill(zub::spec::Paint::solid(std::move(background)))
                    .corner_radius_token(zub::pieces::RadiusToken::M);
    return above_caption(zub::pieces::boxed(std::move(tile)), std::move(caption));
}

BoxedPiece captioned_picture(BoxedPiece picture, zub::localization::LocalizedString caption)
{
    return above_caption(std::move(picture), std::move(caption));
}

}
