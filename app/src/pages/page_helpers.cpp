#include <vitrello/pages/page_helpers.hpp>

#include <cmath>
#include <initializer_list>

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

namespace {
    zub::spec::Color opaque(double red, double green, double blue)
    {
        return zub::spec::Color::rgba(red / 255.0, green / 255.0, blue / 255.0, 1.0);
    }

    zub::spec::Path polygon(std::initializer_list<zub::spec::Point> points, bool closed)
    {
        zub::spec::Path path;
        bool first = true;
        for (zub::spec::Point p : points) {
            path = first ? std::move(path).move_to(p.x, p.y) : std::move(path).line_to(p.x, p.y);
            first = false;
        }
        return closed ? std::move(path).close() : path;
    }
}

void draw_symbol(zub::spec::DrawList& list, CanvasSymbol symbol)
{
    using zub::spec::Geometry;
    using zub::spec::Paint;
    switch (symbol) {
    case CanvasSymbol::Heart:
        list.fill_paint(Geometry::make_path(zub::spec::Path()
                                                .move_to(12, 21)
                                                .cubic_to(12, 21, 5, 16.65, 2.5, 12.5)
                                                .cubic_to(0.5, 8.5, 3, 4, 7, 4)
                                                .cubic_to(9, 4, 10.5, 5, 12, 7)
                                                .cubic_to(13.5, 5, 15, 4, 17, 4)
                                                .cubic_to(21, 4, 23.5, 8.5, 21.5, 12.5)
                                                .cubic_to(19, 16.65, 12, 21, 12, 21)
                                                .close()),
            Paint::solid(opaque(232, 106, 60)));
        return;
    case CanvasSymbol::Bolt:
        list.fill_paint(Geometry::make_path(polygon(
                            { { 13, 2 }, { 3, 14 }, { 10, 14 }, { 9, 22 }, { 19, 10 }, { 12, 10 } }, true)),
            Paint::solid(opaque(124, 92, 214)));
        return;
    case CanvasSymbol::Check: {
        zub::spec::StrokeStyle style;
        style.width = 2.5;
        style.cap = uint8_t(zub::spec::LineCap::Round);
        style.join = uint8_t(zub::spec::LineJoin::Round);
        style.miter_limit = 10.0;
        list.stroke(Geometry::make_path(polygon({ { 20, 6 }, { 9, 17 }, { 4, 12 } }, false)), style,
            Paint::solid(opaque(47, 111, 222)));
        return;
    }
    case CanvasSymbol::Star:
        list.fill_paint(Geometry::make_path(polygon(
                            { { 12, 2 }, { 15.09, 8.26 }, { 22, 9.27 }, { 17, 14.14 }, { 18.18, 21 },
                                { 12, 17.27 }, { 5.82, 21 }, { 7, 14.14 }, { 2, 9.27 }, { 8.91, 8.26 } },
                            true)),
            Paint::solid(opaque(240, 166, 76)));
        return;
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

std::string_view horizontal_alignment_name(uint8_t alignment)
{
    constexpr std::string_view NAMES[] = { "Leading", "Center", "Trailing", "Justified" };
    return alignment < std::size(NAMES) ? NAMES[alignment] : "Unknown";
}

std::string_view vertical_alignment_name(uint8_t alignment)
{
    constexpr std::string_view NAMES[] = { "Top", "Middle", "Baseline", "Bottom" };
    return alignment < std::size(NAMES) ? NAMES[alignment] : "Unknown";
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
