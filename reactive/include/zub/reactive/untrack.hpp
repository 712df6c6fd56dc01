#pragma once

#include <type_traits>
#include <utility>

#include <zub/reactive/runtime.hpp>

namespace zub::reactive {

// Runs `f` with the no-observer marker on top of the observer stack: nothing it reads becomes a
// dependency of the running effect or memo.
template <class F> decltype(auto) untrack(F&& f)
{
    ObserverGuard marker(NO_OBSERVER);
    return std::forward<F>(f)();
}

}
