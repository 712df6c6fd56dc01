#pragma once

#include <zub/gtk/application/launch.hpp>
#include <zub/pieces/piece.hpp>
#include <zub/spec/app_defaults.hpp>

namespace vitrello {

// The application's root builder, called by the main window's mount inside the window scope. In
// this order: action logging from ZUB_LOG_ACTIONS, the application's catalogs (base "en"), one
// more launch on the launch counter (once per process), the standard menus' New Window, the
// lifecycle logging; answers the main window's root piece.
zub::pieces::BoxedPiece app_root();

// The root piece of a window: the main window's (`main_window` true), or a further window's.
zub::pieces::BoxedPiece root_piece(bool main_window);

// What the application hands to the framework's launch.
struct Launch {
    zub::gtk::ToolkitContext toolkit;
    zub::spec::AppConfig config;
};

// Everything before the launch: lifecycle logging, the configuration, the toolkit's start-up
// context, the platform's locales, the navigation-state store (when none is installed), the
// catalogs with the layout direction, and the window title from the title function.
Launch prepare_launch();

// prepare_launch, then the framework's launch. Returns when the application has quit.
void start();

}
