#include <vitrello/pages/rows.hpp>

#include <algorithm>

#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/shapes.hpp>
#include <zub/spec/drawing.hpp>
#include <zub/spec/font.hpp>

namespace vitrello::pages {

namespace {
    zub::pieces::Label dimmed_label(zub::pieces::TextArg text, zub::spec::Font::Tag style)
    {
        return zub::pieces::Label(std::move(text)).font(zub::spec::Font::style(style)).dimmed();
    }

    zub::pieces::BoxedPiece mark(zub::spec::Color fill)
    {
        zub::pieces::ShapeView view;
        view.style.shape = zub::pieces::Shape::rounded(2.5);
        view.style.fill = zub::pieces::ValueSource<zub::spec::Paint>(zub::spec::Paint::solid(fill));
        return zub::pieces::Decorated(zub::pieces::make_piece([view](zub::pieces::NodeId parent) {
            return zub::pieces::ShapeView::build(view, parent);
        }))
            .frame(9, 9)
            .into_piece();
    }
}

zub::pieces::BoxedPiece legend_entry(zub::spec::Color fill, zub::localization::LocalizedString caption)
{
    return zub::pieces::boxed(zub::pieces::row(
        mark(fill), dimmed_label(zub::pieces::TextArg(std::move(caption)), zub::spec::Font::Caption))
                                  .spacing(6.0)
                                  .alignment(zub::pieces::CrossAlignment::Centre));
}

zub::pieces::BoxedPiece legend_entry(uint8_t role, zub::localization::LocalizedString caption)
{
    uint8_t last = uint8_t(zub::spec::COLOR_ROLE_COUNT - 1);
    return legend_entry(
        zub::spec::Color::role(zub::spec::ColorRole(std::min(role, last))), std::move(caption));
}

zub::pieces::Decorated readout_row(zub::localization::LocalizedString caption, zub::pieces::TextArg value)
{
    zub::pieces::TextModifiers figures;
    figures.tabular_numerals = true;
    figures.no_wrap = true;
    zub::pieces::Decorated label = zub::pieces::Decorated(
        dimmed_label(zub::pieces::TextArg(std::move(caption)), zub::spec::Font::Footnote))
                                       .flex();
    zub::pieces::Label shown = dimmed_label(std::move(value), zub::spec::Font::Caption).text_style(figures);
    return zub::pieces::Decorated(zub::pieces::row(std::move(label), std::move(shown))
                                      .spacing(8.0)
                                      .alignment(zub::pieces::CrossAlignment::Centre))
        .flex();
}

}
