#pragma once

// Awaiting the framework's pending results from a test thread: poll, and between polls sleep
// until the waker the poll was given is woken (from any thread).

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <zub/reactive/waker.hpp>

namespace zub::testing {

// Calls `poll(waker)`, which answers an optional, until it holds a value, and answers that value.
// Between polls the thread parks until the waker is woken; not being done within `limit` throws.
template <class Poll>
auto poll_parked(Poll&& poll, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    struct Parking {
        std::mutex mutex;
        std::condition_variable changed;
        bool woken { false };
    };
    auto parking = std::make_shared<Parking>();
    zub::Waker waker([parking] {
        {
            std::lock_guard lock(parking->mutex);
            parking->woken = true;
        }
        parking->changed.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (auto ready = poll(waker))
            return std::move(*ready);
        std::unique_lock lock(parking->mutex);
        if (!parking->changed.wait_until(lock, deadline, [&] { return parking->woken; }))
            throw std::runtime_error("the awaited result did not come within the time limit");
        parking->woken = false;
    }
}

}
