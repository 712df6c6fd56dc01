#pragma once

// Turning the default GLib main context in tests that wait for GTK, GLib sources or posted jobs.
// Only for test binaries that already build against GLib.

#include <chrono>

#include <glib.h>

namespace zub::testing {

// Dispatches what the default main context has ready, until nothing is.
inline void run_pending()
{
    while (g_main_context_iteration(nullptr, FALSE)) { }
}

// Turns the default main context until `done` holds or `timeout` passes, and answers whether it
// holds. When a turn finds nothing to dispatch it sleeps a millisecond rather than spin.
template <class F> bool run_until(F&& done, std::chrono::milliseconds timeout = std::chrono::seconds(3))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
    return true;
}

}
