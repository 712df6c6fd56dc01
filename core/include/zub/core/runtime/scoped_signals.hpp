#pragma once

#include <source_location>
#include <tuple>
#include <utility>

#include <zub/reactive/keys.hpp>
#include <zub/reactive/signal.hpp>

namespace zub::core {

// Creates one signal per value, in argument order, each owned by `scope` (the core's per-thread
// values live under the root scope or under detached scopes of their own). The signals record the
// caller's location as their creation site.
template <class... T>
std::tuple<zub::reactive::Signal<T>...> create_in_scope(
    zub::reactive::ScopeKey scope, std::source_location at, T... values)
{
    // A braced list evaluates left to right, so the signals are created in argument order.
    return std::tuple<zub::reactive::Signal<T>...> { zub::reactive::Signal<T>::create_in(
        std::move(values), scope, at)... };
}

}
