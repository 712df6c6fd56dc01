#pragma once

#include <vector>

#include <vitrello/routes.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/reactive/signal.hpp>

// The grid page: its five demos as tabs (element id "grid_tabs") where the backend shows a
// sidebar beside its content natively, else as a stack (element id "grid_stack") whose root page
// opens each demo.
namespace vitrello::pages::grid {

zub::pieces::BoxedPiece page();

// The tab shape over a selection signal (every value names a tab).
zub::pieces::BoxedPiece tab_shape(zub::reactive::Signal<GridTab> selection);
// The stack shape over the list of demos pushed on its root page.
zub::pieces::BoxedPiece stack_shape(zub::reactive::Signal<std::vector<GridTab>> routes);

// The demo of a tab.
zub::pieces::BoxedPiece demo(GridTab tab);

}
