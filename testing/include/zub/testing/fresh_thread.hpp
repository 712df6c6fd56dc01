#pragma once

// Runs a test's body on a thread of its own and waits for it: the body starts from fresh
// per-thread state (reactive runtime, tree, toolkit) and leaves none behind for the next test.

#include <thread>

namespace zub::testing {

template <class F> void on_fresh_thread(F body) { std::thread(body).join(); }

}
