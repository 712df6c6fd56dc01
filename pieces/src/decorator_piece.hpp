#pragma once

#include <utility>

#include <zub/pieces/piece.hpp>

namespace zub::pieces::detail {

// A wrapper whose decorator piece runs `build(inner, parent)` once.
template <class Build> Wrapper decorator(Build build)
{
    return [build = std::move(build)](BoxedPiece inner) mutable -> BoxedPiece {
        return make_piece([inner = std::move(inner), build = std::move(build)](
                              NodeId parent) mutable { return build(std::move(inner), parent); });
    };
}

}
