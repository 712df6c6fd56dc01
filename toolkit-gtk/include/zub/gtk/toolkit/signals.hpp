#pragma once

#include <glib-object.h>

namespace zub::gtk {

// Connects `handler` to `signal` of `instance` with `data` as its user data. The connection owns
// `data`: it is deleted once, when the handler is disconnected or the instance is finalised.
template <class T>
gulong connect_owned(
    gpointer instance, const char* signal, GCallback handler, T* data, GConnectFlags flags = GConnectFlags(0))
{
    return g_signal_connect_data(
        instance, signal, handler, data, [](gpointer owned, GClosure*) { delete static_cast<T*>(owned); },
        flags);
}

}
