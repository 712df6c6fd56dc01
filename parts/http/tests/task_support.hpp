#pragma once

// Driving the client's awaitables from a test: a waker that counts its wakes, and block_on, which
// polls a task on the test thread until it finishes, parking between polls.

#include <zub/reactive/task.hpp>
#include <zub/reactive/waker.hpp>
#include <zub/testing/parking.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace zub::http::testing {

struct CountingWaker {
    std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
    Waker waker = Waker([count = count] { ++*count; });
    int wakes() const { return count->load(); }
};

template <class T> T block_on(Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    std::optional<T> out;
    auto outer = [](Task<T> inner, std::optional<T>& result) -> LocalTask {
        result.emplace(co_await std::move(inner));
    };
    LocalTask root = outer(std::move(task), out);
    return zub::testing::poll_parked(
        [&](const Waker& waker) { return root.poll(waker) ? std::move(out) : std::optional<T>(); }, limit);
}

}
