#include <vitrello/pages/sections.hpp>

#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/modifiers.hpp>
#include <zub/pieces/text.hpp>
#include <zub/spec/font.hpp>

namespace vitrello::pages {

namespace {
    constexpr double SECTION_SPACING = 12.0;
    constexpr double CARD_RADIUS = 10.0;
    const zub::pieces::EdgeInsets CARD_PADDING { 12, 12, 12, 12 };

    zub::pieces::Container leading_column(std::vector<BoxedPiece> children)
    {
        return zub::pieces::column_of(std::move(children))
            .spacing(SECTION_SPACING)
            .alignment(zub::pieces::CrossAlignment::Start);
    }
}

namespace detail {
    NodeId body_column_node(NodeId parent) { return leading_column({}).build(parent); }

    BoxedPiece flexed_body(BoxedPiece column)
    {
        zub::pieces::Decorated inner = zub::pieces::Decorated(std::move(column)).flex();
        return zub::pieces::Decorated(std::move(inner).into_piece()).flex().into_piece();
    }

    BoxedPiece untitled_card(BoxedPiece body)
    {
        return zub::pieces::Decorated(std::move(body))
            .padding(CARD_PADDING)
            .surface(zub::pieces::SurfaceStyle::Card, CARD_RADIUS)
            .into_piece();
    }
}

BoxedPiece SectionWrapper::build(zub::localization::LocalizedString title, BoxedPiece content)
{
    zub::pieces::Label label = zub::pieces::Label(zub::pieces::TextArg(std::move(title)))
                                   .font(zub::spec::Font::style(zub::spec::Font::Headline));
    std::vector<BoxedPiece> parts;
    parts.push_back(zub::pieces::boxed(std::move(label)));
    parts.push_back(zub::pieces::Decorated(std::move(content)).flex().into_piece());
    return zub::pieces::Decorated(leading_column(std::move(parts)))
        .flex()
        .padding(CARD_PADDING)
        .surface(zub::pieces::SurfaceStyle::Card, CARD_RADIUS)
        .into_piece();
}

}
