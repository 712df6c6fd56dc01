#pragma once

#include <zub/pieces/piece.hpp>

namespace vitrello {

// The application's root builder, called by the main window's mount inside the window scope:
// makes sure the lifecycle logging is registered and answers the window's root piece.
zub::pieces::BoxedPiece app_root();

// The application's start: lifecycle logging, the configuration, the toolkit's start-up context,
// the platform's locales, the navigation-state store, the catalogs and the layout direction, the
// window title, then the framework's launch. Returns when the application has quit.
void start();

}
