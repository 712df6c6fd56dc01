#pragma once

// Driving the client's awaitables from a test: a waker that counts its wakes, and block_on, which
// polls a task on the test thread until it finishes, parking between polls.

#include <zub/reactive/task.hpp>
#include <zub/reactive/waker.hpp>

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
    struct Signal {
        std::mutex mutex;
        std::condition_variable changed;
        bool woken { false };
    };
    auto signal = std::make_shared<Signal>();
    Waker waker([signal] {
        {
            std::lock_guard lock(signal->mutex);
            signal->woken = true;
        }
        signal->changed.notify_one();
    });
    std::optional<T> out;
    auto outer = [](Task<T> inner, std::optional<T>& result) -> LocalTask {
        result.emplace(co_await std::move(inner));
    };
    LocalTask root = outer(std::move(task), out);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!root.poll(waker)) {
        std::unique_lock lock(signal->mutex);
        if (!signal->changed.wait_until(lock, deadline, [&] { return signal->woken; }))
            throw std::runtime_error("block_on: the task did not finish in time");
        signal->woken = false;
    }
    return std::move(*out);
}

}
