#pragma once

#include <memory>

#include <zub/gtk/application/application.hpp>
#include <zub/gtk/application/launch.hpp>
#include <zub/gtk/toolkit/gtk_toolkit.hpp>

namespace zub::gtk {

// Connects the main window to the core: the event sink, the window's tree with its root and size
// classes, the window scope and registration, the application's root piece, the layout turn-end
// hook, and the launch work that waits for the main loop (documents and URLs handed to the
// process, DidLaunch, the launch deep link).
void mount_main_window(
    const MountRequest& request, std::unique_ptr<GtkToolkit> toolkit, const RootBuilder& root);

}
