#pragma once

// What the GTK benchmarks share: the display, opened once with the GLib host installed, and a
// way to let GTK finish the work it has pending.

#include <gtk/gtk.h>

#include <zub/core/runtime/event_pump.hpp>
#include <zub/reactive/glib_host.hpp>

namespace zub::gtk::bench {

// Runs the main context until it has nothing ready to dispatch.
inline void settle()
{
    while (g_main_context_iteration(nullptr, FALSE)) { }
}

// Whether GTK could open the display; the first call opens it.
inline bool display_ready()
{
    static bool ready = [] {
        if (!gtk_init_check())
            return false;
        zub::reactive::glib::install_host();
        zub::reactive::glib::install_defer_hook(zub::core::defer_main_job);
        return true;
    }();
    return ready;
}

}
