#include <vitrello/pages/page_helpers.hpp>

#include <cmath>

#include <zub/pieces/modifiers.hpp>

namespace vitrello::pages {

void draw_hatching(zub::spec::DrawList& list, zub::spec::Rect rect, zub::spec::Rgba color, double step)
{
    // A step of 0, below 0 or NaN would never reach the end; a step too small to move b would not
    // either.
    if (!(step > 0.0) || !std::isfinite(rect.width) || !std::isfinite(rect.height))
        return;
    zub::spec::StrokeStyle line;
    line.width = 1.0;
    line.miter_limit = 10.0;
    for (double b = -rect.height; b < rect.width;) {
        list.stroke(zub::spec::Geometry::make_line(
                        { rect.x + b, rect.y + rect.height }, { rect.x + b + rect.height, rect.y }),
            line, zub::spec::Paint::solid(zub::spec::Color::rgba(color)));
        double next = b + step;
        if (!(next > b))
            break;
        b = next;
    }
}

const std::array<CornerTile, 4>& corner_tiles()
{
    static const std::array<CornerTile, 4> TILES { {
        { "styles_corners_top", TopLeft | TopRight },
        { "styles_corners_right", TopRight | BottomRight },
        { "styles_corners_diagonal", TopRight | BottomLeft },
        { "styles_corners_one", BottomRight },
    } };
    return TILES;
}

std::array<double, 4> corner_radii(uint8_t corners, double radius)
{
    const uint8_t bits[] = { TopLeft, TopRight, BottomRight, BottomLeft };
    std::array<double, 4> out {};
    for (size_t i = 0; i < 4; ++i)
        out[i] = (corners & bits[i]) ? radius : 0.0;
    return out;
}

namespace {
    constexpr std::string_view CLASS_NAMES[] = { "Compact", "Medium", "Expanded", "Large", "ExtraLarge" };
}

std::string_view height_class_name(zub::core::WindowSizeClass height)
{
    size_t index = size_t(height);
    return index < 3 ? CLASS_NAMES[index] : "Unknown";
}

std::string_view width_class_name(zub::core::WindowSizeClass width)
{
    size_t index = size_t(width);
    return index < std::size(CLASS_NAMES) ? CLASS_NAMES[index] : "Unknown";
}

zub::pieces::BoxedPiece framed_card(zub::pieces::BoxedPiece card)
{
    return zub::pieces::Decorated(std::move(card))
        .padding(16.0)
        .fill_color(0.5, 0.5, 0.5, 0.12)
        .corner_radius(12.0)
        .into_piece();
}

}
