#pragma once

#include <chrono>
#include <thread>

namespace zub::testing {

// Asks `ready` every `interval` until it holds or `limit` passes; answers whether it holds. For
// waits on other threads and processes (no main loop is turned).
template <class Ready>
bool poll_until(Ready&& ready, std::chrono::milliseconds limit,
    std::chrono::milliseconds interval = std::chrono::milliseconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

}
