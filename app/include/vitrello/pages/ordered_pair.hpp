#pragma once

#include <cstdint>
#include <utility>

#include <zub/reactive/signal.hpp>

// The keyboard page's reader of a selection held as two ends in either order.
namespace vitrello::pages::keyboard {

using U64Pair = std::pair<uint64_t, uint64_t>;

struct OrderedPairReader {
    zub::reactive::Signal<U64Pair> pair;

    // The pair, smaller number first, read without becoming a dependency of the running effect.
    // Panics when the signal is disposed.
    U64Pair operator()() const;
};

}
