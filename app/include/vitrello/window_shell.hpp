#pragma once

#include <zub/pieces/piece.hpp>

namespace vitrello {

// The navigation shell of one window. The first call in the process installs the menu bar (the
// application's menus among the standard ones); a window whose scope carries no command target
// gets one of its own (no page selected, an empty script buffer). `main_window` is true for the
// main window and false for the further windows the menus open.
zub::pieces::BoxedPiece window_shell(bool main_window);

}
