#pragma once

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <zub/pieces/piece.hpp>

// The children of a container as a tuple of pieces, each of its own kind: a decorated builder, a
// piece value, a boxed piece, or an optional boxed piece. Mounting builds them in tuple order
// under one parent, each completely before the next starts, and keeps no node id. An absent
// optional element leaves an empty pass-through "zub.layout" node, which adds neither size nor
// spacing to the parent's layout.
namespace zub::pieces {

// The node an absent optional child leaves.
NodeId append_absent_child(NodeId parent);

namespace detail {
    inline void mount_element(BoxedPiece& piece, NodeId parent) { build_piece(std::move(piece), parent); }
    inline void mount_element(std::optional<BoxedPiece>& piece, NodeId parent)
    {
        if (piece && *piece)
            build_piece(std::move(*piece), parent);
        else
            append_absent_child(parent);
    }
    template <class P>
    requires std::derived_from<P, Piece>
    void mount_element(P& piece, NodeId parent) { piece.build(parent); }
}

template <class... E> class ChildTuple {
public:
    explicit ChildTuple(E... elements)
        : m_elements(std::optional<E>(std::move(elements))...)
    {
    }

    // Builds every element under the parent. When element i fails, the elements after it are
    // released unbuilt, the last one first, and the failure goes on; the nodes of the elements
    // before it stay.
    void mount(NodeId parent) && { mount_from<0>(parent); }

private:
    template <size_t I> void mount_from(NodeId parent)
    {
        if constexpr (I < sizeof...(E)) {
            try {
                detail::mount_element(*std::get<I>(m_elements), parent);
                std::get<I>(m_elements).reset();
            } catch (...) {
                release_down<sizeof...(E) - 1, I>();
                throw;
            }
            mount_from<I + 1>(parent);
        }
    }
    // Releases the elements last..after, in that order.
    template <size_t Last, size_t After> void release_down() noexcept
    {
        if constexpr (Last > After) {
            std::get<Last>(m_elements).reset();
            release_down<Last - 1, After>();
        }
    }

    std::tuple<std::optional<E>...> m_elements;
};

template <class... E> ChildTuple<std::remove_cvref_t<E>...> child_tuple(E&&... elements)
{
    return ChildTuple<std::remove_cvref_t<E>...>(std::forward<E>(elements)...);
}

// Builds the elements in order under the parent (a child tuple mounted at once).
template <class... E> void mount_children(NodeId parent, E&&... elements)
{
    child_tuple(std::forward<E>(elements)...).mount(parent);
}

}
