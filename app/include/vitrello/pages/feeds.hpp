#pragma once

#include <cstdint>
#include <vector>

#include <zub/pieces/piece.hpp>

// The feeds page's pictures tab: a list of the sample pictures, each row its title above its
// credit. The list's state is its own and lives in the scope it is made in, so every visit of the
// tab starts from the first state again.
namespace vitrello::pages::feeds {

// The picture numbers the list shows at first, in table order.
std::vector<uint64_t> picture_rows();

// Makes the list's two signals (its rows and the chosen picture) and an effect over them that
// lets go of a chosen picture no longer among the rows, under the scope current at the call, and
// answers the list (element id "feeds_pictures") unbuilt: no node exists until it is built.
zub::pieces::BoxedPiece pictures_list();

// The pictures tab's content, what the tab's conditional piece builds each time the picker turns
// to it: a new pictures list made in the scope current at the call, boxed once more.
zub::pieces::BoxedPiece pictures_content();

}
