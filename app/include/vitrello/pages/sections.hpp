#pragma once

#include <utility>

#include <zub/localization/localized_string.hpp>
#include <zub/pieces/child_tuple.hpp>
#include <zub/pieces/piece.hpp>

// The page sections the gallery's pages present their demonstrations in: a card (radius 10,
// padded 12) around a column whose first line is the title in the Headline style and whose body
// is a column of the section's pieces, 12 apart. Every layer stretches across the width it is
// offered and takes only the height of its content. The builders only describe: nothing exists
// until the returned piece is built, and the title follows the locale once it is.
namespace vitrello::pages {

using zub::pieces::BoxedPiece;
using zub::pieces::ChildTuple;
using zub::pieces::NodeId;

namespace detail {
    // A vertical container 12 apart with its children at the leading edge; answers its node.
    NodeId body_column_node(NodeId parent);

    // The column over a child tuple, mounted in tuple order once its node exists.
    template <class... E> class BodyColumn final : public zub::pieces::Piece {
    public:
        explicit BodyColumn(ChildTuple<E...> children)
            : m_children(std::move(children))
        {
        }
        NodeId build(NodeId parent) override
        {
            if (!m_children)
                zub::pieces::panic_built_twice("SectionBody");
            ChildTuple<E...> children = std::move(*m_children);
            m_children.reset();
            NodeId node = body_column_node(parent);
            std::move(children).mount(node);
            return node;
        }

    private:
        std::optional<ChildTuple<E...>> m_children;
    };

    // Two flex layers around the column.
    BoxedPiece flexed_body(BoxedPiece column);
    // The padded card around the body.
    BoxedPiece untitled_card(BoxedPiece body);
}

// A section's body alone: the column of its children inside two flex layers, without card or
// title.
struct SectionBody {
    template <class... E> static BoxedPiece build(ChildTuple<E...> children)
    {
        return detail::flexed_body(std::make_unique<detail::BodyColumn<E...>>(std::move(children)));
    }
};

// A titled section around any content piece.
struct SectionWrapper {
    static BoxedPiece build(zub::localization::LocalizedString title, BoxedPiece content);
    template <class P>
    requires std::derived_from<P, zub::pieces::Piece>
    static BoxedPiece build(zub::localization::LocalizedString title, P content)
    {
        return build(std::move(title), zub::pieces::boxed(std::move(content)));
    }
};

// A titled section around the body of its children: the form most pages use.
struct ViewSection {
    template <class... E>
    static BoxedPiece build(zub::localization::LocalizedString title, ChildTuple<E...> children)
    {
        return SectionWrapper::build(std::move(title), SectionBody::build(std::move(children)));
    }
};

// The same card without a title.
struct CardSection {
    template <class... E> static BoxedPiece build(ChildTuple<E...> children)
    {
        return detail::untitled_card(SectionBody::build(std::move(children)));
    }
};

}
