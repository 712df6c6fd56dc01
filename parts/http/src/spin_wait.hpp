#pragma once

#include <chrono>
#include <thread>

namespace zub::http {

// How long a thread of the transports keeps looking for work before it sleeps. A loopback answer,
// a caller's next request or a reply to a blocked caller usually comes within it; the thread then
// needs no wake-up from the kernel, which on a busy machine costs more than a small exchange. Past
// it the thread sleeps as before, so an idle transport costs nothing.
inline constexpr std::chrono::microseconds SPIN_BEFORE_SLEEP { 100 };

// Asks `ready` until it answers true or `limit` has passed; false when it never did.
template <class Ready> bool spin_until(std::chrono::microseconds limit, Ready&& ready)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        if (ready())
            return true;
        // A thread that shares this processor (the peer the answer is awaited from, perhaps) runs
        // first.
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}
