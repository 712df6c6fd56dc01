#pragma once

#include <functional>
#include <memory>

namespace zub::spec {

// The native window handle being torn down (a GtkWindow* in the GTK backend).
using NativeWindow = void*;
using WindowTeardownHook = std::function<void(NativeWindow)>;

// Appends a hook to this thread's list; the list only grows.
void register_window_teardown_hook(WindowTeardownHook hook);

// Calls every hook registered on this thread, in order, over a copy of the list: hooks added
// while it runs are called from the next notification on.
void notify_window_teardown(NativeWindow window);

}
